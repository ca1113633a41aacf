// Placement: the frame of every copy and the per-copy transforms of its spline.

#include <cmath>
#include <numbers>
#include <random>

#include "flow/placement.h"
#include "flow_fixture.h"

using namespace flowtest;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

using Placement = FlowFixture;

// No knot lies on the Z axis, so a quarter turn about Z or a shift in X moves all four to new
// places and a left-out transform shows.
const Spline3D kSquare = Poly({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}, true);

// Row i of a frame is where the copy's local axis i points on the path, and row 3 is its position.
struct FrameCase {
  const char* name;
  Point3 tangent;
  int type;
  Point3 xAxis, yAxis;  // rows 0 and 1 of the frame
};

TEST(Frame, StraightDirections) {
  const FrameCase cases[] = {
      {"none: moved, never turned", {0, 1, 0}, ORIENT_NONE, {1, 0, 0}, {0, 1, 0}},
      {"+X full", {1, 0, 0}, ORIENT_FULL, {1, 0, 0}, {0, 1, 0}},
      {"+X Z-only turns by -2 pi", {1, 0, 0}, ORIENT_Z_ONLY, {1, 0, 0}, {0, 1, 0}},
      {"+Y full: heading pi/2", {0, 1, 0}, ORIENT_FULL, {0, 1, 0}, {-1, 0, 0}},
      {"+Y Z-only: a quarter turn", {0, 1, 0}, ORIENT_Z_ONLY, {0, 1, 0}, {-1, 0, 0}},
      {"-Y Z-only", {0, -1, 0}, ORIENT_Z_ONLY, {0, -1, 0}, {1, 0, 0}},
      {"-X Z-only", {-1, 0, 0}, ORIENT_Z_ONLY, {-1, 0, 0}, {0, -1, 0}},
      {"diagonal Z-only", {1, 1, 0}, ORIENT_Z_ONLY, {0.70710678f, 0.70710678f, 0}, {-0.70710678f, 0.70710678f, 0}},
      {"up, full: pitch -pi/2, heading 0", {0, 0, 1}, ORIENT_FULL, {0, 0, 1}, {0, 1, 0}},
      {"down, full", {0, 0, -1}, ORIENT_FULL, {0, 0, -1}, {0, 1, 0}},
      {"up, Z-only: a quarter turn", {0, 0, 1}, ORIENT_Z_ONLY, {0, 1, 0}, {-1, 0, 0}},
      {"rising along +X, full", {1, 0, 1}, ORIENT_FULL, {0.70710678f, 0, 0.70710678f}, {0, 1, 0}},
  };
  for (const FrameCase& c : cases) {
    ZR_Spline r;
    r.point = Point3(3, 4, 5);
    r.tangent = c.tangent * 0.37f;  // unnormalised, as located
    // The heading goes in and comes back through this variable, so each case starts again from 0.
    // A value left by an earlier row would turn the Y axis of the vertical full-frame cases, which
    // expect heading 0.
    float heading = 0.0f;
    Frame(r, c.type, heading, 0.0f);
    ExpectNear(r.placement.GetRow(0), c.xAxis, 1e-5f, c.name);
    ExpectNear(r.placement.GetRow(1), c.yAxis, 1e-5f, c.name);
    ExpectNear(r.placement.GetTrans(), Point3(3, 4, 5), 1e-6f, c.name);
    // The tangent is normalised in place for every orientation type, ORIENT_NONE included, though
    // it came in with a length of 0.37 or about 0.52.
    EXPECT_NEAR(r.tangent.Length(), 1.0f, 1e-6f) << c.name;
  }
}

// Both calls share one heading. The first tangent has the horizontal part (0, 1), which gives
// pi/2; the second has none, so the angle must carry over.
TEST(Frame, VerticalTangentsKeepTheLastHeading) {
  ZR_Spline r;
  float heading = 0.0f;
  r.tangent = Point3(0, 1, 0.2f);
  Frame(r, ORIENT_FULL, heading, 0.0f);
  EXPECT_NEAR(heading, kPi / 2, 1e-6f);
  r.tangent = Point3(0, 0, 1);
  Frame(r, ORIENT_FULL, heading, 0.0f);
  EXPECT_NEAR(heading, kPi / 2, 1e-6f);
  ExpectNear(r.placement.GetRow(0), Point3(0, 0, 1), 1e-5f, "x up");
  // A heading that fell back to 0 would give (0, 1, 0) here, as in the "up, full" row of the table
  // above.
  ExpectNear(r.placement.GetRow(1), Point3(-1, 0, 0), 1e-5f, "y keeps the heading");
}

// No tangent is set, so there is no direction to normalise; a plain division by its length would
// put NaN into the rows.
TEST(Frame, AZeroTangentGivesAFiniteFrame) {
  for (int type : {ORIENT_NONE, ORIENT_Z_ONLY, ORIENT_FULL}) {
    ZR_Spline r;
    float heading = 0.0f;
    Frame(r, type, heading, 0.0f);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(IsFinite(r.placement.GetRow(i))) << type;
  }
}

