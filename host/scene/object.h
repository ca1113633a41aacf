#pragma once
// Scene objects: the common base, shape objects, the spline shape object, a procedural
// circle and a plain mesh.
//
// Class identity: every object answers ClassID and SuperClassID. IsSubClassOf tells whether
// an object is of a class or derives from it; conversion is offered through
// CanConvertToType / ConvertToType.
//
// Evaluation: Eval(t) gives the object that results at time t. A plain object is its own
// result; an object that computes another one (a modifier stack) owns what it returns. An
// object that cannot give a result throws EvaluationError (host/scene/evaluation_error.h).

#include <cstdint>
#include <vector>

#include "host/base/time.h"
#include "host/core/reference.h"
#include "host/geometry/bezier_shape.h"
#include "host/geometry/poly_shape.h"

class INode;
class Mesh;
class View;

inline constexpr Class_ID SPLINESHAPE_CLASS_ID{0x5e1a0001, 0};
inline constexpr Class_ID CIRCLESHAPE_CLASS_ID{0x5e1a0002, 0};
inline constexpr Class_ID MESHOBJECT_CLASS_ID{0x5e1a0003, 0};

// Object flags.
inline constexpr uint32_t A_OBJECT_LOCKED = 0x08000000;

class Object;

// The result of evaluating an object: the object to use, or null when there is none.
class ObjectState {
 public:
  Object* obj = nullptr;
};

class BaseObject : public ReferenceTarget {};

class Object : public BaseObject {
 public:
  // The object that results at t; see the top of this file for who owns it.
  virtual ObjectState Eval(TimeValue t);

  void SetAFlag(uint32_t mask) { aflags_ |= mask; }
  void ClearAFlag(uint32_t mask) { aflags_ &= ~mask; }
  bool TestAFlag(uint32_t mask) const { return (aflags_ & mask) != 0; }

  virtual bool IsShapeObject() const { return false; }
  // True when this object's class is `id` or derives from it.
  virtual bool IsSubClassOf(Class_ID id) const { return id == ClassID(); }
  virtual bool CanConvertToType(Class_ID id) const { return IsSubClassOf(id); }
  // An object of class `id` for time t: this object itself when it already is one, else a
  // new object the caller owns; null when it cannot convert.
  virtual Object* ConvertToType(TimeValue t, Class_ID id);

 private:
  uint32_t aflags_ = 0;
};

// Rendering settings of a shape, taken over by CopyBaseData.
struct ShapeRenderSettings {
  float thickness = 1.0f;
  int sides = 12;
  bool renderable = false;
  bool displayRenderMesh = false;
  bool operator==(const ShapeRenderSettings&) const = default;
};

class ShapeObject : public Object {
 public:
  SClass_ID SuperClassID() const override { return SHAPE_CLASS_ID; }
  bool IsShapeObject() const override { return true; }

  // Number of curves the object offers at t; 0 means nothing usable.
  virtual int NumberOfCurves(TimeValue t) const = 0;
  virtual bool CanMakeBezier() const { return false; }
  // Replaces `out` with the object's splines at t.
  virtual void MakeBezier(TimeValue t, BezierShape& out) const;
  // Replaces `out` with the polylines at t; steps < 0 uses the object's interpolation.
  virtual void MakePolyShape(TimeValue t, PolyShape& out, int steps = -2, bool optimize = false) const = 0;
  // The splines MakePolyShape(t, out, -2) interpolates, one line each in order, and sets
  // `settings` to those it interpolates them with; null for a shape that keeps no splines.
  // A caller may then interpolate only the splines it needs (InterpolateSpline).
  virtual const BezierShape* SplinesToInterpolate(TimeValue, InterpSettings&) const { return nullptr; }

  // Takes over another shape's settings: interpolation and rendering.
  void CopyBaseData(const ShapeObject& from);

  // A new mesh (needDelete is set) of a tube along the lines of MakePolyShape(t, ..., -2),
  // `render.thickness` across with `render.sides` sides, in object space; host/geometry/tube_mesh.h
  // tells its layout. Empty without lines, with sides < 3 or a thickness not above zero.
  // The node and view are not looked at: the tube is the same from every view.
  virtual Mesh* GetRenderMesh(TimeValue t, INode* node, View& view, bool& needDelete);

  InterpSettings interp;
  ShapeRenderSettings render;
};

class SplineShape : public ShapeObject {
 public:
  SplineShape() = default;
  explicit SplineShape(const BezierShape& s) : shape(s) {}

  Class_ID ClassID() const override { return SPLINESHAPE_CLASS_ID; }
  WStr ClassName() const override { return WStr(L"SplineShape"); }

  int NumberOfCurves(TimeValue) const override { return shape.SplineCount(); }
  bool CanMakeBezier() const override { return true; }
  void MakeBezier(TimeValue t, BezierShape& out) const override;
  void MakePolyShape(TimeValue t, PolyShape& out, int steps = -2, bool optimize = false) const override;
  const BezierShape* SplinesToInterpolate(TimeValue, InterpSettings& settings) const override {
    settings = interp;
    return &shape;
  }

  // A new spline shape with a deep copy of the splines and this object's settings.
  ReferenceTarget* Clone(RemapDir& remap) override;
  // Tells dependents that `shape` was edited (geometry and topology).
  void NotifyGeometryChanged();

  BezierShape shape;
};

// A circle about the origin in the XY plane, drawn counter-clockwise from +X with four
// smooth knots. A radius of zero (or anything not positive) leaves nothing to draw.
class CircleShape : public ShapeObject {
 public:
  explicit CircleShape(float radius = 10.0f) : radius_(Sanitized(radius)) {}

  Class_ID ClassID() const override { return CIRCLESHAPE_CLASS_ID; }
  WStr ClassName() const override { return WStr(L"Circle"); }

  float GetRadius() const { return radius_; }
  // Negative or NaN radii count as zero. Tells dependents (geometry).
  void SetRadius(float radius);

  int NumberOfCurves(TimeValue) const override { return radius_ > 0.0f ? 1 : 0; }
  bool CanMakeBezier() const override { return true; }
  void MakeBezier(TimeValue t, BezierShape& out) const override;
  void MakePolyShape(TimeValue t, PolyShape& out, int steps = -2, bool optimize = false) const override;

  bool CanConvertToType(Class_ID id) const override;
  // A new SplineShape (the caller owns it) with this circle's splines and settings.
  Object* ConvertToType(TimeValue t, Class_ID id) override;
  ReferenceTarget* Clone(RemapDir& remap) override;

 private:
  static float Sanitized(float r) { return r > 0.0f ? r : 0.0f; }
  float radius_;
};

// A box mesh: an object that is not a shape and converts to nothing else. Only the vertices
// are kept, which is all the host needs of a mesh.
class MeshObject : public Object {
 public:
  // An axis-aligned box centred on the origin.
  MeshObject(float width = 10.0f, float length = 10.0f, float height = 10.0f);

  Class_ID ClassID() const override { return MESHOBJECT_CLASS_ID; }
  SClass_ID SuperClassID() const override { return GEOMOBJECT_CLASS_ID; }
  WStr ClassName() const override { return WStr(L"Box"); }
  ReferenceTarget* Clone(RemapDir& remap) override;

  std::vector<Point3> verts;
};
