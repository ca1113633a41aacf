#include "host/geometry/bezier_shape.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>
#include <vector>

#include "host/base/tab.h"
#include "host/base/worker_pool.h"
#include "host/geometry/poly_shape.h"

BezierShape& BezierShape::operator=(const BezierShape& o) {
  if (this != &o) CopyShapeDataFrom(o);
  return *this;
}

BezierShape& BezierShape::operator=(const PolyShape& p) {
  NewShape();
  for (const PolyLine& line : p.lines) {
    auto s = std::make_unique<Spline3D>();
    s->Reserve(line.numPts());
    for (const PolyPt& pt : line.pts) s->AddKnot(SplineKnot(KTYPE_CORNER, LTYPE_LINE, pt.p, pt.p, pt.p));
    s->SetClosed(line.closed ? 1 : 0);
    splines_.push_back(std::move(s));
  }
  UpdateSels();
  return *this;
}

Spline3D* BezierShape::GetSpline(int i) const {
  if (i < 0 || i >= SplineCount()) throw TabIndexError();
  return splines_[static_cast<size_t>(i)].get();
}

Spline3D* BezierShape::NewSpline(int itype, int dtype, int ptype) {
  splines_.push_back(std::make_unique<Spline3D>(itype, dtype, ptype));
  return splines_.back().get();
}

int BezierShape::AddSpline(Spline3D* s) {
  splines_.emplace_back(s);
  return SplineCount() - 1;
}

Spline3D* BezierShape::InsertSpline(Spline3D* s, int where) {
  std::unique_ptr<Spline3D> owned(s);  // owned even when the index is refused
  if (where < 0 || where > SplineCount()) throw TabIndexError();
  splines_.insert(splines_.begin() + where, std::move(owned));
  return s;
}

void BezierShape::DeleteSpline(int i) {
  if (i < 0 || i >= SplineCount()) throw TabIndexError();
  splines_.erase(splines_.begin() + i);
  if (i < static_cast<int>(vertSel.size())) vertSel.erase(vertSel.begin() + i);
  if (i < static_cast<int>(segSel.size())) segSel.erase(segSel.begin() + i);
  if (i < static_cast<int>(polySel.size())) polySel.erase(polySel.begin() + i);
}

void BezierShape::NewShape() {
  splines_.clear();
  vertSel.clear();
  segSel.clear();
  polySel.clear();
}

std::vector<std::unique_ptr<Spline3D>> BezierShape::TakeSplines() {
  std::vector<std::unique_ptr<Spline3D>> taken = std::move(splines_);
  for (std::vector<std::vector<bool>>* sets : {&vertSel, &segSel})
    for (std::vector<bool>& bits : *sets) bits.clear();
  spareSels_.vert = std::move(vertSel);
  spareSels_.seg = std::move(segSel);
  NewShape();
  return taken;
}

namespace {

// Makes `sets` n long; new entries take emptied storage from `spare` first.
void ResizeSets(std::vector<std::vector<bool>>& sets, std::vector<std::vector<bool>>& spare, size_t n) {
  if (sets.size() < n) sets.reserve(n);
  while (sets.size() < n && !spare.empty()) {
    sets.push_back(std::move(spare.back()));
    spare.pop_back();
  }
  sets.resize(n);
}

}  // namespace

void BezierShape::CopyShapeDataFrom(const BezierShape& o) {
  std::vector<std::unique_ptr<Spline3D>> copy;
  copy.reserve(o.splines_.size());
  for (const auto& s : o.splines_) copy.push_back(std::make_unique<Spline3D>(*s));
  splines_ = std::move(copy);
  interp = o.interp;
  vertSel = o.vertSel;
  segSel = o.segSel;
  polySel = o.polySel;
}

void BezierShape::UpdateSels(int) { UpdateSels({this}); }

