#pragma once
// Viewports: ViewExp, the viewport an object is drawn and picked in, and View, the fixed
// view a render mesh is built for.

#include <cstdint>

#include "host/graphics_types.h"
#include "host/graphics_window.h"
#include "host/matrix3.h"
#include "host/point3.h"

class INode;

class ViewExp {
 public:
  // A viewport stays alive until told otherwise; a dead one should not be used.
  bool IsAlive() const { return alive_; }
  void SetAlive(bool alive) { alive_ = alive; }

  GraphicsWindow* getGW() { return &gw_; }

  // The point of the construction plane (`plane`, null: the world XY plane) under the
  // screen point m. There is no snapping: `out` is m itself, and `flags` are ignored.
  Point3 SnapPoint(IPoint2 m, IPoint2& out, const Matrix3* plane = nullptr, unsigned flags = 0);

  // The node found closest under the cursor by the last pick (Interface::PickNode), while it
  // is a node of the core interface's scene; else null. Kept by handle, so a node deleted
  // meanwhile is never handed out.
  INode* GetClosestHit() const;
  void SetClosestHit(INode* node);
  void ClearHit() { hitHandle_ = 0; }

 private:
  GraphicsWindow gw_;
  bool alive_ = true;
  uint32_t hitHandle_ = 0;
};

// A view for building render meshes. The identity worldToView is the fixed view used when
// no camera is involved.
class View {
 public:
  virtual ~View() = default;

  Matrix3 worldToView;
  int screenW = 640, screenH = 480;

  virtual Point2 ViewToScreen(Point3 p) const { return {p.x, p.y}; }
};
