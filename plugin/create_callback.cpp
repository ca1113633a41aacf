/*
 * Turns mouse events in a viewport into a placed and sized object. The point number picks the
 * step: 0 places it at the snapped position, 1 sizes its icon from the drag, and any other stores
 * that size and stops. One callback is shared, so SetObj must name the object before proc runs.
 */
#include "plugin/create_callback.h"

#include <algorithm>
#include <cmath>

#include "host/graphics/viewport.h"
#include "params/param_ids.h"
#include "plugin/tressor.h"

namespace {

// The icon's half-width and height reference in icon units, and the scale of icon units
// to icon size.
constexpr float kIconHalfWidth = 53.1f;
constexpr float kIconHeight = 8.40469f;
constexpr float kIconScale = 3.0f / 7.5f;

}  // namespace

int TressorCreateCallBack::proc(ViewExp* vpt, int msg, int point, int, IPoint2 m, Matrix3& mat) {
  if (vpt == nullptr || !vpt->IsAlive() || object == nullptr) return CREATE_STOP;
  if (msg == MOUSE_ABORT) return CREATE_ABORT;
  if (msg != MOUSE_POINT && msg != MOUSE_MOVE) return CREATE_CONTINUE;
  IPoint2 snapped;
  switch (point) {
    case 0:
      object->creating = true;
      firstScreenPoint = m;
      firstPoint = vpt->SnapPoint(m, snapped, nullptr, 1);
      mat.SetTrans(firstPoint);
      object->iconSize = 1.0f;
      object->readyForDisplay = true;
      return CREATE_CONTINUE;
    case 1: {
      const Point3 p = vpt->SnapPoint(m, snapped, nullptr, 1);
      const float dx = std::fabs(p.x - firstPoint.x), dy = std::fabs(p.y - firstPoint.y);
      // The larger ratio wins: a drag of 106.2 by 0 gives 2 * 0.4 = 0.8, and no movement gives 0.
      object->iconSize = std::max(dx / kIconHalfWidth, dy / kIconHeight) * kIconScale;
      object->readyForDisplay = true;
      return CREATE_CONTINUE;
    }
    default: {
      object->creating = false;
      // The drag changes only the object's own field; the parameter block receives the final size
      // here, once.
      if (IParamBlock2* pb = object->GetParamBlock(0)) {
        pb->SetValue(pb_Reserved_101, 0, 1);
        pb->SetValue(pb_Reserved_102, 0, 1);
        pb->SetValue(pb_Reserved_103, 0, 0);
        pb->SetValue(pb_IconSize, 0, object->iconSize);
      }
      return CREATE_STOP;
    }
  }
}

TressorCreateCallBack* TheCreateCallBack() {
  static TressorCreateCallBack callback;
  return &callback;
}

CreateMouseCallBack* Tressor::GetCreateMouseCallBack() {
  TheCreateCallBack()->SetObj(this);
  return TheCreateCallBack();
}
