#include "host/graphics/graphics_window.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "host/base/numeric.h"

Color GetUIColor(int which) {
  switch (which) {
    case UI_COLOR_SELECTION: return Color{1.0f, 1.0f, 1.0f};
    case UI_COLOR_SUBSELECTION: return Color{1.0f, 0.0f, 0.0f};
    default: return Color{0.5f, 0.5f, 0.5f};
  }
}

void GraphicsWindow::setHitRegion(const HitRegion* hr) {
  hasRegion_ = hr != nullptr;
  region_ = hr ? *hr : HitRegion();
}

void GraphicsWindow::clearHitCode() {
  hit_ = false;
  hitDistance_ = std::numeric_limits<float>::max();
}

void GraphicsWindow::marker(const Point3& p, int type) {
  Drawn d;
  d.kind = Drawn::Marker;
  d.markerType = type;
  d.points.push_back(tm_.PointTransform(p));
  Emit(std::move(d));
}

void GraphicsWindow::startSegments() {
  if (segmentsOpen_) endSegments();
  segmentsOpen_ = true;
  segments_.clear();
}

void GraphicsWindow::segment(const Point3* twoPoints, int visible) {
  if (!segmentsOpen_) startSegments();
  if (!visible) return;
  segments_.push_back(tm_.PointTransform(twoPoints[0]));
  segments_.push_back(tm_.PointTransform(twoPoints[1]));
}

void GraphicsWindow::endSegments() {
  if (!segmentsOpen_) return;
  segmentsOpen_ = false;
  Drawn d;
  d.kind = Drawn::Segments;
  d.points.swap(segments_);
  Emit(std::move(d));
}

void GraphicsWindow::polyline(int count, const Point3* pts, bool closed) {
  if (count < 1 || !pts) return;
  Drawn d;
  d.kind = Drawn::Polyline;
  d.closed = closed;
  d.points.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) d.points.push_back(tm_.PointTransform(pts[i]));
  Emit(std::move(d));
}

void GraphicsWindow::renderMesh(const Mesh& m, const Material& mat) {
  Drawn d;
  d.kind = Drawn::Mesh;
  const int n = m.getNumVerts();
  for (const Face& f : m.faces) {
    if (f.v[0] < 0 || f.v[0] >= n || f.v[1] < 0 || f.v[1] >= n || f.v[2] < 0 || f.v[2] >= n) continue;
    for (int k = 0; k < 3; ++k) d.points.push_back(tm_.PointTransform(m.verts[static_cast<size_t>(f.v[k])]));
  }
  Material saved = material_;
  material_ = mat;
  Emit(std::move(d));
  material_ = saved;
}

void GraphicsWindow::Emit(Drawn&& d) {
  if (d.points.empty()) return;
  if (Picking()) {
    if (hasRegion_) Test(d);
    return;
  }
  d.color = material_.Kd;
  drawn_.push_back(std::move(d));
}

void GraphicsWindow::Test(const Drawn& d) {
  assert(!d.points.empty() && "Emit drops drawings without points");
  RegionTest test(region_);
  std::vector<Point2> s;
  std::vector<bool> front;  // parts with a point not in front of the eye are left out
  s.reserve(d.points.size());
  front.reserve(d.points.size());
  for (const Point3& p : d.points) {
    s.push_back(worldToScreenF(p));
    front.push_back(inFront(p));
  }
  const size_t n = s.size();
  auto segment = [&](size_t a, size_t b) {
    if (front[a] && front[b]) test.AddSegment(s[a], s[b]);
  };
  switch (d.kind) {
    case Drawn::Marker:
      if (front[0]) test.AddPoint(s[0]);
      break;
    case Drawn::Segments:
      for (size_t i = 0; i + 1 < n; i += 2) segment(i, i + 1);
      break;
    case Drawn::Polyline:
      if (n == 1 && front[0]) test.AddPoint(s[0]);
      for (size_t i = 0; i + 1 < n; ++i) segment(i, i + 1);
      if (d.closed && n > 2) segment(n - 1, 0);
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
  if (!viewToWorld_.Invert()) viewToWorld_ = Matrix3();
  perspective_ = false;
  zoom_ = std::isfinite(zoom) && zoom > 0.0f ? zoom : 1.0f;
  width_ = width;
  height_ = height;
}

void GraphicsWindow::setPerspectiveView(const Matrix3& worldToView, float focal, int width, int height) {
  setView(worldToView, 1.0f, width, height);
  perspective_ = true;
  focal_ = std::isfinite(focal) && focal > 0.0f ? focal : static_cast<float>(width);
}

bool GraphicsWindow::inFront(const Point3& p) const {
  return !perspective_ || -worldToView_.PointTransform(p).z >= kNearDepth;
}

Point2 GraphicsWindow::worldToScreenF(const Point3& p) const {
  const Point3 v = worldToView_.PointTransform(p);
  const float cx = 0.5f * static_cast<float>(width_), cy = 0.5f * static_cast<float>(height_);
  if (!perspective_) return Point2{v.x * zoom_ + cx, cy - v.y * zoom_};
  const float scale = focal_ / std::max(-v.z, kNearDepth);
  return Point2{cx + v.x * scale, cy - v.y * scale};
}

IPoint2 GraphicsWindow::worldToScreen(const Point3& p) const {
  Point2 s = worldToScreenF(p);
  return IPoint2{TruncToInt(std::floor(double(s.x) + 0.5)), TruncToInt(std::floor(double(s.y) + 0.5))};
}

Point3 GraphicsWindow::screenToWorldOnPlane(IPoint2 s, const Matrix3* plane) const {
  // The line of sight through s, in the world: from its start along dir.
  Point3 origin, dir;
  if (perspective_) {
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
  Point3 normal = CrossProd(pm.GetRow(0), pm.GetRow(1)).Normalize();
  double offset = DotProd(pm.GetTrans() - origin, normal);  // signed distance to the plane
  double along = DotProd(dir, normal);
  const Point3 foot = origin + normal * static_cast<float>(offset);
  if (std::fabs(along) <= 1e-5 * dir.Length()) return foot;
  const double t = offset / along;
  if (perspective_ && t <= 0.0) return foot;  // the plane lies behind the eye along this line
  return origin + dir * static_cast<float>(t);
}
