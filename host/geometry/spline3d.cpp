#include "host/geometry/spline3d.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "host/base/tab.h"
#include "host/geometry/knot_lanes.h"

Spline3D::Spline3D(Spline3D&& o) noexcept
    : itype_(o.itype_), dtype_(o.dtype_), ptype_(o.ptype_), closed_(o.closed_), knots_(std::move(o.knots_)),
      lengths_(std::move(o.lengths_)), boxValid_(o.boxValid_), box_(o.box_) {
  o.knots_.clear();
  o.Touch();
}

Spline3D& Spline3D::operator=(Spline3D&& o) noexcept {
  if (this != &o) {
    itype_ = o.itype_;
    dtype_ = o.dtype_;
    ptype_ = o.ptype_;
    closed_ = o.closed_;
    knots_ = std::move(o.knots_);
    lengths_ = std::move(o.lengths_);
    boxValid_ = o.boxValid_;
    box_ = o.box_;
    o.knots_.clear();
    o.Touch();
  }
  return *this;
}

void Spline3D::Reset(int itype, int dtype, int ptype) {
  KnotStore storage = std::move(knots_);
  storage.clear();
  *this = Spline3D(itype, dtype, ptype);
  knots_ = std::move(storage);
}

void Spline3D::ThrowIndexError() { throw TabIndexError(); }

void Spline3D::SetClosed(int flag) {
  closed_ = flag != 0;
  Touch();
}

int Spline3D::AddKnot(const SplineKnot& k, int where) {
  Touch();
  if (where < 0 || where >= KnotCount()) {
    if (where > KnotCount()) throw TabIndexError();
    knots_.push_back(k);
    return KnotCount() - 1;
  }
  knots_.insert(knots_.begin() + where, k);
  return where;
}

void Spline3D::DeleteKnot(int i) {
  knots_.erase(knots_.begin() + static_cast<std::ptrdiff_t>(Checked(i)));
  Touch();
}

void Spline3D::NewSpline() {
  knots_.clear();
  Touch();
}

void Spline3D::SetKnot(int i, const SplineKnot& k) { knots_[Checked(i)] = k; Touch(); }
void Spline3D::SetKnotPoint(int i, const Point3& p) { knots_[Checked(i)].SetKnot(p); Touch(); }
void Spline3D::SetInVec(int i, const Point3& p) { knots_[Checked(i)].SetInVec(p); Touch(); }
void Spline3D::SetOutVec(int i, const Point3& p) { knots_[Checked(i)].SetOutVec(p); Touch(); }
void Spline3D::SetKnotType(int i, int t) { knots_[Checked(i)].SetKtype(t); Touch(); }
void Spline3D::SetLineType(int i, int t) { knots_[Checked(i)].SetLtype(t); Touch(); }

Point3 Spline3D::GetVert(int i) const {
  if (i < 0 || i >= Verts()) throw TabIndexError();
  const SplineKnot& k = knots_[static_cast<size_t>(i / 3)];
  switch (i % 3) {
    case 0: return k.InVec();
    case 1: return k.Knot();
    default: return k.OutVec();
  }
}

void Spline3D::BuildCache() const {
  const int n = Segments();
  auto lengths = std::make_shared<ArcLengths>();
  lengths->tables.reserve(static_cast<size_t>(n));
  for (int s = 0; s < n; ++s) {
    lengths->tables.emplace_back(GetSegment(s));
    lengths->total += lengths->tables.back().Length();
  }
  lengths_ = std::move(lengths);
}

bool Spline3D::AdoptLengthsOf(const Spline3D& earlier) {
  // Bits, not values: -0 and 0 are equal values, and NaN is unequal to itself.
  static_assert(sizeof(SplineKnot) == 2 * sizeof(int16_t) + 3 * sizeof(Point3), "knots hold no padding");
  if (earlier.lengths_ == nullptr || earlier.closed_ != closed_ || earlier.knots_.size() != knots_.size()) return false;
  if (!knots_.empty() && std::memcmp(knots_.data(), earlier.knots_.data(), knots_.size() * sizeof(SplineKnot)) != 0)
    return false;
  lengths_ = earlier.lengths_;
  return true;
}

float Spline3D::SegmentLength(int seg) const {
  if (seg < 0 || seg >= Segments()) throw TabIndexError();
  return static_cast<float>(Lengths().tables[static_cast<size_t>(seg)].Length());
}

float Spline3D::SplineLength() const { return static_cast<float>(Lengths().total); }

Point3 Spline3D::InterpBezier3D(int seg, float t, int ptype) const {
  BezierSegment s = GetSegment(seg);
  double u = t;
  if (ptype == PARAM_NORMALIZED) u = Lengths().tables[static_cast<size_t>(seg)].ParamAtFraction(t);
  return s.Eval(u);
}

Point3 Spline3D::TangentBezier3D(int seg, float t) const { return GetSegment(seg).Derivative(t); }

