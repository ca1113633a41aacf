// Key copies and morphs: the blend of knots, its weights and the blended vectors.

#include <cmath>

#include "flow/morph_weight.h"
#include "flow_fixture.h"

using namespace flowtest;

namespace {

using Morphs = FlowFixture;

// The copy's spline in its source's space (the frame undone).
Spline3D Local(const FlowFixture& f, int i) {
  Spline3D s = *f.out.GetSpline(i);
  s.Transform(Inverse(f.builder.copies[i].placement));
  return s;
}

std::vector<Point3> Row(int n, float y) {
  std::vector<Point3> pts;
  for (int i = 0; i < n; ++i) pts.emplace_back(static_cast<float>(i), y, 0.0f);
  return pts;
}

TEST_F(Morphs, ALongerEndSplineIsWalkedAndMapsKnotsByRatio) {
  const Spline3D start = Poly(Row(4, 0.0f)), end = Poly(Row(8, 10.0f));
  AddSource({start});
  AddSource({end});
  SetPath({Line({0, 0, 0}, {100, 0, 0})});
  snap.current.spacing = 50.0f;  // one morph
  snap.current.curvature = 0.0f;  // with amplitude 0: w = u, here 1/2
  snap.current.amplitude = 0.0f;
  Build();
  ASSERT_EQ(builder.copies.Count(), 3);
  const Spline3D m = Local(*this, 1);
  ASSERT_EQ(m.KnotCount(), 8);
  const int mapped[8] = {0, 1, 1, 2, 2, 3, 3, 3};  // ceil(j * 0.5), clamped
  for (int j = 0; j < 8; ++j) {
    Point3 e = end.GetKnotPoint(j), s = start.GetKnotPoint(mapped[j]);
    ExpectNear(m.GetKnotPoint(j), e + (s - e) * 0.5f, 1e-4f, "knot");
  }
}

TEST_F(Morphs, TheEndShareOfEachMorphIsWhereItsKnotsStand) {
  // Rows of one knot count, one at y 0 and one at y 10: a morph's last knot stands at y
  // 10 x the end's share, whichever spline is walked and however the weight eases.
  struct Case {
    const char* what;
    float startSpan, endSpan, curvature, amplitude;
  };
  const Case cases[] = {
      {"the longer end is walked", 1, 3, 1, 100},
      {"the longer start is walked", 3, 1, 1, 100},
      {"a non-positive exponent walks the shorter", 1, 3, -2, 100},
      {"a strong ease with some ramp", 3, 1, 4, 30},
  };
  for (const Case& c : cases) {
    ResetValues();
    std::vector<Point3> from = Row(4, 0.0f), to = Row(4, 10.0f);
    for (Point3& p : from) p.x *= c.startSpan;
    for (Point3& p : to) p.x *= c.endSpan;
    const Spline3D start = Poly(from), end = Poly(to);
    AddSource({start});
    AddSource({end});
    SetPath({Line({0, 0, 0}, {100, 0, 0})});
    snap.current.spacing = 20.0f;  // four morphs
    snap.current.curvature = c.curvature;
    snap.current.amplitude = c.amplitude;
    Build();
    ASSERT_EQ(builder.copies.Count(), 6) << c.what;
    const ZR_Morph_profile profile = MorphProfileOf(snap.current);
    for (int k = 0; k < 4; ++k) {
      const float share = MorphEndShare(profile, start, end, k, 4);
      EXPECT_NEAR(Local(*this, 1 + k).GetKnotPoint(3).y, 10.0f * share, 1e-3f) << c.what << ", morph " << k;
    }
  }
}

TEST_F(Morphs, AClosedAndAnOpenSplineBlendOpen) {
  const Spline3D closed = Polygon(4, 10.0f), open = Poly(Row(3, 5.0f));
  AddSource({closed});
  AddSource({open});
  SetPath({Line({0, 0, 0}, {100, 0, 0})});
  snap.current.spacing = 25.0f;
  Build();
  ExpectConsistent();
  ASSERT_EQ(builder.copies.Count(), 5);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_FALSE(out.GetSpline(i)->Closed()) << i;
    EXPECT_EQ(out.GetSpline(i)->KnotCount(), 3) << i;  // the open one is walked
  }
  EXPECT_TRUE(out.GetSpline(0)->Closed());  // the key copies keep their own form
}

