#pragma once
// Scene objects: the common base, shape objects, and the spline shape object.
//
// Class identity: every object answers ClassID and SuperClassID. IsSubClassOf tells whether
// an object is of a class or derives from it; conversion is offered through
// CanConvertToType / ConvertToType.

#include "host/bezier_shape.h"
#include "host/poly_shape.h"
#include "host/reference.h"
#include "host/time.h"

inline constexpr Class_ID SPLINESHAPE_CLASS_ID{0x5e1a0001, 0};

class BaseObject : public ReferenceTarget {};

class Object : public BaseObject {
 public:
  virtual bool IsShapeObject() const { return false; }
  // True when this object's class is `id` or derives from it.
  virtual bool IsSubClassOf(Class_ID id) const { return id == ClassID(); }
  virtual bool CanConvertToType(Class_ID id) const { return IsSubClassOf(id); }
  // An object of class `id` for time t: this object itself when it already is one, else a
  // new object the caller owns; null when it cannot convert.
  virtual Object* ConvertToType(TimeValue t, Class_ID id);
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

  // Takes over another shape's settings: interpolation and rendering.
  void CopyBaseData(const ShapeObject& from);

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

  BezierShape shape;
};
