#pragma once
// Viewports: ViewExp, the viewport an object is drawn and picked in, and View, the fixed
// view a render mesh is built for.

#include <cstdint>

#include "host/geometry/matrix3.h"
#include "host/geometry/point3.h"
#include "host/graphics/graphics_types.h"
#include "host/graphics/graphics_window.h"

class INode;

// The nodes a viewport shows, as the scene hands them to it: found by handle, and told
// apart from nodes that are not (or no longer) there.
class ViewportNodes {
 public:
  virtual INode* NodeByHandle(uint32_t handle) const = 0;
  virtual uint32_t HandleOf(const INode* node) const = 0;  // 0 for a node not shown

 protected:
  ~ViewportNodes() = default;
};

class ViewExp {
 public:
  // A viewport of the nodes `nodes` gives (not owned); without them it hits no node.
  explicit ViewExp(const ViewportNodes* nodes = nullptr) : nodes_(nodes) {}

  // A viewport stays alive until told otherwise; a dead one should not be used.
  bool IsAlive() const { return alive_; }
  void SetAlive(bool alive) { alive_ = alive; }

  GraphicsWindow* getGW() { return &gw_; }

  // The point of the construction plane (`plane`, null: the world XY plane) under the
  // screen point m. There is no snapping: `out` is m itself, and `flags` are ignored.
  Point3 SnapPoint(IPoint2 m, IPoint2& out, const Matrix3* plane = nullptr, unsigned flags = 0);

  // The node found closest under the cursor by the last pick (Interface::PickNode), while it
  // is one of the viewport's nodes; else null. Kept by handle, so a node deleted meanwhile
  // is never handed out.
  INode* GetClosestHit() const;
  void SetClosestHit(INode* node);
  void ClearHit() { hitHandle_ = 0; }

 private:
  GraphicsWindow gw_;
  const ViewportNodes* nodes_;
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