TEST_F(Morphs, AMixedPairMapsItsFirstMorphBeforeTheClosedOneIsOpened) {
  // The open start spline is walked. The closed square is opened once, gaining a copy of its
  // knot 0 as knot 4: the first morph pairs knots by the 4 knots it had (ratio 1), the second
  // by the 5 it has then (ratio 5/4: ceil of 0, 1.25, 2.5, 3.75).
  const Spline3D open = Poly(Row(4, 0.0f));
  const Spline3D square = Poly({{10, 10, 0}, {20, 10, 0}, {20, 20, 0}, {10, 20, 0}}, true);
  AddSource({open});
  AddSource({square});
  SetPath({Line({0, 0, 0}, {90, 0, 0})});
  snap.current.spacing = 30.0f;  // two morphs, at w = 1/3 and 2/3
  snap.current.curvature = 0.0f;
  snap.current.amplitude = 0.0f;
  Build();
  ASSERT_EQ(builder.copies.Count(), 4);
  const int mapped[2][4] = {{0, 1, 2, 3}, {0, 2, 3, 0}};
  for (int k = 0; k < 2; ++k) {
    const Spline3D m = Local(*this, 1 + k);
    ASSERT_EQ(m.KnotCount(), 4) << k;
    const float w = static_cast<float>(k + 1) / 3.0f;
    for (int j = 0; j < 4; ++j) {
      const Point3 p = open.GetKnotPoint(j), q = square.GetKnotPoint(mapped[k][j]);
      ExpectNear(m.GetKnotPoint(j), p + (q - p) * w, 1e-4f, "knot");
    }
  }
}

struct WeightCase {
  const char* name;
  float curvature, amplitude;
  float startScale, endScale;  // the longer spline is walked
  int N, k;
  double w;  // expected weight of morph k, from the start shape to the end shape
};

TEST_F(Morphs, WeightsFollowTheEasedProfile) {
  const double pi = 3.14159265358979;
  const WeightCase cases[] = {
      {"defaults: w = sin(u pi/2)", 1.0f, 100.0f, 2.0f, 1.0f, 1, 0, std::sin(0.25 * pi)},
      {"defaults, third of three", 1.0f, 100.0f, 2.0f, 1.0f, 3, 2, std::sin(0.375 * pi)},
      {"linear", 0.0f, 0.0f, 2.0f, 1.0f, 3, 0, 0.25},
      {"exchanged: the end is walked, weights run backwards", 1.0f, 100.0f, 1.0f, 2.0f, 3, 0,
       1.0 - std::sin(0.375 * pi)},
  };
  for (const WeightCase& c : cases) {
    ResetValues();
    const Spline3D a = Polygon(5, 10.0f * c.startScale), b = Polygon(5, 10.0f * c.endScale);
    AddSource({a});
    AddSource({b});
    SetPath({Line({0, 0, 0}, {100, 0, 0})});
    snap.current.spacing = 100.0f / static_cast<float>(c.N + 1);
    snap.current.curvature = c.curvature;
    snap.current.amplitude = c.amplitude;
    Build();
    ASSERT_EQ(builder.copies.Count(), c.N + 2) << c.name;
    const Spline3D m = Local(*this, 1 + c.k);
    for (int j = 0; j < 5; ++j) {
      Point3 pa = a.GetKnotPoint(j), pb = b.GetKnotPoint(j);
      ExpectNear(m.GetKnotPoint(j), pa + (pb - pa) * static_cast<float>(c.w), 1e-4f, c.name);
    }
  }
}

TEST_F(Morphs, HandlesAreBlendedAndSurviveEmission) {
  Spline3D a, b;
  a.AddKnot(SplineKnot({0, 0, 0}, {-1, 0, 0}, {1, 0, 0}));
  a.AddKnot(SplineKnot({10, 0, 0}, {9, 0, 0}, {11, 0, 0}));
  b.AddKnot(SplineKnot({0, 0, 0}, {0, -3, 0}, {0, 3, 0}));
  b.AddKnot(SplineKnot({10, 0, 0}, {10, -3, 0}, {10, 3, 0}));
  AddSource({a});
  AddSource({b});
  SetPath({Line({0, 0, 0}, {100, 0, 0})});
  snap.current.spacing = 50.0f;
  snap.current.curvature = 0.0f;
  snap.current.amplitude = 0.0f;
  Build();
  const Spline3D m = Local(*this, 1);
  ExpectNear(m.GetOutVec(0), Point3(0.5f, 1.5f, 0), 1e-4f, "out");
  ExpectNear(m.GetInVec(1), Point3(9.5f, -1.5f, 0), 1e-4f, "in");
}