bool Spline3D::ComputeBezPoints() {
  Touch();
  int n = KnotCount();
  bool anyAuto = false;
  for (int i = 0; i < n; ++i) {
    SplineKnot& k = knots_[static_cast<size_t>(i)];
    if (k.Ktype() != KTYPE_AUTO) continue;
    anyAuto = true;
    const Point3 p = k.Knot();
    bool hasPrev = closed_ || i > 0, hasNext = closed_ || i < n - 1;
    if (n == 1 || (!hasPrev && !hasNext)) {
      k.SetInVec(p);
      k.SetOutVec(p);
      continue;
    }
    Point3 prev = knots_[static_cast<size_t>((i + n - 1) % n)].Knot();
    Point3 next = knots_[static_cast<size_t>((i + 1) % n)].Knot();
    if (hasPrev && hasNext) {
      // Smooth: the handles lie along the chord of the neighbours, a third of the way to each.
      Point3 dir = (next - prev).Normalize();
      k.SetInVec(p - dir * ((p - prev).Length() / 3.0f));
      k.SetOutVec(p + dir * ((next - p).Length() / 3.0f));
    } else if (hasNext) {  // first knot of an open spline
      Point3 d = (next - p) * (1.0f / 3.0f);
      k.SetOutVec(p + d);
      k.SetInVec(p - d);
    } else {  // last knot of an open spline
      Point3 d = (p - prev) * (1.0f / 3.0f);
      k.SetInVec(p - d);
      k.SetOutVec(p + d);
    }
  }
  return anyAuto;
}

namespace {

// Every point and handle through the steps, a knot at a time in lanes; returns whether all came
// out finite.
bool TransformKnots(std::span<SplineKnot> knots, const TransformLanes& steps) {
  Int4 notFinite = {};
  for (SplineKnot& k : knots) {
    KnotLanes l = LoadLanes(k);
    steps.Apply(l);
    StoreLanes(l, k);
    notFinite |= NotFiniteLanes(l);
  }
  return (notFinite[0] | notFinite[1] | notFinite[2]) == 0;
}

}  // namespace

bool Spline3D::Transform(const Matrix3& m) {
  const TransformLanes step(m);
  Touch();
  return TransformKnots(knots_, step);
}

bool Spline3D::Transform(const Matrix3* const* ms, int count) { return Transform(TransformLanes(ms, count)); }

bool Spline3D::Transform(const TransformLanes& steps) {
  Touch();
  return TransformKnots(knots_, steps);
}

void Spline3D::Reverse(bool keepFirst) {
  int n = KnotCount();
  if (n < 2) {
    for (SplineKnot& k : knots_) {
      Point3 in = k.InVec();
      k.SetInVec(k.OutVec());
      k.SetOutVec(in);
    }
    Touch();
    return;
  }
  // The segment that started at old knot i now ends there, so each knot takes the line type
  // of the knot before it (in the old order) before the order is turned round.
  const KnotStore old = knots_;
  KnotStore out(old.size());  // every knot set below
  for (int j = 0; j < n; ++j) {
    int from = (closed_ && keepFirst) ? (n - j) % n : n - 1 - j;
    SplineKnot k = old[static_cast<size_t>(from)];
    k.SetInVec(old[static_cast<size_t>(from)].OutVec());
    k.SetOutVec(old[static_cast<size_t>(from)].InVec());
    // New segment j runs from old knot `from` to old knot `from - 1`: old segment from-1.
    int before = (from + n - 1) % n;
    k.SetLtype(old[static_cast<size_t>(before)].Ltype());
    out[static_cast<size_t>(j)] = k;
  }
  knots_ = std::move(out);
  Touch();
}

namespace {

// Grows `box` by the extrema of one cubic (control points already transformed).
void AddSegmentExtrema(const BezierSegment& s, Box3& box) {
  box += s.p0;
  box += s.p3;
  for (int k = 0; k < 3; ++k) {
    // Roots of the derivative a u^2 + b u + c on (0, 1).
    double p0 = s.p0[k], p1 = s.p1[k], p2 = s.p2[k], p3 = s.p3[k];
    // The curve lies within the hull of its control points: with both handles between the
    // ends, the ends are its extremes along this axis.
    const double lo = std::min(p0, p3), hi = std::max(p0, p3);
    if (p1 >= lo && p1 <= hi && p2 >= lo && p2 <= hi) continue;
    double a = 3.0 * (-p0 + 3.0 * p1 - 3.0 * p2 + p3);
    double b = 6.0 * (p0 - 2.0 * p1 + p2);
    double c = 3.0 * (p1 - p0);
    double roots[2];
    int count = 0;
    if (std::fabs(a) < 1e-12 * (std::fabs(b) + std::fabs(c) + 1e-30)) {
      if (b != 0.0) roots[count++] = -c / b;
    } else {
      double disc = b * b - 4.0 * a * c;
      if (disc >= 0.0) {
        double r = std::sqrt(disc);
        roots[count++] = (-b + r) / (2.0 * a);
        roots[count++] = (-b - r) / (2.0 * a);
      }
    }
    for (int i = 0; i < count; ++i)
      if (roots[i] > 0.0 && roots[i] < 1.0) box += s.Eval(roots[i]);
  }
}

}  // namespace

void Spline3D::GetBBox(TimeValue, const Matrix3& tm, Box3& box) const {
  // Shapes are measured over and over in their own frame: that box is kept.
  if (!tm.IsIdentity()) return CurveBBox(tm, box);
  if (!boxValid_) {
    CurveBBox(tm, box_);
    boxValid_ = true;
  }
  box = box_;
}

void Spline3D::CurveBBox(const Matrix3& tm, Box3& box) const {
  box.Init();
  int segs = Segments();
  if (segs == 0) {
    for (const SplineKnot& k : knots_) box += tm.PointTransform(k.Knot());
    return;
  }
  // The identity's transform of a finite point is the point with -0 made +0: the sum.
  const bool identity = tm.IsIdentity();
  const auto place = [&](const Point3& p) { return identity ? p + Point3() : tm.PointTransform(p); };
  Box3 grown;  // in registers, not through the caller's reference
  for (int s = 0; s < segs; ++s) {
    const BezierSegment seg = GetSegment(s);
    AddSegmentExtrema(BezierSegment{place(seg.p0), place(seg.p1), place(seg.p2), place(seg.p3)}, grown);
  }
  box = grown;
}
