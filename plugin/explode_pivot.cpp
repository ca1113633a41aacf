// The pivot frame of an exploded piece.

#include <cmath>

#include "host/geometry/bezier_shape.h"
#include "plugin/explode.h"

Matrix3 PivotFrame(const BezierShape& shape) {
  Point3 n;
  bool found = false;
  for (int i = 0; i < shape.SplineCount() && !found; ++i) {
    const Spline3D& s = *shape.GetSpline(i);
    // Knot 1 is compared with the end of every segment; a closed spline of one knot has a
    // segment but no knot 1 and tells nothing.
    if (s.Segments() < 1 || s.KnotCount() < 2) continue;
    const Point3 a = s.InterpBezier3D(0, 0.01f) - s.GetKnotPoint(0);
    for (int j = 0; j < s.Segments(); ++j) {
      const Point3 b = s.InterpBezier3D(j, 0.99f) - s.GetKnotPoint(1);
      n = CrossProd(a, b);
      if (n.Length() > 0.001f) {
        found = true;
        break;
      }
    }
  }
  if (!found) return Matrix3();
  n = n.Normalize();
  const Point3 z(0.0f, 0.0f, 1.0f);
  const float angle = -static_cast<float>(std::acos(std::fmax(-1.0, std::fmin(1.0, static_cast<double>(DotProd(z, n))))));
  Point3 axis = CrossProd(z, n);
  // A normal along -Z has no axis to turn about: half a turn about X lays it flat as well.
  if (axis.Length() < 1e-6f) axis = Point3(1.0f, 0.0f, 0.0f);
  return QuatToMatrix(QFromAngAxis(angle, axis));
}
