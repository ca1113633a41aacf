/*
 * Default conversions of scene objects: the base versions offer only the object itself or an empty
 * shape, while SplineShape answers from its stored splines.
 */
#include "host/object.h"

Object* Object::ConvertToType(TimeValue, Class_ID id) { return IsSubClassOf(id) ? this : nullptr; }

void ShapeObject::MakeBezier(TimeValue, BezierShape& out) const { out.NewShape(); }

void ShapeObject::CopyBaseData(const ShapeObject& from) {
  interp = from.interp;
  render = from.render;
}

void SplineShape::MakeBezier(TimeValue, BezierShape& out) const {
  // `out` may be this object's own shape, which then already holds the result.
  if (&out != &shape) out = shape;
}

void SplineShape::MakePolyShape(TimeValue, PolyShape& out, int steps, bool optimize) const {
  if (steps < 0) {  // the object's own interpolation settings
    out.NewShape();
    for (int i = 0; i < shape.SplineCount(); ++i) InterpolateSpline(*shape.GetSpline(i), interp, out);
    return;
  }
  shape.MakePolyShape(out, steps, optimize);
}
