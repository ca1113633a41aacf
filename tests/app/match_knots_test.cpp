// Sources prepared for clean in-betweens: the shapes drawn stay, the knot counts match, and
// closed splines start and run as the source before them.

#include "app/match_knots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "host/geometry/bezier_shape.h"

namespace {

SplineKnot Corner(float x, float y) { return SplineKnot(KTYPE_CORNER, LTYPE_CURVE, {x, y, 0}, {x, y, 0}, {x, y, 0}); }

// A shape of one spline through `points` (corner knots), closed or open.
std::unique_ptr<BezierShape> Polygon(const std::vector<Point3>& points, bool closed) {
  auto shape = std::make_unique<BezierShape>();
  Spline3D* s = shape->NewSpline();
  for (const Point3& p : points) s->AddKnot(Corner(p.x, p.y));
  s->SetClosed(closed ? 1 : 0);
  shape->UpdateSels();
  return shape;
}

// A circle of `n` Bezier knots, counter-clockwise or clockwise, starting at angle `start`.
std::unique_ptr<BezierShape> Circle(int n, float r, bool clockwise, float start = 0.0f, int autoKnot = -1) {
  auto shape = std::make_unique<BezierShape>();
  Spline3D* s = shape->NewSpline();
  const float k = 4.0f / 3.0f * std::tan(3.14159265f / (2.0f * n)) * r;
  for (int i = 0; i < n; ++i) {
    const float a = start + (clockwise ? -1.0f : 1.0f) * 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
    const Point3 p(r * std::cos(a), r * std::sin(a), 0), t(-std::sin(a) * (clockwise ? -k : k), std::cos(a) * (clockwise ? -k : k), 0);
    s->AddKnot(SplineKnot(i == autoKnot ? KTYPE_AUTO : KTYPE_BEZIER, LTYPE_CURVE, p, p - t, p + t));
  }
  s->SetClosed(1);
  s->ComputeBezPoints();
  shape->UpdateSels();
  return shape;
}

// Points of every segment at many parameters.
std::vector<Point3> Drawn(const Spline3D& s) {
  std::vector<Point3> out;
  for (int i = 0; i < s.Segments(); ++i)
    for (int k = 0; k <= 64; ++k) out.push_back(s.GetSegment(i).Eval(k / 64.0));
  return out;
}

float ToSegment(const Point3& p, const Point3& a, const Point3& b) {
  const Point3 d = b - a;
  const float len2 = DotProd(d, d);
  const float t = len2 > 0.0f ? std::clamp(DotProd(p - a, d) / len2, 0.0f, 1.0f) : 0.0f;
  return (p - (a + d * t)).Length();
}

// The largest distance from a point of one drawing to the polyline of the other, both ways.
float Apart(const std::vector<Point3>& a, const std::vector<Point3>& b) {
  float worst = 0.0f;
  for (const auto* from : {&a, &b}) {
    const auto& to = from == &a ? b : a;
    for (const Point3& p : *from) {
      float best = 1e30f;
      for (size_t i = 0; i + 1 < to.size(); ++i) best = std::min(best, ToSegment(p, to[i], to[i + 1]));
      worst = std::max(worst, best);
    }
  }
  return worst;
}

float SignedArea(const Spline3D& s) {
  double area = 0.0;
  for (int i = 0; i < s.KnotCount(); ++i) {
    const Point3 a = s.KnotRef(i).Knot(), b = s.KnotRef((i + 1) % s.KnotCount()).Knot();
    area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  return static_cast<float>(area / 2.0);
}

TEST(MatchKnots, TheShapesStayAndTheirKnotCountsMatch) {
  const struct {
    const char* name;
    std::vector<std::shared_ptr<BezierShape>> shapes;
  } cases[] = {
      {"square into an 8-knot circle", {Polygon({{-20, -20, 0}, {20, -20, 0}, {20, 20, 0}, {-20, 20, 0}}, true), Circle(8, 16, false)}},
      {"circle with an auto knot into a triangle", {Circle(5, 10, false, 0.3f, 2), Polygon({{0, 0, 0}, {30, 0, 0}, {0, 30, 0}}, true)}},
      {"open line of 2 knots into an open zigzag of 7",
       {Polygon({{0, 0, 0}, {50, 0, 0}}, false), Polygon({{0, 0, 0}, {5, 5, 0}, {10, 0, 0}, {15, 5, 0}, {20, 0, 0}, {25, 5, 0}, {30, 0, 0}}, false)}},
      {"three sources", {Polygon({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, true), Circle(12, 7, true), Polygon({{0, 0, 0}, {9, 0, 0}, {9, 9, 0}, {0, 9, 0}}, true)}},
  };
  for (const auto& c : cases) {
    std::vector<std::vector<Point3>> before;
    std::vector<BezierShape*> shapes;
    size_t most = 0;
    for (const auto& s : c.shapes) {
      before.push_back(Drawn(*s->GetSpline(0)));
      shapes.push_back(s.get());
      most = std::max(most, static_cast<size_t>(s->GetSpline(0)->KnotCount()));
    }
    MatchKnots(shapes);
    for (size_t i = 0; i < shapes.size(); ++i) {
      const Spline3D& s = *shapes[i]->GetSpline(0);
      EXPECT_EQ(static_cast<size_t>(s.KnotCount()), most) << c.name << ", source " << i;
      EXPECT_LT(Apart(before[i], Drawn(s)), 0.01f) << c.name << ", source " << i;
    }
  }
}

// A polygon stays a polygon: its new knots cut its edges at their middles, with every handle
// on its knot, so no in-between bends where the polygon is straight.
TEST(MatchKnots, StraightEdgesAreCutIntoStraightEdges) {
  auto square = Polygon({{-20, -20, 0}, {20, -20, 0}, {20, 20, 0}, {-20, 20, 0}}, true);
  auto circle = Circle(8, 16, false);
  MatchKnots({square.get(), circle.get()});
  const Spline3D& s = *square->GetSpline(0);
  ASSERT_EQ(s.KnotCount(), 8);
  for (int i = 0; i < 8; ++i) {
    const SplineKnot& k = s.KnotRef(i);
    EXPECT_TRUE(k.InVec() == k.Knot() && k.OutVec() == k.Knot()) << "knot " << i;
    // Corners and edge middles alternate: every coordinate is 0 or 20 away from the centre.
    EXPECT_TRUE(std::fabs(k.Knot().x) == 0.0f || std::fabs(k.Knot().x) == 20.0f) << i;
  }
}

TEST(MatchKnots, ClosedSplinesTakeTheStartAndDirectionOfTheSourceBefore) {
  // A counter-clockwise circle, then a clockwise one starting a quarter turn on.
  auto a = Circle(8, 10, false), b = Circle(8, 20, true, 1.5707963f);
  const std::vector<Point3> drawn = Drawn(*b->GetSpline(0));
  MatchKnots({a.get(), b.get()});
  const Spline3D &p = *a->GetSpline(0), &q = *b->GetSpline(0);
  EXPECT_GT(SignedArea(p) * SignedArea(q), 0.0f) << "the second runs the same way as the first";
  // Knot j of the second lies in the direction of knot j of the first.
  for (int j = 0; j < 8; ++j) {
    const Point3 u = p.KnotRef(j).Knot().Normalize(), v = q.KnotRef(j).Knot().Normalize();
    EXPECT_GT(DotProd(u, v), 0.99f) << "knot " << j;
  }
  EXPECT_LT(Apart(drawn, Drawn(q)), 0.01f);

  // Already matching: left as it was.
  auto c = Circle(6, 10, false), d = Circle(6, 12, false);
  const Spline3D untouched = *d->GetSpline(0);
  MatchKnots({c.get(), d.get()});
  EXPECT_TRUE(*d->GetSpline(0) == untouched);
}

}  // namespace
