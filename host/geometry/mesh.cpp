/*
 * Measures the vertex list alone: faces aren't consulted, so unreferenced vertices count too.
 */
#include "host/geometry/mesh.h"

Box3 Mesh::getBoundingBox(const Matrix3* tm) const {
  Box3 box;
  for (const Point3& p : verts) box += tm ? tm->PointTransform(p) : p;
  return box;
}
