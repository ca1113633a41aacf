/*
 * Generates bezier splines and puts heap copies of them into a snapshot, as one more source node
 * or as its single path, so the spline passed in need not outlive the call.
 */
#pragma once
// Shapes and snapshots shared by the benchmarks.

#include <cmath>
#include <vector>

#include "host/scene/object.h"
#include "params/param_reader.h"

namespace benchscene {

// A closed star-like spline of n smooth knots with explicit handles.
inline Spline3D Star(int n, float radius) {
  Spline3D s;
  for (int i = 0; i < n; ++i) {
    float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
    // Odd knots are pulled in to 0.6 of the radius; an odd n leaves two full-radius knots side by
    // side where the ring closes.
    float r = radius * (i % 2 ? 0.6f : 1.0f);
    Point3 p(r * std::cos(a), r * std::sin(a), 0.0f);
    Point3 t(-std::sin(a), std::cos(a), 0.0f);
    s.AddKnot(SplineKnot(KTYPE_BEZIER, LTYPE_CURVE, p, p - t * (r * 0.1f), p + t * (r * 0.1f)));
  }
  s.SetClosed(1);
  return s;
}

// A wavy open path of `segments` segments.
inline Spline3D Wave(int segments, float step) {
  Spline3D s;
  // The bound is inclusive because an open path needs one knot more than segments: 8 segments take
  // 9 knots.
  for (int i = 0; i <= segments; ++i) {
    Point3 p(step * static_cast<float>(i), step * std::sin(0.3f * static_cast<float>(i)), 0.0f);
    // The z part lifts the curve off the plane between knots.
    Point3 h(step * 0.3f, 0.0f, step * 0.1f);
    s.AddKnot(SplineKnot(KTYPE_BEZIER, LTYPE_CURVE, p, p - h, p + h));
  }
  return s;
}

inline SplineShape* ShapeOf(const Spline3D& s) {
  auto* shape = new SplineShape();
  shape->shape.AddSpline(new Spline3D(s));
  shape->shape.UpdateSels();
  return shape;
}

inline void AddSource(TR_ParamReader& snap, const Spline3D& s) {
  ZR_param_values_tab e;
  e.source.shape = ShapeOf(s);
  e.source.owned = 1;
  e.source.valid = 1;
  snap.nodes.Append(e);
}

inline void SetPath(TR_ParamReader& snap, const Spline3D& s) {
  // Must come before the pointer to the old shape is overwritten.
  ClearNodeShape(snap.current.path);
  snap.current.path.shape = ShapeOf(s);
  snap.current.path.owned = 1;
  snap.current.path.valid = 1;
}

}  // namespace benchscene
