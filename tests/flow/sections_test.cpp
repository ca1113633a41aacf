// The shape stage and the section stage: which shapes take part, where they stand on each
// path spline, and how many morphs fill the stretches between them.

#include "flow_fixture.h"

using namespace flowtest;

namespace {

const Spline3D kTri = Poly({{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}, true);

using Sections = FlowFixture;

// A lone enabled element is recorded twice, once for the start and once for the end of a path
// spline. Both records serve each path spline, so two path splines give two sections, 100 and 50
// long.
TEST_F(Sections, OneEnabledNodeStandsAtBothEnds) {
  AddSource({kTri}).disabled = 1;
  AddSource({kTri}).disabled = 1;
  // The gap of 30 would move the first shape off the start; it is set so that dropping it under
  // No_Gaps can be seen.
  AddSource({kTri}, 30.0f);
  SetPath({Line({0, 0, 0}, {100, 0, 0}), Line({0, 0, 0}, {0, 50, 0})});
  snap.current.noGaps = 1;
  Build();
  ASSERT_EQ(builder.shapes.Count(), 2);
  EXPECT_EQ(builder.shapes[0].shapeIndex, 0);  // whatever the node's list position
  EXPECT_EQ(builder.shapes[1].shapeIndex, 1);
  EXPECT_EQ(builder.shapes[0].gap, 0.0f);  // no gaps in single mode with No_Gaps
  EXPECT_EQ(builder.shapes[1].gap, 0.0f);
  ASSERT_EQ(builder.sections.Count(), 2);
  EXPECT_EQ(builder.sections[0].position, 0.0f);
  EXPECT_FLOAT_EQ(builder.sections[0].length, 100.0f);
  EXPECT_FLOAT_EQ(builder.sections[1].length, 50.0f);
}

// The mode depends on how many elements are enabled, not on how many have a shape. Exactly one
// enabled element gives single mode; two enabled with one shape between them is still list mode,
// with one record and no section, since a section needs a shape at each end.
TEST_F(Sections, ModeAndRecordsFromTheEnabledElements) {
  struct Case {
    const char* name;
    std::vector<int> disabled;  // per element
    std::vector<bool> hasShape;
    int records, sections;
    bool listMode;  // every element is visited and disabled ones lose their shape
  };
  const Case cases[] = {
      {"first disabled, second valid: single mode", {1, 0}, {true, true}, 2, 1, false},
      {"two enabled, one without a shape: list mode", {0, 0, 1}, {true, false, true}, 1, 0, true},
      {"all disabled: list mode, nothing", {1, 1}, {true, true}, 0, 0, true},
      {"three enabled", {0, 0, 0}, {true, true, true}, 3, 2, true},
  };
  for (const Case& c : cases) {
    ResetValues();
    for (size_t i = 0; i < c.disabled.size(); ++i) {
      auto& e = AddSource(c.hasShape[i] ? ShapeOf({kTri}) : nullptr);
      e.disabled = c.disabled[i];
    }
    SetPath({Line({0, 0, 0}, {100, 0, 0})});
    Build();
    EXPECT_EQ(builder.shapes.Count(), c.records) << c.name;
    EXPECT_EQ(builder.sections.Count(), c.sections) << c.name;
    for (int i = 0; i < snap.nodes.Count(); ++i) {
      // Only list mode visits every element, so only there is a disabled one sure to have lost its
      // valid flag; single mode promises nothing about the others.
      if (c.listMode && snap.nodes[i].disabled) {
        EXPECT_EQ(snap.nodes[i].source.valid, 0) << c.name;
      }
      ClearNodeShape(snap.nodes[i].source);
    }
  }
}

// The enabled element has two splines and the disabled one has one, so the spline count tells
// which of them was recorded.
TEST_F(Sections, SingleModeUsesTheOneEnabledElement) {
  AddSource({kTri}).disabled = 1;
  AddSource({Poly({{0, 0, 0}, {1, 0, 0}}), Poly({{0, 0, 0}, {0, 1, 0}})});  // two splines
  SetPath({Line({0, 0, 0}, {100, 0, 0})});
  Build();
  ASSERT_EQ(builder.shapes.Count(), 2);
  EXPECT_EQ(builder.shapes[0].shape->shape.SplineCount(), 2);
  EXPECT_NE(builder.shapes[0].shape, builder.shapes[1].shape);  // each record its own snapshot
}

// A gap is a percentage of the room between a shape's evenly spaced place and the neighbour or
// path end it moves toward; its sign gives the direction.
struct PositionCase {
  const char* name;
  std::vector<float> gaps;
  float length;
  bool noGaps;
  std::vector<float> positions;  // of the shapes, after No_Gaps insertions
};

// Without gaps the shapes are spread evenly, and the order in which gaps are applied matters. In
// the last case the even places are 0, 100, 200, 300 and 400. The second shape goes back to 50 and
// the fourth forward to 350; then the middle one moves 20 percent of the 150 left before 350, to
// 230. Measured to the fourth shape's even place it would land on 220.
TEST_F(Sections, ShapePositionsOnAPathSpline) {
  const PositionCase cases[] = {
      {"three, no gaps", {0, 0, 0}, 300, false, {0, 150, 300}},
      {"four, no gaps", {0, 0, 0, 0}, 300, false, {0, 100, 200, 300}},
      {"first moved by 20 percent", {20, 0}, 100, false, {20, 100}},
      {"last moved back by half the room", {0, -50}, 100, false, {0, 50}},
      {"No_Gaps adds a gap-free copy in front", {20, 0}, 100, true, {0, 60, 100}},
      {"No_Gaps adds one behind a negative last gap", {0, -50}, 100, true, {0, 25, 100}},
      {"gaps cannot pass the shapes placed", {0, 200, -200, 0}, 90, false, {0, 90, 90, 90}},
      {"inner gaps toward the other end, the middle one forward", {0, -50, 20, 50, 0}, 400, false,
       {0, 50, 230, 350, 400}},
  };
  for (const PositionCase& c : cases) {
    ResetValues();
    for (float g : c.gaps) AddSource({kTri}, g);
    SetPath({Line({0, 0, 0}, {c.length, 0, 0})});
    snap.current.noGaps = c.noGaps ? 1 : 0;
    Build();
    ASSERT_EQ(builder.shapes.Count(), static_cast<int>(c.positions.size())) << c.name;
    // Sections join neighbouring shapes, so there is one fewer of them than positions, and each
    // inner position is checked twice: as the end of one section and the start of the next.
    ASSERT_EQ(builder.sections.Count(), static_cast<int>(c.positions.size()) - 1) << c.name;
    for (int j = 0; j < builder.sections.Count(); ++j) {
      EXPECT_NEAR(builder.sections[j].position, c.positions[j], 1e-3f) << c.name << " shape " << j;
      EXPECT_NEAR(builder.sections[j].position + builder.sections[j].length, c.positions[j + 1], 1e-3f)
          << c.name << " shape " << j + 1;
    }
  }
}

// The added record only borrows the snapshot of the first source. Just one of the two may own it,
// or it would be released twice.
TEST_F(Sections, NoGapsCopySharesTheFirstSnapshot) {
  AddSource({kTri}, 20.0f);
  AddSource({kTri});
  SetPath({Line({0, 0, 0}, {100, 0, 0})});
  snap.current.noGaps = 1;
  Build();
  ASSERT_EQ(builder.shapes.Count(), 3);
  EXPECT_EQ(builder.shapes[0].owned, 0);
  EXPECT_EQ(builder.shapes[0].shape, builder.shapes[1].shape);
  EXPECT_EQ(builder.shapes[1].owned, 1);
  // The added copy holds the start of the path, while the source's own record keeps its gap of 20.
  EXPECT_EQ(builder.shapes[0].gap, 0.0f);
}

// The count is the number of morphs strictly between the two end shapes, and -1 marks a section
// shorter than one interval.
struct SpacingCase {
  const char* name;
  float length, spacing, firstGap;
  bool exact;
  float position, sectionLength;
  int count;
  float sectionSpacing;
};

// Length 100 at spacing 30 holds 3 whole intervals, so 2 morphs stand 33.3 apart. A first gap of
// 10 leaves 90, which 30 divides evenly. A length of 1e6 at spacing 1 would need a million
// intervals; the cap of 10000 gives 9999 morphs, 100 apart. At a spacing of 0.001 or 0 the count
// is 0 and the spacing is left as it was.
TEST_F(Sections, CountAndSpacingOfMorphs) {
  const SpacingCase cases[] = {
      {"fitted", 100, 30, 0, false, 0, 100, 2, 100.0f / 3.0f},
      {"exact", 100, 30, 0, true, 0, 100, 2, 100.0f / 3.0f},
      {"too short for a morph", 10, 30, 0, true, 0, 10, -1, 30},
      {"fitting leaves out the head gap", 100, 30, 10, false, 10, 90, 2, 30},
      {"Density 0: no morphs", 100, 0, 0, true, 0, 100, 0, 0},
      {"spacing at the threshold", 100, 0.001f, 0, true, 0, 100, 0, 0.001f},
      {"fitting capped at 10000 intervals", 1e6f, 1.0f, 0, false, 0, 1e6f, 9999, 100},
  };
  for (const SpacingCase& c : cases) {
    ResetValues();
    AddSource({kTri}, c.firstGap);
    AddSource({kTri});
    SetPath({Line({0, 0, 0}, {c.length, 0, 0})});
    snap.current.spacing = c.spacing;
    snap.current.exactSpacing = c.exact ? 1 : 0;
    Build();
    ASSERT_EQ(builder.sections.Count(), 1) << c.name;
    const ZR_Flow_section& s = builder.sections[0];
    // The tolerance grows with the path's length, because float positions on a path 1e6 long are
    // far coarser than on one of 10.
    EXPECT_NEAR(s.position, c.position, 1e-3f * std::max(1.0f, c.length)) << c.name;
    EXPECT_NEAR(s.length, c.sectionLength, 1e-3f * std::max(1.0f, c.length)) << c.name;
    EXPECT_EQ(s.count, c.count) << c.name;
    EXPECT_NEAR(s.spacing, c.sectionSpacing, 1e-3f) << c.name;
    // The two end shapes are copies as well, and a count of -1 must not take one away.
    EXPECT_EQ(builder.copies.Count(), 2 + std::max(c.count, 0)) << c.name;
  }
}

// The shapes stand at distance 0 and at the full length, which on a closed spline are the same
// point, so the first and last copies coincide instead of being merged or spread around the loop.
TEST_F(Sections, AClosedPathSplineIsWalkedFromItsSeam) {
  AddSource({kTri});
  AddSource({kTri});
  SetPath({Polygon(8, 50.0f)});
  Build();
  ExpectConsistent();
  ASSERT_EQ(builder.copies.Count(), 2);
  ExpectNear(builder.copies[0].point, builder.copies[1].point, 1e-3f);
  ExpectNear(builder.copies[0].point, Point3(50, 0, 0), 1e-3f);
}

// On the default path an inner shape stands on its source's knot, not at an even share of the
// length. The sources lie 30 and 70 apart, so even spreading would put the middle shape past its
// knot at (30, 0, 0).
TEST_F(Sections, DefaultPathPutsInnerShapesOnTheirKnots) {
  AddSource({kTri});
  AddSource({kTri}).source.relativePosition = Point3(30, 0, 0);
  AddSource({kTri}).source.relativePosition = Point3(30, 70, 0);
  Build();
  ASSERT_NE(builder.flowPath, nullptr);
  const Spline3D& path = *builder.flowPath->GetSpline(0);
  ASSERT_EQ(builder.sections.Count(), 2);
  EXPECT_FLOAT_EQ(builder.sections[1].position, path.SegmentLength(0));
  EXPECT_FLOAT_EQ(builder.sections[1].position + builder.sections[1].length, path.SplineLength());
  ASSERT_EQ(builder.copies.Count(), 3);
  ExpectNear(builder.copies[1].point, Point3(30, 0, 0), 1e-3f);
  ExpectNear(builder.copies[2].point, Point3(30, 70, 0), 1e-3f);
}

}  // namespace
