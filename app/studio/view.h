#pragma once
// The studio's viewport: what the page's viewport shows and what a person's mouse does in it,
// both through the host's own drawing, hit testing and pick mode.
//
// A view is one of the four of the page (top, front, left, a perspective view that orbits)
// at a size in pixels, with the page's pan and zoom. Everything here runs on the host's
// thread. Actions in the viewport are answered as the replay verbs (app/replay/script.h)
// that do the same, so that the studio carries them out, and records them, as a script would.

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

#include "host/geometry/point3.h"

namespace tressor::studio {

struct ViewRequest {
  std::string view = "top";  // top | front | left | persp
  int width = 800, height = 600;
  double yaw = 45.0, pitch = 30.0;  // the perspective view's orbit, in degrees
  double zoom = 1.0;                // relative to zoom extents
  double panX = 0.0, panY = 0.0;    // in pixels
};

// The request from query or body fields (every field optional); throws std::invalid_argument
// naming the field for a value that is not one of the above (unknown view, size outside
// 1..8192, non-finite numbers).
ViewRequest ParseViewRequest(const nlohmann::json& fields);

// What the viewport draws: {"view", "width", "height", "matrix" (the view's world-to-screen
// transform), "nodes": [{"name", "selected", "primitives": [{"kind", "closed", "color",
// "points"}]}]}, the points in world space.
nlohmann::json ViewDocument(const ViewRequest& view);

// The replay verb of a click at screen point (x, y): a pick while a pick mode is active, else
// a selection of the node hit, or a deselection when nothing is hit. Null when the click does
// nothing.
std::optional<nlohmann::json> ClickVerb(const ViewRequest& view, double x, double y);

// The node under (x, y) and, while a pick mode is active, whether the pick filter takes it:
// {"node": name or null, "pickable": bool}.
nlohmann::json HoverDocument(const ViewRequest& view, double x, double y);

// The point of the construction plane under (x, y), for the creation mouse and for moves.
Point3 ConstructionPoint(const ViewRequest& view, double x, double y);

}  // namespace tressor::studio
