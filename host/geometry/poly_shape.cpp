/*
 * Counts drawn segments and transforms or measures points; a transform rewrites positions in
 * place, keeping flags and knot numbers.
 */
#include "host/geometry/poly_shape.h"

int PolyLine::Segments() const {
  int n = numPts();
  if (n < 2) return 0;
  // Three points give 2 segments open, 3 closed.
  return closed ? n : n - 1;
}

void PolyLine::Transform(const Matrix3& m) {
  for (PolyPt& p : pts) p.p = m.PointTransform(p.p);
}

void PolyShape::Transform(const Matrix3& m) {
  for (PolyLine& l : lines) l.Transform(m);
}

void PolyShape::BuildBoundingBox(Box3& box) const {
  box.Init();
  for (const PolyLine& l : lines)
    for (const PolyPt& p : l.pts) box += p.p;
}
