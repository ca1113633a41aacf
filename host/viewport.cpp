/*
 * Maps screen points to a plane and remembers the last hit by handle, which is looked up again at
 * each request.
 */
#include "host/viewport.h"

#include "host/core_interface.h"

Point3 ViewExp::SnapPoint(IPoint2 m, IPoint2& out, const Matrix3* plane, unsigned) {
  out = m;
  return gw_.screenToWorldOnPlane(m, plane);
}

INode* ViewExp::GetClosestHit() const {
  return hitHandle_ != 0 ? GetCOREInterface()->GetINodeByHandle(hitHandle_) : nullptr;
}

void ViewExp::SetClosestHit(INode* node) {
  // Contains comes first because it compares the address only: `node` is read only once it is
  // known to be in the scene.
  hitHandle_ = GetCOREInterface()->GetScene().Contains(node) ? node->GetHandle() : 0;
}