// Every copy's local X axis lies on the path's tangent with the full frame.
TEST_F(Placement, FullFrameTurnsXOntoTheTangent) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> c(-100.0f, 100.0f);
  Spline3D path;
  for (int i = 0; i < 12; ++i) {
    Point3 p(c(rng), c(rng), c(rng) * 0.5f);
    // The two handles mirror each other about the knot, so the path's direction does not jump
    // where segments meet.
    Point3 h(c(rng) * 0.2f, c(rng) * 0.2f, c(rng) * 0.1f);
    path.AddKnot(SplineKnot(p, p - h, p + h));
  }
  AddSource({kSquare});
  AddSource({kSquare});
  SetPath({path});
  snap.current.orientationType = ORIENT_FULL;
  // About 400 intervals give some 400 copies, well above the 300 required below, so the loop
  // cannot pass by having nothing to look at.
  snap.current.spacing = path.SplineLength() / 400.0f;
  Build();
  ASSERT_GT(builder.copies.Count(), 300);
  for (const ZR_Spline& r : builder.copies) {
    // Frame keeps an earlier heading for a vertical tangent, so steep ones, whose horizontal part
    // is about 0.14 or less, are left out.
    if (std::fabs(r.tangent.z) >= 0.99f) continue;
    ExpectNear(r.placement.GetRow(0), r.tangent, 2e-4f, "X on the tangent");
    // With Y kept level, the Z axis rises by the cosine of the pitch: a tangent with z = 0.6 gives
    // 0.8. Any roll would make it smaller.
    EXPECT_NEAR(r.placement.GetRow(2).z, std::sqrt(1.0f - r.tangent.z * r.tangent.z), 2e-4f);  // no roll
  }
}

TEST_F(Placement, PerCopyTransformsApplyOnlyWhenSourcesDoNotCarryThem) {
  auto& e = AddSource({kSquare});
  e.rotation = Point3(0, 0, 90);
  e.alignOffset = Point3(1, 0, 0);
  e.offsetVector = Point3(0, 0, 5);
  AddSource({kSquare});
  SetPath({Line({0, 0, 0}, {100, 0, 0})});

  for (int carried : {1, 0}) {
    snap.current.transformSources = carried;
    Build();
    Spline3D first = *out.GetSpline(0);
    // Undoing the placement of copy 0 brings its spline back into the shape's own space, where
    // only the per-copy transforms are left to compare.
    first.Transform(Inverse(builder.copies[0].placement));
    for (int k = 0; k < 4; ++k) {
      // For the knot (-1, -1, 0), aligning gives (0, -1, 0), the turn (1, 0, 0) and the lift (1,
      // 0, 5). Turning before aligning would end at (2, -1, 5), so the order is tested too.
      Point3 p = kSquare.GetKnotPoint(k);
      // Not carried: translate by the align offset, turn a quarter about Z, lift by 5.
      Point3 expected = carried ? p : Point3(-p.y, p.x + 1.0f, 5.0f);
      ExpectNear(first.GetKnotPoint(k), expected, 1e-5f, carried ? "carried" : "applied");
    }
  }
}

TEST_F(Placement, RotationOrderFollowsThePathAxis) {
  struct Case {
    bool pathNode;
    int pathAxis;
    // The node's angles 10, 20 and 30 in the order EulerToMatrix is given them; all three differ,
    // so a swapped pair changes the matrix.
    float angles[3];
    int order;
  };
  const Case cases[] = {
      {true, 0, {30, 20, 10}, EULER_YZX},
      {true, 1, {20, 30, 10}, EULER_ZYX},
      {true, 2, {10, 20, 30}, EULER_XYZ},
      {false, 0, {10, 20, 30}, EULER_XYZ},  // without a path node the axis code is 2
  };
  for (const Case& c : cases) {
    ResetValues();
    AddSource({kSquare}).rotation = Point3(10, 20, 30);
    AddSource({kSquare}).source.relativePosition = Point3(50, 0, 0);
    if (c.pathNode) {
      SetPath({Line({0, 0, 0}, {100, 0, 0})});
    } else {
      // Without a path node the path is built through the sources' positions, which is why the
      // second source stands at x = 50.
      ClearNodeShape(snap.current.path);
    }
    snap.current.pathAxis = c.pathAxis;
    // Sources that carry their transforms get no per-copy rotation, so this must be off for the
    // order to matter.
    snap.current.transformSources = 0;
    Build();
    ASSERT_GT(builder.copies.Count(), 0);
    float rad[3];
    for (int i = 0; i < 3; ++i) rad[i] = static_cast<float>(double(c.angles[i]) * std::numbers::pi / 180.0);
    Matrix3 expected;
    EulerToMatrix(rad, expected, c.order);
    EXPECT_TRUE(builder.copies[0].rotationMatrix.Equals(expected, 1e-6f)) << c.pathNode << c.pathAxis;
  }
}

// Code 7 is none of the axis codes 0, 1 and 2, so the node's nonzero angles must have no effect
// and the matrix stays the identity.
TEST_F(Placement, AnUnknownAxisCodeLeavesTheRotationOut) {
  AddSource({kSquare}).rotation = Point3(10, 20, 30);
  AddSource({kSquare});
  SetPath({Line({0, 0, 0}, {100, 0, 0})});
  snap.current.pathAxis = 7;
  snap.current.transformSources = 0;
  Build();
  EXPECT_TRUE(builder.copies[0].rotationMatrix.IsIdentity());
}

}  // namespace
