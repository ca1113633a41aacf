// Pick modes and picking nodes in the viewport: the pick-mode services of Interface.

#include "host/interface/pick_mode.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <vector>

#include "host/geometry/poly_shape.h"
#include "host/graphics/hit_region.h"
#include "host/interface/core_interface.h"
#include "host/scene/evaluation_error.h"

namespace {

// The active pick mode. A plain pointer with static storage: it outlives every callback,
// so a callback destroyed late can still take itself out.
PickModeCallback* gActive = nullptr;

// A click hits what is drawn within this many pixels of it.
constexpr int kPickEpsilon = 4;
// A click on a node is tried at no more than this many of its points.
constexpr size_t kMaxClickPoints = 64;

// What a node draws in the viewport, in world space: its shape's lines, a mesh's vertices,
// or (without either) a marker at its position.
struct Geometry {
  std::vector<PolyLine> lines;  // none empty
  std::vector<Point3> points;
};

Geometry GeometryOf(INode& n, TimeValue t) {
  Geometry g;
  const Matrix3 tm = n.GetObjectTM(t);
  Object* obj = nullptr;
  try {
    obj = n.EvalWorldState(t).obj;
  } catch (const EvaluationError&) {
    // A node that cannot be evaluated is drawn as a marker at its position.
  }
  if (auto* shape = dynamic_cast<ShapeObject*>(obj)) {
    PolyShape ps;
    shape->MakePolyShape(t, ps);
    // The lines are carried into the world where they are.
    std::erase_if(ps.lines, [](const PolyLine& line) { return line.pts.empty(); });
    for (PolyLine& line : ps.lines)
      for (PolyPt& p : line.pts) p.p = p.p * tm;
    g.lines = std::move(ps.lines);
  } else if (auto* mesh = dynamic_cast<MeshObject*>(obj)) {
    for (const Point3& v : mesh->verts) g.points.push_back(v * tm);
  }
  if (g.lines.empty() && g.points.empty()) g.points.push_back(n.GetNodeTM(t).GetTrans());
  return g;
}

struct Hit {
  bool hit = false;
  float distance = 0.0f;
};

// The window in pick mode against a point region at pt, drawing in world space, while the
// scope lasts; afterwards it is as it was.
class PointPick {
 public:
  PointPick(GraphicsWindow& gw, IPoint2 pt)
      : gw_(gw), limits_(gw.getRndLimits()), tm_(gw.getTransform()), hadRegion_(gw.getHitRegion() != nullptr) {
    if (hadRegion_) previous_ = *gw.getHitRegion();
    HitRegion hr;
    MakeHitRegion(hr, POINT_RGN, 0, kPickEpsilon, &pt);
    gw.setRndLimits(limits_ | GW_PICK);
    gw.setTransform(Matrix3());
    gw.setHitRegion(&hr);
    gw.clearHitCode();
  }
  ~PointPick() {
    gw_.setRndLimits(limits_);
    gw_.setTransform(tm_);
    gw_.setHitRegion(hadRegion_ ? &previous_ : nullptr);
    gw_.clearHitCode();
  }
  PointPick(const PointPick&) = delete;
  PointPick& operator=(const PointPick&) = delete;

  Hit Result() const { return {gw_.checkHitCode(), gw_.getHitDistance()}; }

