#pragma once
// SimpleSpline: the base of procedural spline objects. It holds the output shape, an
// interpolation block (steps, optimize, adaptive) as reference 0 and the validity of the
// shape (`ivalid`); whenever the shape is asked for at a time it does not hold, it calls
// BuildShape. References 1 and 2 are left to the subclass.

#include "host/paramblock/param_block.h"
#include "host/scene/object.h"

class Interface;
class INode;
class ViewExp;

// The interpolation block: parameter 0 steps, 1 optimize, 2 adaptive.
enum SimpleSplineInterpParam : int { SPL_STEPS = 0, SPL_OPTIMIZE = 1, SPL_ADAPTIVE = 2 };
ParamBlockDesc2& SimpleSplineInterpDesc();

class SimpleSpline : public ShapeObject {
 public:
  SimpleSpline() = default;
  ~SimpleSpline() override;

  // Fills `shape` for time t; `ivalid` says for how long the result holds.
  virtual void BuildShape(TimeValue t, BezierShape& shape) = 0;

  // Makes the interpolation block (reference 0) when there is none.
  void ReadyInterpParameterBlock();
  // Rebuilds the shape unless it is valid at t.
  void UpdateShape(TimeValue t);

  ObjectState Eval(TimeValue t) override;
  // The queries below bring the shape up to date first (the shape is a cache).
  int NumberOfCurves(TimeValue t) const override;
  bool CanMakeBezier() const override { return true; }
  void MakeBezier(TimeValue t, BezierShape& out) const override;
  void MakePolyShape(TimeValue t, PolyShape& out, int steps = -2, bool optimize = false) const override;
  const BezierShape* SplinesToInterpolate(TimeValue t, InterpSettings& settings) const override;
  bool CanConvertToType(Class_ID id) const override;
  // A new SplineShape (the caller owns it) holding the shape at t.
  Object* ConvertToType(TimeValue t, Class_ID id) override;

  int NumRefs() override { return 3; }
  ReferenceTarget* GetReference(int i) override;
  RefResult NotifyRefChanged(const Interval& changeInt, ReferenceTarget* target, PartID& part, RefMessage message,
                             bool propagate) override;

  // Copies the shape and a clone of the interpolation block into `to`.
  void SimpleSplineClone(SimpleSpline* to, RemapDir& remap);
  IOResult Save(ISave* isave) override;
  IOResult Load(ILoad* iload) override;

  virtual void BeginEditParams(Interface* ip, int flags, Animatable* prev);
  virtual void EndEditParams(Interface* ip, int flags, Animatable* next);
  void InvalidateGeomCache() { shape.InvalidateGeomCache(); }

  // Draws the output shape in the node's wire colour (the selection colour when selected).
  virtual int Display(TimeValue t, INode* node, ViewExp* vpt, int flags);

  // The interpolation settings at t, narrowing `valid`.
  InterpSettings ReadInterpSettings(TimeValue t, Interval& valid);

  BezierShape shape;
  Interval ivalid;
  IParamBlock2* ipblock = nullptr;

 protected:
  void SetReference(int i, ReferenceTarget* target) override;
};
