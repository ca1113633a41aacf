/*
 * Carries object-space primitives into world space, then either records them, hands them to a sink
 * or tests them against the hit region. The drawing calls transform their points as they are made,
 * and most end in Emit, which picks the destination; polylines being picked go straight to Test
 * through a reused buffer. Test tries mayTouchRegion first, then projects each point with
 * worldToScreenF. That function and screenToWorldOnPlane read the same view state, set by setView
 * or setPerspectiveView, so a change to one projection needs the matching change in the other.
 */
#include "host/graphics/graphics_window.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

#include "host/base/numeric.h"

Color GetUIColor(int which) {
  switch (which) {
    case UI_COLOR_SELECTION: return Color{1.0f, 1.0f, 1.0f};
    case UI_COLOR_SUBSELECTION: return Color{1.0f, 0.0f, 0.0f};
    default: return Color{0.5f, 0.5f, 0.5f};
  }
}

// Changing the region leaves the hit code and distance alone, so results gathered with the old
// region stay until clearHitCode.
void GraphicsWindow::setHitRegion(const HitRegion* hr) {
  hasRegion_ = hr != nullptr;
  region_ = hr ? *hr : HitRegion();
}

// Starting from the largest float lets std::min in Test take the first hit's distance whatever it
// is.
void GraphicsWindow::clearHitCode() {
  hit_ = false;
  hitDistance_ = std::numeric_limits<float>::max();
}

void GraphicsWindow::marker(const Point3& p, int type) {
  Drawn d;
  d.kind = Drawn::Marker;
  d.markerType = type;
  d.points.push_back(tm_.PointTransform(p));
  Emit(d);
}

void GraphicsWindow::startSegments() {
  if (segmentsOpen_) endSegments();
  segmentsOpen_ = true;
  segments_.clear();
}

// Points are transformed here, not at endSegments, so a transform changed midway affects only the
// segments that follow. An invisible segment still opens a list.
void GraphicsWindow::segment(const Point3* twoPoints, int visible) {
  if (!segmentsOpen_) startSegments();
  if (!visible) return;
  segments_.push_back(tm_.PointTransform(twoPoints[0]));
  segments_.push_back(tm_.PointTransform(twoPoints[1]));
}

// The colour is taken when Emit runs, so the whole list gets the material current at its end. A
// list without visible segments has no points, and Emit drops it.
void GraphicsWindow::endSegments() {
  if (!segmentsOpen_) return;
  segmentsOpen_ = false;
  Drawn d;
  d.kind = Drawn::Segments;
  d.points.swap(segments_);
  Emit(d);
}

template <class PointAt>
void GraphicsWindow::Polyline(int count, PointAt point, bool closed) {
  if (count < 1) return;
  if (Picking()) {
    // Nothing is recorded: the points go into a buffer kept for the next primitive.
    if (!hasRegion_) return;
    picked_.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) picked_[static_cast<size_t>(i)] = tm_.PointTransform(point(i));
    Test(Drawn::Polyline, picked_, closed);
    return;
  }
  Drawn fresh;
  // With a sink, sunk_ is refilled to reuse its point storage, so every field must be set again
  // here or in Emit; a value left from the previous polyline would show otherwise. Without a sink,
  // Emit moves the points into the record, which is why a fresh object is used.
  Drawn& d = sink_ != nullptr ? sunk_ : fresh;
  d.kind = Drawn::Polyline;
  d.closed = closed;
  d.markerType = 0;
  d.points.resize(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) d.points[static_cast<size_t>(i)] = tm_.PointTransform(point(i));
  Emit(d);
}

void GraphicsWindow::polyline(int count, const Point3* pts, bool closed) {
  if (!pts) return;
  Polyline(count, [pts](int i) { return pts[i]; }, closed);
}

void GraphicsWindow::polyline(int count, const PolyPt* pts, bool closed) {
  if (!pts) return;
  Polyline(count, [pts](int i) { return pts[i].p; }, closed);
}

void GraphicsWindow::renderMesh(const Mesh& m, const Material& mat) {
  Drawn d;
  d.kind = Drawn::Mesh;
  const int n = m.getNumVerts();
  for (const Face& f : m.faces) {
    if (f.v[0] < 0 || f.v[0] >= n || f.v[1] < 0 || f.v[1] >= n || f.v[2] < 0 || f.v[2] >= n) continue;
    for (int k = 0; k < 3; ++k) d.points.push_back(tm_.PointTransform(m.verts[static_cast<size_t>(f.v[k])]));
  }
  // Emit takes the colour from material_, so the mesh's material stands in for it during the call.
  Material saved = material_;
  material_ = mat;
  Emit(d);
  material_ = saved;
}

// Primitives that are empty or drawn in pick mode return before drawnCount_ is raised.
void GraphicsWindow::Emit(Drawn& d) {
  if (d.points.empty()) return;
  if (Picking()) {
    if (hasRegion_) Test(d.kind, d.points, d.closed);
    return;
  }
  d.color = material_.Kd;
  ++drawnCount_;
  if (sink_ != nullptr) sink_->Take(d);
  else drawn_.push_back(std::move(d));
}

