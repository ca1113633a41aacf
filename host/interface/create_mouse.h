#pragma once
// Creating objects with the mouse: the host feeds an object's creation callback the mouse
// events of one creation, numbering the points (0 for the press, 1 for the drag and the
// release, 2 for the first event after it).

#include "host/geometry/matrix3.h"
#include "host/graphics/graphics_types.h"

class ViewExp;

enum MouseMessage : int { MOUSE_ABORT = 0, MOUSE_POINT = 1, MOUSE_MOVE = 2, MOUSE_DBLCLICK = 3 };
enum CreateResult : int { CREATE_STOP = 0, CREATE_CONTINUE = 1, CREATE_ABORT = -1 };

class CreateMouseCallBack {
 public:
  virtual ~CreateMouseCallBack() = default;
  // `mat` is the transform of the object's node, which the callback places.
  virtual int proc(ViewExp* vpt, int msg, int point, int flags, IPoint2 m, Matrix3& mat) = 0;
};
