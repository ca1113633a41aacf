/*
 * Shapes produce their curves in two stages: cubic Bezier splines first, then polylines
 * interpolated from them. SplineShape reads the splines it stores, while CircleShape rebuilds its
 * own from the radius on each call, so no cached curve can go stale. Converting a circle freezes
 * that same construction into an independent SplineShape. Cloning copies the class's own data
 * first and then hands both objects to BaseClone.
 */
#include "host/scene/object.h"

Object* Object::ConvertToType(TimeValue, Class_ID id) { return IsSubClassOf(id) ? this : nullptr; }

void ShapeObject::MakeBezier(TimeValue, BezierShape& out) const { out.NewShape(); }

void ShapeObject::CopyBaseData(const ShapeObject& from) {
  interp = from.interp;
  render = from.render;
}

void SplineShape::MakeBezier(TimeValue, BezierShape& out) const {
  // A caller may pass this object's own `shape` as the output; it already holds the answer and is
  // left untouched.
  if (&out != &shape) out = shape;
}

void SplineShape::MakePolyShape(TimeValue, PolyShape& out, int steps, bool optimize) const {
  // The default of -2 lands here, where `optimize` has no effect. The output is emptied once,
  // before the loop, because all splines add to it.
  if (steps < 0) {  // the object's own interpolation settings
    out.NewShape();
    for (int i = 0; i < shape.SplineCount(); ++i) InterpolateSpline(*shape.GetSpline(i), interp, out);
    return;
  }
  shape.MakePolyShape(out, steps, optimize);
}

ObjectState Object::Eval(TimeValue) { return ObjectState{this}; }

ReferenceTarget* SplineShape::Clone(RemapDir& remap) {
  auto* copy = new SplineShape(shape);
  copy->CopyBaseData(*this);
  BaseClone(this, copy, remap);
  return copy;
}

void SplineShape::NotifyGeometryChanged() { NotifyDependents(FOREVER, PART_GEOM | PART_TOPO, REFMSG_CHANGE); }

// ---------------------------------------------------------------------------------------------
// CircleShape

namespace {

// Handle length of a quarter circle of unit radius drawn as one cubic Bezier segment.
constexpr float kQuarterHandle = 0.5522847498f;

}  // namespace

void CircleShape::SetRadius(float radius) {
  radius_ = Sanitized(radius);
  NotifyDependents(FOREVER, PART_GEOM, REFMSG_CHANGE);
}

void CircleShape::MakeBezier(TimeValue, BezierShape& out) const {
  out.NewShape();
  out.interp = interp;
  // With radius 0 the output still gets cleared and given the settings, but holds no spline.
  if (radius_ > 0.0f) {
    Spline3D* s = out.NewSpline();
    // For radius 10, h is about 5.52: knot 0 lies at (10, 0, 0) with handles at (10, -5.52, 0) and
    // (10, 5.52, 0).
    const float r = radius_, h = radius_ * kQuarterHandle;
    // Knot i sits at angle i * 90 degrees; its tangent points counter-clockwise.
    const Point3 points[4] = {{r, 0, 0}, {0, r, 0}, {-r, 0, 0}, {0, -r, 0}};
    const Point3 tangents[4] = {{0, h, 0}, {-h, 0, 0}, {0, -h, 0}, {h, 0, 0}};
    for (int i = 0; i < 4; ++i)
      s->AddKnot(SplineKnot(KTYPE_BEZIER, LTYPE_CURVE, points[i], points[i] - tangents[i], points[i] + tangents[i]));
    // Four knots span only three quarters; closing adds the last one, from (0, -r) back to (r, 0).
    s->SetClosed();
  }
  out.UpdateSels();
}

void CircleShape::MakePolyShape(TimeValue t, PolyShape& out, int steps, bool optimize) const {
  BezierShape bez;
  MakeBezier(t, bez);
  if (steps < 0) {  // the object's own interpolation settings
    out.NewShape();
    for (int i = 0; i < bez.SplineCount(); ++i) InterpolateSpline(*bez.GetSpline(i), interp, out);
    return;
  }
  bez.MakePolyShape(out, steps, optimize);
}

bool CircleShape::CanConvertToType(Class_ID id) const {
  return id == SPLINESHAPE_CLASS_ID || ShapeObject::CanConvertToType(id);
}

Object* CircleShape::ConvertToType(TimeValue t, Class_ID id) {
  // Asking for the circle's own class returns this object, not a new one, so a caller must compare
  // pointers before deleting the result.
  if (id != SPLINESHAPE_CLASS_ID) return ShapeObject::ConvertToType(t, id);
  auto* spline = new SplineShape();
  MakeBezier(t, spline->shape);
  spline->CopyBaseData(*this);
  return spline;
}

ReferenceTarget* CircleShape::Clone(RemapDir& remap) {
  auto* copy = new CircleShape(radius_);
  copy->CopyBaseData(*this);
  BaseClone(this, copy, remap);
  return copy;
}

// ---------------------------------------------------------------------------------------------
// MeshObject

MeshObject::MeshObject(float width, float length, float height) {
  const float x = width * 0.5f, y = length * 0.5f, z = height * 0.5f;
  // Bits 0, 1 and 2 of i pick the sign of x, y and z: with the default size, i = 5 gives (5, -5,
  // 5).
  for (int i = 0; i < 8; ++i) verts.emplace_back((i & 1) ? x : -x, (i & 2) ? y : -y, (i & 4) ? z : -z);
}

ReferenceTarget* MeshObject::Clone(RemapDir& remap) {
  auto* copy = new MeshObject();
  // Replaces the eight default corners the constructor has just made, so edited vertices survive
  // cloning.
  copy->verts = verts;
  BaseClone(this, copy, remap);
  return copy;
}
