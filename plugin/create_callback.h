#pragma once
// TressorCreateCallBack: one press-drag-release in a viewport creates a Tressor. The press
// places it, the drag sizes its icon, and the first event after the release ends it.

#include "host/geometry/point3.h"
#include "host/interface/create_mouse.h"

class Tressor;

class TressorCreateCallBack : public CreateMouseCallBack {
 public:
  int proc(ViewExp* vpt, int msg, int point, int flags, IPoint2 m, Matrix3& mat) override;
  void SetObj(Tressor* obj) { object = obj; }

  Tressor* object = nullptr;
  IPoint2 firstScreenPoint;
  Point3 firstPoint;
};

// The one callback of the library.
TressorCreateCallBack* TheCreateCallBack();