 private:
  GraphicsWindow& gw_;
  const int limits_;
  const Matrix3 tm_;
  const bool hadRegion_;
  HitRegion previous_;
};

// Draws the geometry in pick mode against a point region at pt; the window is left as it was.
Hit TestAt(GraphicsWindow& gw, const Geometry& g, IPoint2 pt) {
  const PointPick pick(gw, pt);
  for (const PolyLine& line : g.lines) gw.polyline(line.numPts(), line.pts.data(), line.closed);
  for (const Point3& p : g.points) gw.marker(p, 0);
  return pick.Result();
}

// Whether the node is drawn within reach of pt, as TestAt(gw, GeometryOf(n, t), pt) tells,
// interpolating only the splines whose control points, seen on the screen, come near pt: a
// curve lies within the box of its control points, and the line of a spline far from pt
// can hit nothing.
Hit TestNodeAt(GraphicsWindow& gw, INode& n, TimeValue t, IPoint2 pt) {
  const ShapeObject* shape = nullptr;
  try {
    shape = dynamic_cast<ShapeObject*>(n.EvalWorldState(t).obj);
  } catch (const EvaluationError&) {
  }
  InterpSettings settings;
  const BezierShape* splines = shape != nullptr ? shape->SplinesToInterpolate(t, settings) : nullptr;
  if (splines == nullptr) return TestAt(gw, GeometryOf(n, t), pt);
  const Matrix3 tm = n.GetObjectTM(t);

  const PointPick pick(gw, pt);
  bool anyLine = false;
  PolyLine line;
  for (int i = 0; i < splines->SplineCount(); ++i) {
    const Spline3D& s = *splines->GetSpline(i);
    if (s.KnotCount() == 0) continue;  // an empty line, drawn as nothing
    anyLine = true;
    Box3 box;
    bool finite = true;
    auto add = [&](const Point3& p) {
      const Point3 w = p * tm;
      finite = finite && std::isfinite(w.x) && std::isfinite(w.y) && std::isfinite(w.z);
      box += w;
    };
    for (int k = 0; k < s.KnotCount(); ++k) add(s.GetKnotPoint(k));
    for (int seg = 0; seg < s.Segments(); ++seg) {
      const BezierSegment b = s.GetSegment(seg);
      for (const Point3& p : {b.p0, b.p1, b.p2, b.p3}) add(p);
    }
    if (finite && !gw.mayTouchRegion(box)) continue;
    InterpolateSpline(s, settings, line);
    for (PolyPt& p : line.pts) p.p = p.p * tm;
    gw.polyline(line.numPts(), line.pts.data(), line.closed);
  }
  if (!anyLine) gw.marker(n.GetNodeTM(t).GetTrans(), 0);
  return pick.Result();
}

std::vector<uint32_t> PickableHandles(const Scene& s) {
  std::vector<uint32_t> out;
  for (int i = 0; i < s.NodeCount(); ++i)
    if (!s.GetNode(i)->IsHidden()) out.push_back(s.GetNode(i)->GetHandle());
  return out;
}

// The points of the geometry a click on it may be made at: its lines' points and the
// middles of their segments, then its markers; evenly thinned to at most kMaxClickPoints.
std::vector<Point3> ClickCandidates(const Geometry& g) {
  std::vector<Point3> all;
  for (const PolyLine& line : g.lines)
    for (size_t i = 0; i < line.pts.size(); ++i) {
      all.push_back(line.pts[i].p);
      if (i + 1 < line.pts.size()) all.push_back((line.pts[i].p + line.pts[i + 1].p) * 0.5f);
    }
  all.insert(all.end(), g.points.begin(), g.points.end());
  if (all.size() <= kMaxClickPoints) return all;
  std::vector<Point3> some;
  for (size_t k = 0; k < kMaxClickPoints; ++k) some.push_back(all[k * all.size() / kMaxClickPoints]);
  return some;
}

}  // namespace

PickModeCallback::~PickModeCallback() {
  if (gActive == this) gActive = nullptr;
}

void Interface::SetPickMode(PickModeCallback* cb) {
  if (cb == nullptr || cb == gActive) {  // a second call with the active mode ends it
    ClearPickMode();
    return;
  }
  // End whatever is active (an ExitMode may start yet another mode; that one ends too).
  for (int guard = 0; gActive != nullptr && guard < 16; ++guard) ClearPickMode();
  gActive = cb;
  cb->EnterMode(this);
}

void Interface::ClearPickMode() {
  PickModeCallback* cb = gActive;
  if (cb == nullptr) return;
  gActive = nullptr;
  viewport_.ClearHit();
  cb->ExitMode(this);
}

