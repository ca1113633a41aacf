#pragma once
// Scene objects for the source and watcher tests: a shape that can follow the time, throw
// and count its builds, and a spline shape that does not present itself as a shape object.

#include <exception>

#include "host/scene/object.h"

namespace paramstest {

inline constexpr Class_ID PROBESHAPE_CLASS_ID{0x7e570001, 0};

// An open polyline (0,0,0) - (L,0,0) - (L,10,0) whose length L is `length` at time 0 and
// grows by `growthPerTick` per tick. Counts how often its splines were made.
class ProbeShape : public ShapeObject {
 public:
  float length = 10.0f;
  float growthPerTick = 0.0f;
  std::exception_ptr failure;  // what making the splines raises, when set
  mutable int builds = 0;

  Class_ID ClassID() const override { return PROBESHAPE_CLASS_ID; }
  WStr ClassName() const override { return WStr(L"Probe"); }

  int NumberOfCurves(TimeValue) const override { return 1; }
  bool CanMakeBezier() const override { return true; }
  void MakeBezier(TimeValue t, BezierShape& out) const override {
    ++builds;
    if (failure) std::rethrow_exception(failure);
    out.NewShape();
    Spline3D* s = out.NewSpline();
    const float x = length + growthPerTick * static_cast<float>(t);
    for (const Point3& p : {Point3(0, 0, 0), Point3(x, 0, 0), Point3(x, 10, 0)})
      s->AddKnot(SplineKnot(KTYPE_CORNER, LTYPE_CURVE, p, p, p));
    out.UpdateSels();
  }
  void MakePolyShape(TimeValue t, PolyShape& out, int steps, bool optimize) const override {
    BezierShape b;
    MakeBezier(t, b);
    b.MakePolyShape(out, steps < 0 ? -1 : steps, optimize);
  }
  ReferenceTarget* Clone(RemapDir& remap) override {
    auto* copy = new ProbeShape();
    copy->length = length;
    copy->growthPerTick = growthPerTick;
    copy->failure = failure;
    copy->CopyBaseData(*this);
    BaseClone(this, copy, remap);
    return copy;
  }
};

// A spline shape subclass that is not a shape object: used in place, never copied.
class LooseSpline : public SplineShape {
 public:
  using SplineShape::SplineShape;
  bool IsShapeObject() const override { return false; }
  ReferenceTarget* Clone(RemapDir& remap) override {
    auto* copy = new LooseSpline(shape);
    BaseClone(this, copy, remap);
    return copy;
  }
};

}  // namespace paramstest
