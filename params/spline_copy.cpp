#include "params/spline_copy.h"

#include <algorithm>
#include <utility>

#include "host/scene/evaluation_error.h"
#include "host/scene/node.h"
#include "host/scene/object.h"

namespace {

// A new spline shape with `from`'s splines at t and its settings; null when it gives none.
std::unique_ptr<SplineShape> CopyOfShapeObject(const ShapeObject& from, TimeValue t, const ZR_spline_rules& rules) {
  int curves = 0;
  try {
    curves = from.NumberOfCurves(t);
  } catch (const EvaluationError&) {
    return nullptr;  // a shape that cannot count its curves has none
  }
  if (curves == 0 && !rules.keepWithoutCurves) return nullptr;
  auto copy = std::make_unique<SplineShape>();
  copy->CopyBaseData(from);
  BezierShape& b = copy->shape;
  if (curves > 0) {
    if (from.CanMakeBezier()) {
      if (rules.measureInPlace)
        if (auto* spline = dynamic_cast<const SplineShape*>(&from))
          for (int i = 0; i < spline->shape.SplineCount(); ++i) spline->shape.GetSpline(i)->SplineLength();
      from.MakeBezier(t, b);
    } else {
      PolyShape p;
      from.MakePolyShape(t, p, -2, false);
      b = p;
    }
    if (b.SplineCount() == 0 && !rules.keepWithoutSplines) return nullptr;
  }
  // A spline shape's own interpolation wins over what its splines were made with.
  if (auto* spline = dynamic_cast<const SplineShape*>(&from)) b.interp = spline->shape.interp;
  return copy;
}

std::unique_ptr<SplineShape> CopyOfSplineShape(const SplineShape& from) {
  auto copy = std::make_unique<SplineShape>(from.shape);
  copy->CopyBaseData(from);
  return copy;
}

// An object that is no shape object: its spline shape, converted when it is not one.
ZR_spline_of_object NonShapeObject(Object& evaluated, TimeValue t, bool useInPlace) {
  ZR_spline_of_object out;
  if (auto* spline = dynamic_cast<SplineShape*>(&evaluated)) {
    if (useInPlace) out.shape = spline;
    else out.owned = CopyOfSplineShape(*spline);
  } else if (evaluated.CanConvertToType(SPLINESHAPE_CLASS_ID)) {
    // A conversion that gives the object itself would have been a spline shape above, so
    // what it gives is new; it is released unless it is taken.
    Object* converted = evaluated.ConvertToType(t, SPLINESHAPE_CLASS_ID);
    std::unique_ptr<Object> made(converted != &evaluated ? converted : nullptr);
    auto* spline = dynamic_cast<SplineShape*>(made.get());
    if (spline == nullptr) return out;
    if (useInPlace) {
      made.release();
      out.owned.reset(spline);
      out.owned->shape.InvalidateGeomCache();
    } else {
      out.owned = CopyOfSplineShape(*spline);
    }
  }
  if (out.owned != nullptr) out.shape = out.owned.get();
  return out;
}

}  // namespace

ZR_node_evaluation EvaluateNodeObject(INode& node, TimeValue t) {
  ZR_node_evaluation e;
  Object* obj = node.GetObjectRef();
  if (obj == nullptr) return e;
  if (obj->TestAFlag(A_OBJECT_LOCKED)) {
    e.lockedClone.reset(CloneRefHierarchy(obj));
    if (auto* clone = dynamic_cast<Object*>(e.lockedClone.get())) obj = clone;
  }
  e.result = obj->Eval(t).obj;
  return e;
}

ZR_spline_of_object SplineShapeOf(Object& evaluated, TimeValue t, const ZR_spline_rules& rules) {
  auto* shape = dynamic_cast<const ShapeObject*>(&evaluated);
  if (shape == nullptr || !shape->IsShapeObject()) return NonShapeObject(evaluated, t, rules.useInPlace);
  ZR_spline_of_object out;
  out.owned = CopyOfShapeObject(*shape, t, rules);
  out.shape = out.owned.get();
  return out;
}

void KeepMeasuredLengths(Object* now, const Object* earlier) {
  auto* made = dynamic_cast<SplineShape*>(now);
  const auto* before = dynamic_cast<const SplineShape*>(earlier);
  if (made == nullptr || before == nullptr) return;
  const int n = std::min(made->shape.SplineCount(), before->shape.SplineCount());
  for (int i = 0; i < n; ++i) made->shape.GetSpline(i)->AdoptLengthsOf(*before->shape.GetSpline(i));
}