void Interface::EndPickModeForReset() { ClearPickMode(); }

PickModeCallback* Interface::GetPickMode() const { return gActive; }

int Interface::GetActivePickModeID() const { return gActive != nullptr ? gActive->GetPickModeID() : 0; }

INode* Interface::PickNode(HWND, IPoint2 pt, PickNodeCallback* filter) {
  GraphicsWindow& gw = *viewport_.getGW();
  INode* best = nullptr;
  float bestDistance = 0.0f;
  // By handle: a filter may change the scene while it is asked.
  for (uint32_t h : PickableHandles(scene_)) {
    INode* n = scene_.GetINodeByHandle(h);
    if (n == nullptr) continue;
    const Hit hit = TestNodeAt(gw, *n, time_, pt);
    if (!hit.hit || (best != nullptr && hit.distance >= bestDistance)) continue;
    if (filter != nullptr && !filter->Filter(n)) continue;
    best = nullptr;
    if ((n = scene_.GetINodeByHandle(h)) == nullptr) continue;
    best = n;
    bestDistance = hit.distance;
  }
  if (best != nullptr && !scene_.Contains(best)) best = nullptr;
  viewport_.SetClosestHit(best);
  return best;
}

PickClick Interface::ClickNodeInViewport(INode* node) {
  PickModeCallback* cb = gActive;
  if (cb == nullptr) return PickClick::NoPickMode;
  if (!scene_.Contains(node) || node->IsHidden()) return PickClick::Missed;

  // Where the user clicks: a point of the node that no other node is drawn at, if any.
  GraphicsWindow& gw = *viewport_.getGW();
  const Geometry mine = GeometryOf(*node, time_);
  std::vector<Geometry> others;
  for (uint32_t h : PickableHandles(scene_))
    if (INode* n = scene_.GetINodeByHandle(h); n != nullptr && n != node) others.push_back(GeometryOf(*n, time_));
  const std::vector<Point3> candidates = ClickCandidates(mine);
  assert(!candidates.empty() && "every node is drawn, as a marker at least");
  IPoint2 m = gw.worldToScreen(candidates.front());
  bool found = false;
  for (const Point3& p : candidates) {
    const IPoint2 s = gw.worldToScreen(p);
    if (!TestAt(gw, mine, s).hit) continue;
    if (!found) m = s;
    found = true;
    const bool alone = std::none_of(others.begin(), others.end(), [&](const Geometry& g) { return TestAt(gw, g, s).hit; });
    if (alone) {
      m = s;
      break;
    }
  }

  // The click aims at `node`: one the filter rejects picks nothing, whatever else is drawn
  // there, and one it takes is the hit even where another node it takes lies closer.
  const uint32_t handle = node->GetHandle();
  PickNodeCallback* filter = cb->GetFilter();
  if (filter != nullptr && !filter->Filter(node)) return PickClick::Missed;
  // The filter may have changed the scene or the mode meanwhile; so may HitTest.
  if (gActive != cb || scene_.GetINodeByHandle(handle) != node) return PickClick::Missed;
  viewport_.ClearHit();
  if (!cb->HitTest(this, nullptr, &viewport_, m, 0) || gActive != cb || PickNode(nullptr, m, filter) == nullptr ||
      gActive != cb) {
    viewport_.ClearHit();
    return PickClick::Missed;
  }
  if (found && scene_.GetINodeByHandle(handle) == node) viewport_.SetClosestHit(node);
  const bool end = cb->Pick(this, &viewport_);
  viewport_.ClearHit();
  if (end && gActive == cb) ClearPickMode();
  return PickClick::Picked;
}

bool Interface::RightClickInViewport() {
  PickModeCallback* cb = gActive;
  if (cb == nullptr) return false;
  const bool end = cb->RightClick(this, &viewport_);
  if (!end || gActive != cb) return false;
  ClearPickMode();
  return true;
}