void BezierShape::UpdateSels(std::initializer_list<BezierShape*> shapes, const std::function<void()>& beside) {
  // The outer sets first, then every spline's sets of every shape in one job.
  std::vector<std::pair<BezierShape*, size_t>> spans;  // a shape and its first item
  size_t total = 0;
  for (BezierShape* b : shapes) {
    assert(std::none_of(spans.begin(), spans.end(), [b](const auto& s) { return s.first == b; }));
    const size_t n = b->splines_.size();
    ResizeSets(b->vertSel, b->spareSels_.vert, n);
    ResizeSets(b->segSel, b->spareSels_.seg, n);
    b->polySel.resize(n, false);
    spans.emplace_back(b, total);
    total += n;
  }
  const auto sizeSets = [&](size_t begin, size_t end) {
    // The span holding `begin`, then onwards through the spans.
    size_t k = static_cast<size_t>(std::upper_bound(spans.begin(), spans.end(), begin,
                                                    [](size_t i, const auto& s) { return i < s.second; }) -
                                   spans.begin()) - 1;
    for (size_t i = begin; i < end; ++i) {
      while (k + 1 < spans.size() && i >= spans[k + 1].second) ++k;
      BezierShape& b = *spans[k].first;
      const size_t j = i - spans[k].second;
      b.vertSel[j].resize(static_cast<size_t>(b.splines_[j]->Verts()), false);
      b.segSel[j].resize(static_cast<size_t>(b.splines_[j]->Segments()), false);
    }
  };
  if (beside) ParallelForBeside(total, 256, sizeSets, beside);
  else ParallelFor(total, 256, sizeSets);
}

void BezierShape::InvalidateGeomCache() {
  // Each spline lives on its own, most likely last written by another core: the ones a few
  // places ahead are asked for while this one is looked at, so that the waits overlap.
  constexpr size_t kAhead = 16;
  const size_t n = splines_.size();
  for (size_t i = 0; i < n; ++i) {
    if (i + kAhead < n) __builtin_prefetch(splines_[i + kAhead].get());
    splines_[i]->InvalidateGeomCache();
  }
}

void BezierShape::Transform(const Matrix3& m) {
  for (auto& s : splines_) s->Transform(m);
}

void BezierShape::GetBoundingBox(Box3& box, const Matrix3* tm) const {
  // The splines' boxes on the worker threads (each spline keeps its own), joined in order.
  const Matrix3 m = tm ? *tm : Matrix3();
  std::vector<Box3> boxes(splines_.size());
  ParallelFor(boxes.size(), 64, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) splines_[i]->GetBBox(0, m, boxes[i]);
  });
  box.Init();
  for (const Box3& b : boxes) box += b;
}

void BezierShape::GetDeformBBox(TimeValue, Box3& box, const Matrix3* tm, bool useSel) const {
  box.Init();
  for (size_t i = 0; i < splines_.size(); ++i) {
    const Spline3D& s = *splines_[i];
    for (int v = 0; v < s.Verts(); ++v) {
      if (useSel && (i >= vertSel.size() || static_cast<size_t>(v) >= vertSel[i].size() || !vertSel[i][static_cast<size_t>(v)]))
        continue;
      Point3 p = s.GetVert(v);
      box += tm ? tm->PointTransform(p) : p;
    }
  }
}

void BezierShape::Reverse(int i, bool keepZero) { GetSpline(i)->Reverse(keepZero); }

void BezierShape::MakePolyShape(PolyShape& out, int steps, bool optimize) const {
  out.NewShape();
  InterpSettings settings = interp;
  if (steps >= 0) {
    settings.steps = steps;
    settings.optimize = optimize;
    settings.adaptive = false;
  }
  out.lines.reserve(splines_.size());
  for (const auto& s : splines_) InterpolateSpline(*s, settings, out);
}

