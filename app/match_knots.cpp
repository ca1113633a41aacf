#include "app/match_knots.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

#include "host/geometry/arc_length.h"
#include "host/geometry/bezier_shape.h"
#include "host/geometry/spline3d.h"

namespace {

Point3 Mid(const Point3& a, const Point3& b) { return (a + b) * 0.5f; }

// The spline as it is drawn, with every knot a Bezier corner whose handles are those its
// segments are drawn with (auto knots' computed handles, a line's handles on its chord).
void MakeExplicit(Spline3D& s) {
  s.ComputeBezPoints();
  const int n = s.KnotCount(), segs = s.Segments();
  std::vector<SplineKnot> knots;
  knots.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const SplineKnot& k = s.KnotRef(i);
    Point3 in = k.InVec(), out = k.OutVec();
    if (i < segs) out = s.GetSegment(i).p1;
    const int before = s.Closed() ? (i + n - 1) % n : i - 1;
    if (before >= 0 && before < segs) in = s.GetSegment(before).p2;
    knots.emplace_back(KTYPE_BEZIER_CORNER, LTYPE_CURVE, k.Knot(), in, out);
  }
  for (int i = 0; i < n; ++i) s.SetKnot(i, knots[static_cast<size_t>(i)]);
}

// Whether the segment is drawn as a straight line: its handles on the chord, between its
// ends (or on them).
bool Straight(const BezierSegment& b) {
  const Point3 d = b.p3 - b.p0;
  const float len2 = DotProd(d, d);
  if (!(len2 > 0.0f)) return b.p1 == b.p0 && b.p2 == b.p0;
  for (const Point3* h : {&b.p1, &b.p2}) {
    const Point3 e = *h - b.p0;
    const float along = DotProd(e, d) / len2;
    if (along < 0.0f || along > 1.0f || (e - d * along).LengthSquared() > 1e-10f * len2) return false;
  }
  return true;
}

// Splits the longest segment until the spline has `count` knots. A straight segment is cut
// at the middle of its chord into two straight ones whose knots are corners (their handles
// on their points): the same line, with no handle to bend an in-between.
void Split(Spline3D& s, std::vector<double>& lengths, int seg) {
  const BezierSegment b = s.GetSegment(seg);
  const int next = seg + 1 < s.KnotCount() ? seg + 1 : 0;
  if (Straight(b)) {
    const Point3 m = Mid(b.p0, b.p3);
    s.SetOutVec(seg, b.p0);
    s.SetInVec(next, b.p3);
    s.AddKnot(SplineKnot(KTYPE_BEZIER_CORNER, LTYPE_CURVE, m, m, m), seg + 1);
    lengths[static_cast<size_t>(seg)] = (m - b.p0).Length();
    lengths.insert(lengths.begin() + seg + 1, (b.p3 - m).Length());
    return;
  }
  const Point3 p01 = Mid(b.p0, b.p1), p12 = Mid(b.p1, b.p2), p23 = Mid(b.p2, b.p3);
  const Point3 p012 = Mid(p01, p12), p123 = Mid(p12, p23), m = Mid(p012, p123);
  s.SetOutVec(seg, p01);
  s.SetInVec(next, p23);
  s.AddKnot(SplineKnot(KTYPE_BEZIER_CORNER, LTYPE_CURVE, m, p012, p123), seg + 1);
  const BezierSegment first{b.p0, p01, p012, m}, second{m, p123, p23, b.p3};
  lengths[static_cast<size_t>(seg)] = ArcLengthTable(first).Length();
  lengths.insert(lengths.begin() + seg + 1, ArcLengthTable(second).Length());
}

// Splits the longest segment until the spline has `count` knots.
void Refine(Spline3D& s, int count) {
  if (s.KnotCount() >= count || s.Segments() == 0) return;
  MakeExplicit(s);
  std::vector<double> lengths;
  for (int i = 0; i < s.Segments(); ++i) lengths.push_back(ArcLengthTable(s.GetSegment(i)).Length());
  while (s.KnotCount() < count)
    Split(s, lengths, static_cast<int>(std::max_element(lengths.begin(), lengths.end()) - lengths.begin()));
}

Point3 Centroid(const Spline3D& s) {
  Point3 c;
  for (int i = 0; i < s.KnotCount(); ++i) c += s.KnotRef(i).Knot();
  return s.KnotCount() > 0 ? c / static_cast<float>(s.KnotCount()) : c;
}

// Turns closed spline q, of as many knots as closed spline p, to the start knot and
// direction that pair its knots best with p's.
void Align(const Spline3D& p, Spline3D& q) {
  const int n = q.KnotCount();
  if (n < 2 || p.KnotCount() != n) return;
  const Point3 cp = Centroid(p), cq = Centroid(q);
  double best = std::numeric_limits<double>::max();
  int bestStart = 0;
  bool bestReversed = false;
  for (bool reversed : {false, true}) {
    for (int start = 0; start < n; ++start) {
      double cost = 0.0;
      for (int j = 0; j < n && cost < best; ++j) {
        // Knot j after the turn: reversing keeps knot 0 and runs the others backwards
        // (Spline3D::Reverse), then the knots start at `start`.
        const int k = reversed ? (n - ((start + j) % n)) % n : (start + j) % n;
        const Point3 d = (q.KnotRef(k).Knot() - cq) - (p.KnotRef(j).Knot() - cp);
        cost += static_cast<double>(d.x) * d.x + static_cast<double>(d.y) * d.y + static_cast<double>(d.z) * d.z;
      }
      if (cost < best) {
        best = cost;
        bestStart = start;
        bestReversed = reversed;
      }
    }
  }
  if (bestReversed) q.Reverse(true);
  if (bestStart == 0) return;
  std::vector<SplineKnot> knots;
  for (int j = 0; j < n; ++j) knots.push_back(q.KnotRef((bestStart + j) % n));
  for (int j = 0; j < n; ++j) q.SetKnot(j, knots[static_cast<size_t>(j)]);
}

}  // namespace

void MatchKnots(const std::vector<BezierShape*>& shapes) {
  int splines = 0;
  for (const BezierShape* s : shapes)
    if (s != nullptr) splines = std::max(splines, s->SplineCount());
  for (int p = 0; p < splines; ++p) {
    int count = 0;
    for (const BezierShape* s : shapes)
      if (s != nullptr && p < s->SplineCount()) count = std::max(count, s->GetSpline(p)->KnotCount());
    if (count > kMostMatchedKnots) continue;
    const Spline3D* before = nullptr;
    for (BezierShape* s : shapes) {
      if (s == nullptr || p >= s->SplineCount()) continue;
      Spline3D& spline = *s->GetSpline(p);
      Refine(spline, count);
      if (before != nullptr && before->Closed() && spline.Closed()) Align(*before, spline);
      before = &spline;
    }
  }
  for (BezierShape* s : shapes) {
    if (s == nullptr) continue;
    s->UpdateSels();
    s->InvalidateGeomCache();
  }
}
