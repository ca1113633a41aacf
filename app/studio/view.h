#pragma once
// The studio's viewport: what the page's viewport shows and what a person's mouse does in it,
// both through the host's own drawing, hit testing and pick mode.
//
// A view is one of the four of the page (top, front, left, a perspective view that orbits)
// at a size in pixels, with the page's pan and zoom. Everything here runs on the host's
// thread. Actions in the viewport are answered as the replay verbs (app/replay/script.h)
// that do the same, so that the studio carries them out, and records them, as a script would.

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "host/geometry/box3.h"
#include "host/geometry/point3.h"

namespace tressor::studio {

struct ViewRequest {
  std::string view = "top";  // top | front | left | persp
  int width = 800, height = 600;
  double yaw = 45.0, pitch = 30.0;  // the perspective view's orbit, in degrees
  double zoom = 1.0;                // relative to zoom extents
  double panX = 0.0, panY = 0.0;    // in pixels
};

struct SceneDrawing;  // view.cpp

// What the studio keeps from one view to the next: the zoom extents of the drawn scene for
// one state of the scene, and the storage of the last drawing, which the next one reuses
// (10^4 copies draw millions of points). The studio names each state by the count of its
// changes (At); the extents are measured again only when that count has moved on. The
// calls below take a memo optionally: without it, each draws the scene afresh.
class ViewMemo {
 public:
  ViewMemo();
  ~ViewMemo();
  ViewMemo(const ViewMemo&) = delete;
  ViewMemo& operator=(const ViewMemo&) = delete;

  // The scene is now in state `serial`: extents kept for another state are forgotten.
  void At(uint64_t serial) {
    if (serial != serial_) box_.reset();
    serial_ = serial;
  }
  // The scene may have changed without a change counted: the extents are measured again.
  void Forget() { box_.reset(); }
  const std::optional<Box3>& Known() const { return box_; }
  void Keep(const Box3& box) { box_ = box; }
  SceneDrawing& Drawing() { return *drawing_; }

 private:
  uint64_t serial_ = 0;
  std::optional<Box3> box_;
  std::unique_ptr<SceneDrawing> drawing_;
};

// The request from query or body fields (every field optional, numbers given as numbers or
// as their text, other fields ignored); throws std::invalid_argument naming the field for a
// value that is not one of the above (unknown view, size outside 1..8192 or not whole,
// non-finite numbers, a zoom outside 1e-6..1e6, a pan beyond 1e7 pixels). The pitch is held
// within 89 degrees of level when the view is made.
ViewRequest ParseViewRequest(const nlohmann::json& fields);

// What the viewport draws: {"view", "width", "height", "projection" ("orthographic" or
// "perspective"), "matrix", "nodes": [{"name", "selected", "primitives": [{"kind", "closed",
// "color", "points"}]}]}, nodes in the scene's order, primitives in the order drawn.
// - kind: "polyline" (its points in order, the last joined back to the first when closed),
//   "segments" (two points per segment), "marker" (one point; "marker" gives its type) or
//   "mesh" (three points per triangle). color: "#rrggbb", as drawn (the selection colour
//   for a selected node). points: flat [x0, y0, z0, x1, y1, z1, ...] in world space.
// - Every number is rounded to float precision (the shortest text that reads back as the
//   same float), and a polyline sends only the points this view tells apart: a point that
//   lands within half a pixel of the last one sent is left out, except the polyline's last
//   point, which is always sent. Other primitives send every point.
// - matrix: 4 rows of 4 numbers, M[row][column], for row vectors. The page projects a world
//   point (x, y, z) as the host does: [X Y Z W] = [x y z 1] x M, that is
//   X = x*M[0][0] + y*M[1][0] + z*M[2][0] + M[3][0] (Y, Z, W likewise with columns 1, 2, 3),
//   and the screen point in pixels (x right, y down from the top left) is (X / W, Y / W).
//   An orthographic view has W = 1 everywhere; a perspective view has W = the point's
//   depth in front of the eye, the divide is the perspective divide, and points with
//   W <= 0 are behind the eye (zoom extents and the orbit keep every drawn point in
//   front). Z / W grows toward the eye in both (the view's z; 1 / depth), for ordering.
// Zoom extents frames every drawn point with a margin; the request's zoom and pan (whole
// pixels at the extents' centre) apply on top of it.
// ViewDocumentText writes the document as JSON text, framed by the extents `memo` keeps for
// this state of the scene, else by those of its drawing (then kept there); ViewDocument is
// the same document read back.
std::string ViewDocumentText(const ViewRequest& view, ViewMemo* memo = nullptr);
nlohmann::json ViewDocument(const ViewRequest& view);

// The replay verb of a click at screen point (x, y): while a pick mode is active, a pick of
// the closest node there its filter takes; else a selection of the closest node hit, or a
// deselection when nothing is hit. Null when the click does nothing: nothing to pick, the
// node hit already the only one selected, nothing hit and nothing selected. The host's
// viewport is put back as it was afterwards (as are the other calls below), so that the
// verb, carried out, sees the viewport as scripts do. Throws std::invalid_argument for a
// point that is not finite (or beyond 1e7 pixels).
std::optional<nlohmann::json> ClickVerb(const ViewRequest& view, double x, double y, ViewMemo* memo = nullptr);

// The node under (x, y) and, while a pick mode is active, whether the pick filter takes it:
// {"node": name or null, "pickable": bool}. In a pick mode the node is the one a click
// would pick when there is one (pickable), else the closest node there (not pickable).
nlohmann::json HoverDocument(const ViewRequest& view, double x, double y, ViewMemo* memo = nullptr);

// The point of the view's construction plane under (x, y), for the creation mouse and for
// moves: the world XY plane for top and perspective, XZ for front, YZ for left. Where a
// perspective line of sight misses the plane (above the horizon), the point of the plane
// straight below the eye.
Point3 ConstructionPoint(const ViewRequest& view, double x, double y, ViewMemo* memo = nullptr);

}  // namespace tressor::studio
