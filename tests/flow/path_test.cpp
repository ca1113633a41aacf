// The path stage, tangents and locating copies on a path spline.

#include <algorithm>
#include <random>

#include "flow_fixture.h"

using namespace flowtest;

namespace {

using Path = FlowFixture;

const Spline3D kDot = Poly({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, true);

TEST_F(Path, DefaultPathRunsThroughTheValidSources) {
  AddSource({kDot});
  AddSource({kDot}).source.relativePosition = Point3(100, 0, 0);
  ASSERT_TRUE((builder.Build(0, out, &snap, keys, selected), builder.flowPath != nullptr));
  EXPECT_TRUE(builder.ownsPath);
  ASSERT_EQ(builder.flowPath->SplineCount(), 1);
  const Spline3D& s = *builder.flowPath->GetSpline(0);
  EXPECT_FALSE(s.Closed());
  ASSERT_EQ(s.Segments(), 1);
  EXPECT_NEAR(s.SplineLength(), 100.0f, 1e-3f);

  ZR_Spline r;
  r.pathSpline = 0;
  for (float pos : {0.0f, 100.0f}) {
    r.position = pos;
    ASSERT_TRUE(builder.Locate(r));
    ExpectNear(r.point, Point3(pos, 0, 0), 1e-3f);
  }
}

TEST_F(Path, DisabledButValidSourcesStillShapeTheDefaultPath) {
  AddSource({kDot});
  AddSource({kDot}).source.relativePosition = Point3(50, 50, 0);
  AddSource({kDot}).source.relativePosition = Point3(100, 0, 0);
  snap.nodes[1].disabled = 1;
  Build();
  ASSERT_NE(builder.flowPath, nullptr);
  EXPECT_EQ(builder.flowPath->GetSpline(0)->KnotCount(), 3);
  EXPECT_EQ(snap.nodes[1].source.valid, 0);  // cleared by the shape stage, afterwards
}

TEST_F(Path, APathNodeIsBorrowedEvenWithoutSources) {
  SetPath({Line({0, 0, 0}, {10, 0, 0})});
  Build();
  EXPECT_EQ(builder.flowPath, &static_cast<SplineShape*>(snap.current.path.shape)->shape);
  EXPECT_FALSE(builder.ownsPath);
  EXPECT_EQ(builder.copies.Count(), 0);
}

TEST_F(Path, APathNodeWithoutSplinesGivesNoCopies) {
  AddSource({kDot});
  AddSource({kDot});
  snap.current.path.shape = new SplineShape();
  snap.current.path.owned = 1;
  Build();
  EXPECT_NE(builder.flowPath, nullptr);
  EXPECT_EQ(builder.sections.Count(), 0);
  EXPECT_EQ(out.SplineCount(), 0);
}

TEST(Tangent, ClosedSplinesLookAcrossTheSeamOpenOnesExtrapolate) {
  // A square: at the start of segment 0 the tangent of a closed square turns the corner,
  // the open one runs straight along the first side.
  std::vector<Point3> sq = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
  Spline3D closed = Poly(sq, true), open = Poly(sq, false);
  Point3 tc = EstimateTangent(closed, 0, 0.0f);
  Point3 to = EstimateTangent(open, 0, 0.0f);
  // From 1 percent before the seam on the last side (coming down -y) to 1 percent along the first.
  ExpectNear(tc, Point3(0.1f, -0.1f, 0.0f), 1e-4f);
  ExpectNear(to, Point3(0.1f, 0.0f, 0.0f), 1e-4f);  // P(0.01) - P(0), extrapolated on a line
  // At the end of an open spline the tangent is extrapolated too, along the last side.
  Point3 te = EstimateTangent(open, 2, 1.0f);
  ExpectNear(te, Point3(-0.1f, 0.0f, 0.0f), 1e-4f);
  // Inside a segment it is the plain difference over 2 percent.
  ExpectNear(EstimateTangent(open, 1, 0.5f), Point3(0.0f, 0.2f, 0.0f), 1e-4f);
}

struct LocateCase {
  const char* name;
  std::vector<Point3> knots;
  float position;
  int segment;
  float segmentPosition;
  Point3 point;
};

TEST_F(Path, LocateTable) {
  const LocateCase cases[] = {
      {"start", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, 0.0f, 0, 0.0f, {0, 0, 0}},
      {"inside", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, 15.0f, 1, 5.0f, {10, 5, 0}},
      {"exact end of segment 0 stays in it", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, 10.0f, 0, 10.0f, {10, 0, 0}},
      {"the spline's length: last segment, t = 1", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, 20.0f, 1, 10.0f, {10, 10, 0}},
      {"beyond the end", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, 20.5f, 1, 10.0f, {10, 10, 0}},
      {"leading zero-length segment: start of the next", {{0, 0, 0}, {0, 0, 0}, {10, 0, 0}}, 0.0f, 1, 0.0f, {0, 0, 0}},
      {"trailing zero-length segment: end of the previous", {{0, 0, 0}, {10, 0, 0}, {10, 0, 0}}, 11.0f, 0, 10.0f, {10, 0, 0}},
  };
  for (const LocateCase& c : cases) {
    SetPath({Poly(c.knots)});
    builder.Build(0, out, &snap, keys, selected);
    ZR_Spline r;
    r.pathSpline = 0;
    r.position = c.position;
    ASSERT_TRUE(builder.Locate(r)) << c.name;
    EXPECT_EQ(r.segment, c.segment) << c.name;
    EXPECT_FLOAT_EQ(r.segmentPosition, c.segmentPosition) << c.name;
    ExpectNear(r.point, c.point, 1e-4f, c.name);
    EXPECT_GT(r.tangent.Length(), 0.0f) << c.name;
  }
}

TEST_F(Path, SplinesWithoutLengthPlaceNothing) {
  for (const Spline3D& s : {Poly({{5, 5, 5}}), Poly({{5, 5, 5}, {5, 5, 5}}), Poly({{1, 1, 1}}, true)}) {
    SetPath({s});
    AddSource({kDot});
    AddSource({kDot});
    snap.current.spacing = 1.0f;
    Build();
    EXPECT_EQ(builder.copies.Count(), 0);
    EXPECT_EQ(out.SplineCount(), 0);
    ZR_Spline r;
    r.pathSpline = 0;
    EXPECT_FALSE(builder.Locate(r));
  }
}

// Locating must give, bit for bit, what walking the segments from 0 with a running float
// sum gives, whatever order the positions come in.
TEST_F(Path, LocateMatchesTheRunningSumWalk) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> coord(-50.0f, 50.0f);
  std::vector<Point3> pts;
  for (int i = 0; i < 300; ++i) pts.emplace_back(coord(rng), coord(rng), coord(rng));
  pts[100] = pts[101];  // a zero-length segment in the middle
  Spline3D path;
  for (const Point3& p : pts) path.AddKnot(SplineKnot(p, p + Point3(3, 1, 0), p - Point3(3, 1, 0)));
  path.SetOutVec(100, pts[100]);
  path.SetInVec(101, pts[101]);
  SetPath({path});
  Build();
  const Spline3D& s = *builder.flowPath->GetSpline(0);

  std::vector<float> positions;
  std::uniform_real_distribution<float> along(0.0f, s.SplineLength() * 1.01f);
  for (int i = 0; i < 2000; ++i) positions.push_back(along(rng));
  std::vector<float> sorted = positions;
  std::sort(sorted.begin(), sorted.end());
  // Exact running sums too: the boundaries between segments.
  float sum = 0.0f;
  for (int k = 0; k < s.Segments(); ++k) sorted.push_back(sum += s.SegmentLength(k));

  const PathLocator shared(s);  // as the worker threads use it: each range from its own cursor
  for (const auto* list : {&sorted, &positions}) {
    for (float pos : *list) {
      int seg = -1;
      float before = 0.0f, running = 0.0f;
      for (int k = 0; k < s.Segments(); ++k) {
        before = running;
        running += s.SegmentLength(k);
        if (running >= pos) { seg = k; break; }
      }
      for (int cursor : {0, s.Segments() / 2, s.Segments() - 1}) ASSERT_EQ(shared.FirstReaching(pos, cursor), seg) << pos;
      float segPos = seg < 0 ? s.SegmentLength(s.Segments() - 1) : pos - before;
      if (seg < 0) seg = s.Segments() - 1;
      ZR_Spline r;
      r.pathSpline = 0;
      r.position = pos;
      ASSERT_TRUE(builder.Locate(r));
      if (s.SegmentLength(seg) == 0.0f) continue;  // moved to a neighbour, checked above
      ASSERT_EQ(r.segment, seg) << pos;
      ASSERT_EQ(r.segmentPosition, segPos) << pos;
      ASSERT_EQ(r.point, s.InterpBezier3D(seg, segPos / s.SegmentLength(seg), PARAM_NORMALIZED));
    }
  }
}

}  // namespace
