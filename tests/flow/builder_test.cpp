// The pipeline as a whole: what is made, in which order, and where it is emitted.

#include "flow_fixture.h"

using namespace flowtest;

namespace {

// The two sources differ in knot count, three against four, so a copy of one cannot compare equal
// to a copy of the other.
const Spline3D kTriangle = Poly({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, true);
const Spline3D kSquare = Poly({{-5, -5, 0}, {5, -5, 0}, {5, 5, 0}, {-5, 5, 0}}, true);

using Builder = FlowFixture;

TEST_F(Builder, NoPathAndFewerThanTwoValidSourcesMakesNothing) {
  // The snapshot is not reset between passes: the first runs with no source, the second adds one.
  // No path is set in either, so a single source has nothing to run along.
  for (int sources : {0, 1}) {
    if (sources == 1) AddSource({kTriangle});
    Build();
    EXPECT_EQ(builder.flowPath, nullptr);
    EXPECT_EQ(builder.copies.Count(), 0);
    EXPECT_EQ(out.SplineCount(), 0);
    EXPECT_EQ(keys.SplineCount(), 0);
    EXPECT_EQ(selected.SplineCount(), 0);
  }
}

// A lone source serves as both ends of a section. The length of 100 at spacing 25 is four
// intervals, so three morphs stand between the two keys, and blending a spline with itself gives
// that spline back.
TEST_F(Builder, OneSourceMakesKeysAtBothEndsAndMorphsEqualToIt) {
  AddSource({kTriangle});
  SetPath({Line({0, 0, 0}, {100, 0, 0})});
  snap.current.spacing = 25.0f;
  Build();
  ExpectConsistent();
  ASSERT_EQ(Orders(), (std::vector<int>{-2, 0, 1, 2, -1}));
  const float positions[] = {0, 25, 50, 75, 100};
  for (int i = 0; i < 5; ++i) {
    const ZR_Spline& r = builder.copies[i];
    EXPECT_FLOAT_EQ(r.position, positions[i]);
    // Undo the frame: every copy is the source spline itself.
    Spline3D local = *out.GetSpline(i);
    // The transform works in place, so it is applied to a duplicate and the output stays as built.
    local.Transform(Inverse(r.placement));
    ASSERT_EQ(local.KnotCount(), 3);
    for (int k = 0; k < 3; ++k) ExpectNear(local.GetKnotPoint(k), kTriangle.GetKnotPoint(k), 1e-4f);
    EXPECT_TRUE(local.Closed());
  }
}

// A lone source is used twice, but two sources of which one is invalid are not treated as a lone
// one: the valid shape is recorded and no section follows from it.
TEST_F(Builder, TwoSourcesOfWhichOneHasNoShapeMakeNothing) {
  AddSource({kTriangle});
  AddSource(static_cast<SplineShape*>(nullptr));
  SetPath({Line({0, 0, 0}, {100, 0, 0})});
  snap.current.spacing = 10.0f;
  Build();
  EXPECT_EQ(builder.shapes.Count(), 1);
  EXPECT_EQ(builder.sections.Count(), 0);
  EXPECT_EQ(builder.copies.Count(), 0);
}

// Both path splines are 100 long, so spacing 20 gives each of them four morphs and two keys, 12
// copies in all.
TEST_F(Builder, EveryPathSplineGetsAllShapesInSplineOrder) {
  AddSource({kTriangle});
  AddSource({kSquare});
  SetPath({Line({0, 0, 0}, {100, 0, 0}), Line({0, 50, 0}, {0, 150, 0})});
  snap.current.spacing = 20.0f;
  Build();
  ExpectConsistent();
  ASSERT_EQ(builder.sections.Count(), 2);
  // Holds the index of the first copy on the second path spline. Once it is set, a later copy on
  // spline 0 would break the grouping.
  int firstOfSpline1 = -1;
  for (int i = 0; i < builder.copies.Count(); ++i) {
    if (builder.copies[i].pathSpline == 1 && firstOfSpline1 < 0) firstOfSpline1 = i;
    if (firstOfSpline1 >= 0) {
      EXPECT_EQ(builder.copies[i].pathSpline, 1) << i;
    }
  }
  EXPECT_EQ(firstOfSpline1, builder.copies.Count() / 2);
  // Key orders are negative and count up over the sections. With two sections, section s starts
  // with order s - 3 and ends with s - 2, hence -3, -2 for the first and -2, -1 for the second.
  EXPECT_EQ(Orders(), (std::vector<int>{-3, 0, 1, 2, 3, -2, -2, 0, 1, 2, 3, -1}));
}

TEST_F(Builder, ThreeShapesOnePathSplineInTableOrder) {
  AddSource({kTriangle});
  AddSource({kSquare, kTriangle});  // two splines: two keys and two morph pairs
  AddSource({kTriangle});
  SetPath({Line({0, 0, 0}, {200, 0, 0})});
  snap.current.spacing = 50.0f;  // sections of 100: m = 2, one morph per pair
  Build();
  ExpectConsistent();
  // Apart from the very first key, a key carries the index of the section it ends, not of the one
  // it starts.
  struct Row { int order, section, splineIndex; bool key; };
  const Row expected[] = {
      {-3, 0, 0, true},                     // first key of shape 0
      {0, 0, 0, false}, {0, 0, 1, false},   // morphs of section 0, pair by pair
      {-2, 0, 0, true}, {-2, 0, 1, true},   // the keys of shape 1, both splines
      {0, 1, 0, false}, {0, 1, 1, false},   // morphs of section 1
      {-1, 1, 0, true},                     // end key
  };
  // Fatal, because the loop below indexes eight records.
  ASSERT_EQ(builder.copies.Count(), 8);
  for (int i = 0; i < 8; ++i) {
    const ZR_Spline& r = builder.copies[i];
    EXPECT_EQ(r.order, expected[i].order) << i;
    EXPECT_EQ(r.sectionIndex, expected[i].section) << i;
    EXPECT_EQ(r.splineIndex, expected[i].splineIndex) << i;
    EXPECT_EQ(r.isKey, expected[i].key) << i;
  }
}

TEST_F(Builder, SelectedSourceCopiesGoToTheSelectedShapeOnly) {
  AddSource({kTriangle});
  AddSource({kSquare});
  SetPath({Line({0, 0, 0}, {100, 0, 0})});
  snap.current.spacing = 25.0f;  // 3 morphs

  // The end key is copy 4, after one key and three morphs. Those morphs belong to neither shape,
  // so two of the five copies are sorted out.
  snap.current.selectedNode = 1;
  Build();
  EXPECT_EQ(selected.SplineCount(), 1);
  EXPECT_EQ(*selected.GetSpline(0), *out.GetSpline(4));  // the end key (shape 1)
  ASSERT_EQ(keys.SplineCount(), 1);
  EXPECT_EQ(*keys.GetSpline(0), *out.GetSpline(0));

  // Morphs carry shape index -1: with nothing selected they are the selected copies.
  snap.current.selectedNode = -1;
  Build();
  EXPECT_EQ(selected.SplineCount(), 3);
  EXPECT_EQ(keys.SplineCount(), 2);
}

TEST_F(Builder, PathOnlyHoldsAPathAndNoCopies) {
  AddSource({kTriangle});
  AddSource({kSquare});
  // Called directly, so the three shapes are not renewed as the fixture's build helper does. No
  // path shape is set, so the builder makes its own path and owns it.
  builder.BuildPathOnly(0, out, &snap, keys, selected);
  ASSERT_NE(builder.flowPath, nullptr);
  EXPECT_TRUE(builder.ownsPath);
  EXPECT_EQ(builder.copies.Count(), 0);
  EXPECT_EQ(builder.sections.Count(), 0);
  EXPECT_EQ(builder.shapes.Count(), 0);
}

TEST_F(Builder, RebuildingWithTheSameBuilderReleasesThePreviousBuild) {
  AddSource({kTriangle});
  AddSource({kSquare});
  snap.nodes[1].source.relativePosition = Point3(100, 0, 0);
  // There is no destroy call between the rounds, so each build has to release the path and tables
  // of the one before.
  for (int i = 0; i < 3; ++i) Build();  // the sanitizer build proves nothing leaks
  ExpectConsistent();
  EXPECT_TRUE(builder.ownsPath);
  builder.Destroy();
  EXPECT_EQ(builder.flowPath, nullptr);
  // Counts cannot be negative, so a sum of zero means that all three tables are empty.
  EXPECT_EQ(builder.copies.Count() + builder.sections.Count() + builder.shapes.Count(), 0);
}

TEST_F(Builder, SourcesAreNeverModified) {
  AddSource({kTriangle});
  AddSource({kSquare});
  SetPath({Line({0, 0, 0}, {100, 0, 0})});
  // Rotation and modulation are both switched on, so the build has reasons to move knots. It must
  // do so on its own duplicates.
  snap.current.transformSources = 0;
  snap.nodes[0].rotation = Point3(10, 20, 30);
  snap.current.modulationOn = 1;
  snap.current.modulationAmplitude = 50;
  snap.current.limitEnd = 100;
  snap.current.spacing = 10.0f;
  Build();
  auto* src0 = static_cast<SplineShape*>(snap.nodes[0].source.shape);
  auto* path = static_cast<SplineShape*>(snap.current.path.shape);
  EXPECT_EQ(*src0->shape.GetSpline(0), kTriangle);
  EXPECT_EQ(*path->shape.GetSpline(0), Line({0, 0, 0}, {100, 0, 0}));
  // A path taken from the snapshot belongs to the snapshot. If the builder owned it too, it would
  // be released twice.
  EXPECT_FALSE(builder.ownsPath);
}

}  // namespace