// Errs toward true: a false answer makes Test skip the primitive, so a wrong one would lose a hit,
// while a needless true costs only the full test.
bool GraphicsWindow::mayTouchRegion(const Box3& world) const {
  if (!hasRegion_ || world.IsEmpty()) return true;
  Box3 box = world;
  if (!(std::isfinite(box.pmin.x) && std::isfinite(box.pmin.y) && std::isfinite(box.pmin.z) &&
        std::isfinite(box.pmax.x) && std::isfinite(box.pmax.y) && std::isfinite(box.pmax.z)))
    return true;
  // Room for the rounding of points computed within the box (and of their transforms).
  const float largest = std::max({std::fabs(box.pmin.x), std::fabs(box.pmin.y), std::fabs(box.pmin.z),
                                  std::fabs(box.pmax.x), std::fabs(box.pmax.y), std::fabs(box.pmax.z)});
  // The pad grows with the coordinates as float rounding does: a largest coordinate of 1000 gives
  // about 0.01.
  const float pad = 1e-5f * largest + 1e-6f;
  box.pmin -= Point3(pad, pad, pad);
  box.pmax += Point3(pad, pad, pad);
  // In a perspective view the box must lie in front of the eye, where the projection of
  // every point inside it lies within that of its corners.
  float x0 = std::numeric_limits<float>::max(), y0 = x0, x1 = -x0, y1 = -x0;
  // The bits of k choose max or min for x, y and z: k = 5 takes max x, min y, max z.
  for (int k = 0; k < 8; ++k) {
    const Point3 corner((k & 1) ? box.pmax.x : box.pmin.x, (k & 2) ? box.pmax.y : box.pmin.y,
                        (k & 4) ? box.pmax.z : box.pmin.z);
    if (!inFront(corner)) return true;
    const Point2 s = worldToScreenF(corner);
    x0 = std::min(x0, s.x);
    x1 = std::max(x1, s.x);
    y0 = std::min(y0, s.y);
    y1 = std::max(y1, s.y);
  }
  if (!(std::isfinite(x0) && std::isfinite(x1) && std::isfinite(y0) && std::isfinite(y1))) return true;
  // The region's box; a fence without three points hits nothing, but is left to the test.
  double rx0 = 0, ry0 = 0, rx1 = 0, ry1 = 0;
  switch (region_.type) {
    case RECT_RGN:
      rx0 = region_.rect.left, ry0 = region_.rect.top, rx1 = region_.rect.right, ry1 = region_.rect.bottom;
      break;
    case FENCE_RGN:
      if (region_.fence.empty()) return true;
      rx0 = rx1 = region_.fence[0].x;
      ry0 = ry1 = region_.fence[0].y;
      for (const IPoint2& p : region_.fence) {
        rx0 = std::min<double>(rx0, p.x), rx1 = std::max<double>(rx1, p.x);
        ry0 = std::min<double>(ry0, p.y), ry1 = std::max<double>(ry1, p.y);
      }
      break;
    case CIRCLE_RGN:
      if (!std::isfinite(region_.radius)) return true;
      rx0 = region_.pt.x - double(region_.radius), rx1 = region_.pt.x + double(region_.radius);
      ry0 = region_.pt.y - double(region_.radius), ry1 = region_.pt.y + double(region_.radius);
      break;
    default:
      rx0 = double(region_.pt.x) - region_.epsilon, rx1 = double(region_.pt.x) + region_.epsilon;
      ry0 = double(region_.pt.y) - region_.epsilon, ry1 = double(region_.pt.y) + region_.epsilon;
      break;
  }
  // A margin for the rounding of the points' own projections.
  const double margin = 1.0 + 1e-4 * std::max({std::fabs(double(x0)), std::fabs(double(x1)), std::fabs(double(y0)),
                                               std::fabs(double(y1))});
  // Overlap is needed on both axes, and touching counts. With x1 = 200 as the largest screen
  // coordinate the margin is 1.02, so a region starting at 201 passes and one starting at 202 is
  // rejected.
  return x0 - margin <= rx1 && rx0 <= x1 + margin && y0 - margin <= ry1 && ry0 <= y1 + margin;
}

void GraphicsWindow::Test(Drawn::Kind kind, const std::vector<Point3>& points, bool closed) {
  assert(!points.empty() && "Emit drops drawings without points");
  Box3 box;
  bool finite = true;
  for (const Point3& p : points) {
    finite = finite && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    box += p;
  }
  // Points that are not finite bypass the quick rejection, as their box can't be relied on to
  // bound them.
  if (finite && !mayTouchRegion(box)) return;
  RegionTest test(region_);
  // Parts with a point not in front of the eye are left out.
  std::vector<Point2>& s = screen_;
  std::vector<bool>& front = front_;
  s.resize(points.size());
  front.resize(points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    s[i] = worldToScreenF(points[i]);
    front[i] = inFront(points[i]);
  }
  const size_t n = s.size();
  auto segment = [&](size_t a, size_t b) {
    if (front[a] && front[b]) test.AddSegment(s[a], s[b]);
  };
  switch (kind) {
    case Drawn::Marker:
      if (front[0]) test.AddPoint(s[0]);
      break;
    case Drawn::Segments:
      for (size_t i = 0; i + 1 < n; i += 2) segment(i, i + 1);
      break;
    case Drawn::Polyline:
      // A lone point makes no segment, so it is tested as a point.
      if (n == 1 && front[0]) test.AddPoint(s[0]);
      for (size_t i = 0; i + 1 < n; ++i) segment(i, i + 1);
      // With two points the closing segment would only retrace the first.
      if (closed && n > 2) segment(n - 1, 0);
      break;
    case Drawn::Mesh:
      for (size_t i = 0; i + 2 < n; i += 3)
        if (front[i] && front[i + 1] && front[i + 2]) test.AddTriangle(s[i], s[i + 1], s[i + 2]);
      break;
  }
  if (!test.Hit()) return;
  hit_ = true;
  hitDistance_ = std::min(hitDistance_, test.Distance());
}