namespace {

bool IsStraight(const BezierSegment& s) {
  // Handles on the chord, between its ends, count as straight.
  Point3 d = s.p3 - s.p0;
  float len2 = d.LengthSquared();
  if (len2 == 0.0f) return s.p1 == s.p0 && s.p2 == s.p0;
  for (const Point3* h : {&s.p1, &s.p2}) {
    Point3 e = *h - s.p0;
    float along = DotProd(e, d) / len2;
    if (along < 0.0f || along > 1.0f) return false;
    if ((e - d * along).LengthSquared() > 1e-10f * len2) return false;
  }
  return true;
}

// Adaptive subdivision: split until the curve at the quarter points lies within `tol` of
// the chord of the part.
void Subdivide(const BezierSegment& s, double u0, double u1, double tol, int depth, int seg, PolyLine& line) {
  Point3 a = s.Eval(u0), b = s.Eval(u1);
  bool flat = true;
  for (double f : {0.25, 0.5, 0.75}) {
    Point3 onCurve = s.Eval(u0 + (u1 - u0) * f);
    Point3 onChord = a + (b - a) * static_cast<float>(f);
    if ((onCurve - onChord).Length() > tol) flat = false;
  }
  if (depth >= 10 || flat) return;
  double um = 0.5 * (u0 + u1);
  Subdivide(s, u0, um, tol, depth + 1, seg, line);
  line.Append(PolyPt{s.Eval(um), POLYPT_INTERP, seg});
  Subdivide(s, um, u1, tol, depth + 1, seg, line);
}

// `steps` points between the knots of every segment (with `optimize`, of every segment that
// is not straight), evenly in the Bezier parameter: the points written in place, with the
// weights of each step computed once for the spline.
void FixedSteps(const Spline3D& s, int steps, bool optimize, PolyLine& line) {
  const int n = s.KnotCount(), segs = s.Segments();
  std::vector<CubicWeights> weights(static_cast<size_t>(steps));
  for (int i = 1; i <= steps; ++i) weights[static_cast<size_t>(i - 1)] = CubicWeights::At(double(i) / (steps + 1));
  line.pts.resize(static_cast<size_t>(segs) * static_cast<size_t>(steps + 1) + 1);
  PolyPt* const first = line.pts.data();
  PolyPt* out = first;
  for (int seg = 0; seg < segs; ++seg) {
    *out++ = PolyPt{s.GetKnotPoint(seg), POLYPT_KNOT, seg};
    const BezierSegment b = s.GetSegment(seg);
    if (optimize && IsStraight(b)) continue;
    for (const CubicWeights& w : weights) *out++ = PolyPt{b.Eval(w), POLYPT_INTERP, seg};
  }
  // An open spline ends on its last knot; a closed one returns to knot 0 implicitly.
  if (!s.Closed()) *out++ = PolyPt{s.GetKnotPoint(n - 1), POLYPT_KNOT, n - 1};
  else if (segs == 0) *out++ = PolyPt{s.GetKnotPoint(0), POLYPT_KNOT, 0};
  assert(out <= first + line.pts.size());
  line.pts.resize(static_cast<size_t>(out - first));
}

}  // namespace

void InterpolateSpline(const Spline3D& s, const InterpSettings& settings, PolyShape& out) {
  InterpolateSpline(s, settings, out.NewLine());
}

void InterpolateSpline(const Spline3D& s, const InterpSettings& settings, PolyLine& line) {
  line.pts.clear();
  line.closed = s.Closed();
  int n = s.KnotCount();
  if (n == 0) return;
  int segs = s.Segments();
  int steps = settings.steps < 0 ? 0 : settings.steps;
  if (!settings.adaptive) {
    FixedSteps(s, steps, settings.optimize, line);
    return;
  }
  for (int seg = 0; seg < segs; ++seg) {
    line.Append(PolyPt{s.GetKnotPoint(seg), POLYPT_KNOT, seg});
    BezierSegment b = s.GetSegment(seg);
    if (settings.optimize && IsStraight(b)) continue;
    if (settings.adaptive) {
      Box3 box;
      for (const Point3& p : {b.p0, b.p1, b.p2, b.p3}) box += p;
      double tol = std::max(1e-6, 0.001 * static_cast<double>(box.Width().Length()));
      Subdivide(b, 0.0, 1.0, tol, 0, seg, line);
      continue;
    }
    for (int i = 1; i <= steps; ++i) line.Append(PolyPt{b.Eval(double(i) / (steps + 1)), POLYPT_INTERP, seg});
  }
  // An open spline ends on its last knot; a closed one returns to knot 0 implicitly.
  if (!s.Closed()) line.Append(PolyPt{s.GetKnotPoint(n - 1), POLYPT_KNOT, n - 1});
  else if (segs == 0) line.Append(PolyPt{s.GetKnotPoint(0), POLYPT_KNOT, 0});
}