TEST_F(Morphs, PositionsFollowTheSectionSpacing) {
  AddSource({Polygon(3, 1.0f)}, 50.0f);  // moved half-way: the section runs from 100 to 200
  AddSource({Polygon(3, 1.0f)});
  SetPath({Line({0, 0, 0}, {200, 0, 0})});
  snap.current.spacing = 25.0f;
  Build();
  ASSERT_EQ(builder.sections.Count(), 1);
  EXPECT_EQ(builder.sections[0].count, 3);
  ASSERT_EQ(builder.copies.Count(), 5);
  const float expected[] = {100, 125, 150, 175, 200};
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(builder.copies[i].position, expected[i]);
}

TEST_F(Morphs, LinearRotationBlendInEvenAndOddSections) {
  AddSource({Polygon(3, 1.0f)}).rotation = Point3(0, 0, 0);
  AddSource({Polygon(3, 1.0f)}).rotation = Point3(40, 80, 0);
  AddSource({Polygon(3, 1.0f)}).rotation = Point3(80, 0, 40);
  SetPath({Line({0, 0, 0}, {200, 0, 0})});
  snap.current.spacing = 25.0f;  // three morphs per section of 100
  snap.current.curvature = 0.0f;
  snap.current.amplitude = 0.0f;
  snap.nodes[1].offsetVector = Point3(4, 0, 0);
  Build();
  ASSERT_EQ(builder.copies.Count(), 9);
  const Point3 rot[] = {{10, 20, 0}, {20, 40, 0}, {30, 60, 0}, {50, 60, 10}, {60, 40, 20}, {70, 20, 30}};
  const int morphAt[] = {1, 2, 3, 5, 6, 7};
  for (int i = 0; i < 6; ++i) ExpectNear(builder.copies[morphAt[i]].rotation, rot[i], 1e-3f, "rotation");
  ExpectNear(builder.copies[2].offsetVector, Point3(2, 0, 0), 1e-5f, "offset");
  ExpectNear(builder.copies[6].offsetVector, Point3(2, 0, 0), 1e-5f, "offset");
}

TEST_F(Morphs, AnEmptyWalkedPartnerGivesEmptyMorphs) {
  Spline3D empty;
  empty.SetClosed(1);  // both closed: the longer (the triangle) is walked, its partner is empty
  AddSource({Polygon(3, 5.0f)});
  AddSource({empty});
  SetPath({Line({0, 0, 0}, {100, 0, 0})});
  snap.current.spacing = 25.0f;
  Build();
  ExpectConsistent();
  ASSERT_EQ(builder.copies.Count(), 5);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(out.GetSpline(i)->KnotCount(), 0) << i;
  EXPECT_EQ(out.GetSpline(4)->KnotCount(), 0);
}

TEST_F(Morphs, ShapesThatMadeNoSplinesGiveNoMorphs) {
  // A source whose snapshot holds no spline at all (possible for an object that reports
  // curves and then makes none) pairs with nothing.
  struct Liar : SplineShape {
    int NumberOfCurves(TimeValue) const override { return 1; }
  };
  AddSource({Polygon(3, 5.0f)});
  AddSource(new Liar());
  SetPath({Line({0, 0, 0}, {100, 0, 0})});
  snap.current.spacing = 25.0f;
  Build();
  ExpectConsistent();
  EXPECT_EQ(builder.copies.Count(), 1);  // only the first key
}

TEST_F(Morphs, MorphCountIsCappedPerSplinePair) {
  AddSource({Poly({{0, 0, 0}, {1, 0, 0}})});
  AddSource({Poly({{0, 1, 0}, {1, 1, 0}})});
  SetPath({Line({0, 0, 0}, {1e6f, 0, 0})});
  snap.current.spacing = 0.002f;  // 5e8 intervals asked for
  Build();
  ExpectConsistent();
  EXPECT_EQ(builder.copies.Count(), 100000 + 2);
}

}  // namespace
