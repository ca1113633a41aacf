#include "host/viewport.h"

Point3 ViewExp::SnapPoint(IPoint2 m, IPoint2& out, const Matrix3* plane, unsigned) {
  out = m;
  return gw_.screenToWorldOnPlane(m, plane);
}
