/*
 * Maps screen points onto a plane through the window, and keeps the closest hit as a handle
 * resolved on each request.
 */
#include "host/graphics/viewport.h"

Point3 ViewExp::SnapPoint(IPoint2 m, IPoint2& out, const Matrix3* plane, unsigned) {
  out = m;
  return gw_.screenToWorldOnPlane(m, plane);
}

INode* ViewExp::GetClosestHit() const {
  return hitHandle_ != 0 && nodes_ != nullptr ? nodes_->NodeByHandle(hitHandle_) : nullptr;
}

void ViewExp::SetClosestHit(INode* node) { hitHandle_ = nodes_ != nullptr ? nodes_->HandleOf(node) : 0; }