void GraphicsWindow::setView(const Matrix3& worldToView, float zoom, int width, int height) {
  worldToView_ = worldToView;
  viewToWorld_ = worldToView;
  // The identity takes over when there is no inverse, which keeps screenToWorldOnPlane working on
  // defined values.
  if (!viewToWorld_.Invert()) viewToWorld_ = Matrix3();
  perspective_ = false;
  zoom_ = std::isfinite(zoom) && zoom > 0.0f ? zoom : 1.0f;
  width_ = width;
  height_ = height;
}

void GraphicsWindow::setPerspectiveView(const Matrix3& worldToView, float focal, int width, int height) {
  // Must come first, since setView turns perspective_ off.
  setView(worldToView, 1.0f, width, height);
  perspective_ = true;
  focal_ = std::isfinite(focal) && focal > 0.0f ? focal : static_cast<float>(width);
}

bool GraphicsWindow::inFront(const Point3& p) const {
  return !perspective_ || -worldToView_.PointTransform(p).z >= kNearDepth;
}

// Screen y runs downward, hence the subtraction. At zoom 2 in a 640 x 480 window, v = (10, 20)
// lands at (340, 200). In perspective with focal 640, v = (1, 0, -10) has scale 64 and lands at
// (384, 240). Clamping the depth to kNearDepth keeps the division away from zero and negative
// depths.
Point2 GraphicsWindow::worldToScreenF(const Point3& p) const {
  const Point3 v = worldToView_.PointTransform(p);
  const float cx = 0.5f * static_cast<float>(width_), cy = 0.5f * static_cast<float>(height_);
  if (!perspective_) return Point2{v.x * zoom_ + cx, cy - v.y * zoom_};
  const float scale = focal_ / std::max(-v.z, kNearDepth);
  return Point2{cx + v.x * scale, cy - v.y * scale};
}

IPoint2 GraphicsWindow::worldToScreen(const Point3& p) const {
  Point2 s = worldToScreenF(p);
  // Floor of the value plus a half rounds halves upward on both sides of zero: 2.5 gives 3 and
  // -2.5 gives -2, so pixels stay evenly spaced across the screen's edge.
  return IPoint2{TruncToInt(std::floor(double(s.x) + 0.5)), TruncToInt(std::floor(double(s.y) + 0.5))};
}

Point3 GraphicsWindow::screenToWorldOnPlane(IPoint2 s, const Matrix3* plane) const {
  // The line of sight through s, in the world: from its start along dir.
  Point3 origin, dir;
  if (perspective_) {
    // Undoes worldToScreenF at depth 1; dir therefore has view z = -1 and is generally not of unit
    // length.
    const double vx = (double(s.x) - 0.5 * width_) / focal_;
    const double vy = (0.5 * height_ - double(s.y)) / focal_;
    origin = viewToWorld_.GetTrans();
    dir = viewToWorld_.VectorTransform(Point3(static_cast<float>(vx), static_cast<float>(vy), -1.0f));
  } else {
    const double vx = (double(s.x) - 0.5 * width_) / zoom_;
    const double vy = (0.5 * height_ - double(s.y)) / zoom_;
    origin = viewToWorld_.PointTransform(Point3(static_cast<float>(vx), static_cast<float>(vy), 0.0f));
    dir = viewToWorld_.VectorTransform(Point3::ZAxis);
  }
  Matrix3 pm = plane ? *plane : Matrix3();
  // The normal's sign doesn't matter: flipping it flips both offset and along, leaving foot and t
  // unchanged.
  Point3 normal = CrossProd(pm.GetRow(0), pm.GetRow(1)).Normalize();
  double offset = DotProd(pm.GetTrans() - origin, normal);  // signed distance to the plane
  double along = DotProd(dir, normal);
  const Point3 foot = origin + normal * static_cast<float>(offset);
  // Scaling by dir's length makes this a test of angle alone, and it guards the division below.
  if (std::fabs(along) <= 1e-5 * dir.Length()) return foot;
  const double t = offset / along;
  // An orthographic line of sight has no eye to start from, so a negative t is accepted there.
  if (perspective_ && t <= 0.0) return foot;  // the plane lies behind the eye along this line
  return origin + dir * static_cast<float>(t);
}
