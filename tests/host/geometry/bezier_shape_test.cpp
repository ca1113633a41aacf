// BezierShape: ownership of its splines, deep copies, selection sets, bounding boxes, and
// conversion to and from polylines.

#include "host/geometry/bezier_shape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "host/geometry/poly_shape.h"
#include "tests/host/host_test_util.h"

using hosttest::Near;
using hosttest::OneSegment;
using hosttest::RaisesTabIndexError;

namespace {

// An open or closed spline of curved segments starting at x = x0.
Spline3D* Curvy(float x0, int knots, bool closed) {
  // The spline comes back as a bare pointer with no owner, so a caller has to pass it on to
  // AddSpline or InsertSpline, as the callers here do, or free it itself.
  auto* s = new Spline3D();
  for (int i = 0; i < knots; ++i) {
    // Curvy(100, 4, true) places its knots at x = 100, 104, 108 and 112 with y = 0, 3, 0, 3. The
    // alternating height, together with handles off the chord, keeps the segments curved.
    Point3 p(x0 + 4.0f * i, (i % 2) ? 3.0f : 0.0f, 0.5f * i);
    s->AddKnot(SplineKnot(p, p + Point3(-1, 1.5f, 0), p + Point3(1, -1.5f, 0.5f)));
  }
  s->SetClosed(closed ? 1 : 0);
  return s;
}

// The start x tells splines apart by content instead of by pointer, so the same check works on a
// shape and on its deep copy, whose splines sit at other addresses.
float FirstX(const BezierShape& shape, int i) { return shape.GetSpline(i)->GetKnotPoint(0).x; }

// The knot counts 3, 4 and 2 differ on purpose of the size checks: they give 9, 12 and 6 vertex
// bits and, with the middle spline closed, 2, 4 and 1 segment bits. A set attached to the wrong
// spline therefore shows up by its size.
class BezierShapeTest : public ::testing::Test {
 protected:
  // Three splines told apart by where they start: x = 0, 100, 200.
  BezierShapeTest() {
    shape.AddSpline(Curvy(0, 3, false));
    shape.AddSpline(Curvy(100, 4, true));
    shape.AddSpline(Curvy(200, 2, false));
    // The tests write straight into vertSel[i][j], segSel[i][j] and polySel[i], so the sets must
    // have their full size before a test body runs; indexing a shorter vector would be undefined
    // behaviour.
    shape.UpdateSels();
  }
  BezierShape shape;
};

// ---------------------------------------------------------------------------------------------
// Ownership and the spline list

TEST_F(BezierShapeTest, AddSplineAndNewSplineHandOverOwnership) {
  auto* s = new Spline3D();
  // AddSpline answers the index of the spline it added, which is 3 because the fixture already
  // holds splines 0 to 2.
  EXPECT_EQ(shape.AddSpline(s), 3);
  EXPECT_EQ(shape.GetSpline(3), s);
  Spline3D* made = shape.NewSpline();
  ASSERT_EQ(shape.SplineCount(), 5);
  EXPECT_EQ(shape.GetSpline(4), made);
  EXPECT_EQ(made->KnotCount(), 0);
  // Nothing is deleted here: the shape frees all five (the sanitizer build checks for leaks).
}

TEST_F(BezierShapeTest, InsertSplineBeforeTheIndex) {
  struct Case {
    int where;
    std::vector<float> order;
  };
  // The index may run from 0 to the spline count inclusive: 0 puts the new spline first, and 3
  // puts it after the last of the three.
  for (const Case& c : {Case{0, {-50, 0, 100, 200}}, Case{1, {0, -50, 100, 200}}, Case{2, {0, 100, -50, 200}},
                        Case{3, {0, 100, 200, -50}}}) {
    SCOPED_TRACE(c.where);
    // Each case inserts into its own copy, so the expected order can start from the same three
    // splines.
    BezierShape s(shape);
    Spline3D* inserted = Curvy(-50, 2, false);
    EXPECT_EQ(s.InsertSpline(inserted, c.where), inserted);
    ASSERT_EQ(s.SplineCount(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(FirstX(s, i), c.order[static_cast<size_t>(i)]);
  }
}

TEST_F(BezierShapeTest, InsertSplineAtABadIndexIsRefusedAndStillFreesTheSpline) {
  // With three splines, index 3 would still be a valid append, so 4 is the first value past the
  // range.
  for (int where : {-1, 4, 100}) {
    SCOPED_TRACE(where);
    // The spline is created inside the call and no pointer to it is kept, so the refusing
    // InsertSpline is the last place that can free it. The shape must also stay unchanged, because
    // the next index is tried on the same one.
    EXPECT_TRUE(RaisesTabIndexError([&] { shape.InsertSpline(Curvy(-50, 2, false), where); }));
    ASSERT_EQ(shape.SplineCount(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(FirstX(shape, i), 100.0f * i);
  }
}

TEST_F(BezierShapeTest, DeleteSplineRemovesItAndItsSelections) {
  // The bits lie on both sides of spline 1, which is about to go: those of spline 2 must move down
  // to index 1, while the one of spline 0 must stay where it is.
  shape.polySel[2] = true;
  shape.vertSel[2][1] = true;
  shape.segSel[0][0] = true;
  shape.DeleteSpline(1);
  ASSERT_EQ(shape.SplineCount(), 2);
  EXPECT_EQ(FirstX(shape, 0), 0.0f);
  EXPECT_EQ(FirstX(shape, 1), 200.0f);
  ASSERT_EQ(shape.polySel.size(), 2u);
  EXPECT_EQ(shape.polySel, (std::vector<bool>{false, true}));
  ASSERT_EQ(shape.vertSel.size(), 2u);
  // Six bits are three for each of the two knots of the spline at x = 200. Twelve here would mean
  // that the set of the deleted four-knot spline was kept and the last set dropped instead.
  EXPECT_EQ(shape.vertSel[1].size(), 6u);
  EXPECT_TRUE(shape.vertSel[1][1]);
  EXPECT_TRUE(shape.segSel[0][0]);

  for (int bad : {-1, 2}) {
    EXPECT_TRUE(RaisesTabIndexError([&] { shape.DeleteSpline(bad); }));
    EXPECT_EQ(shape.SplineCount(), 2);
  }
}

TEST_F(BezierShapeTest, BadIndexesRaiseTabIndexError) {
  EXPECT_TRUE(RaisesTabIndexError([&] { shape.GetSpline(-1); }));
  EXPECT_TRUE(RaisesTabIndexError([&] { shape.GetSpline(3); }));
  EXPECT_TRUE(RaisesTabIndexError([&] { shape.Reverse(3); }));
}

TEST_F(BezierShapeTest, NewShapeEmptiesSplinesAndSelections) {
  shape.NewShape();
  EXPECT_EQ(shape.SplineCount(), 0);
  EXPECT_TRUE(shape.vertSel.empty());
  EXPECT_TRUE(shape.segSel.empty());
  EXPECT_TRUE(shape.polySel.empty());
}

// ---------------------------------------------------------------------------------------------
// Copies

TEST_F(BezierShapeTest, CopiesAreDeep) {
  shape.interp = InterpSettings{3, false, true};
  // A knot takes three consecutive vertex bits, for its in handle, the knot and its out handle, so
  // bit 4 = 3 * 1 + 1 is knot 1 itself.
  shape.vertSel[1][4] = true;
  shape.polySel[0] = true;
  // Every way returns the copy through a unique_ptr, which lets the test destroy it while the
  // original is still alive and then read the original again.
  struct Way {
    const char* name;
    std::function<std::unique_ptr<BezierShape>(const BezierShape&)> copy;
  };
  const Way ways[] = {
      {"copy constructor", [](const BezierShape& from) { return std::make_unique<BezierShape>(from); }},
      {"assignment",
       [](const BezierShape& from) {
         auto to = std::make_unique<BezierShape>();
         to->AddSpline(Curvy(-500, 2, false));  // replaced by the copy
         *to = from;
         return to;
       }},
      {"CopyShapeDataFrom",
       [](const BezierShape& from) {
         auto to = std::make_unique<BezierShape>();
         to->AddSpline(Curvy(-500, 2, false));
         to->CopyShapeDataFrom(from);
         return to;
       }},
  };
  for (const Way& w : ways) {
    SCOPED_TRACE(w.name);
    const BezierShape original(shape);
    // This is a copy by value, so it keeps the old knots even if a change to the copied shape were
    // to reach the original's spline.
    const Spline3D firstBefore = *original.GetSpline(0);
    std::unique_ptr<BezierShape> copy = w.copy(original);

    ASSERT_EQ(copy->SplineCount(), 3);
    for (int i = 0; i < 3; ++i) {
      // Both checks are needed: different addresses rule out sharing, and equal contents rule out
      // a copy that is separate but incomplete.
      EXPECT_NE(copy->GetSpline(i), original.GetSpline(i));
      EXPECT_TRUE(*copy->GetSpline(i) == *original.GetSpline(i));
    }
    EXPECT_EQ(copy->interp, original.interp);
    EXPECT_EQ(copy->vertSel, original.vertSel);
    EXPECT_EQ(copy->segSel, original.segSel);
    EXPECT_EQ(copy->polySel, original.polySel);

    // Three kinds of change are made to the copy: a moved knot, a transformed spline and a removed
    // one. With shared splines, the shift by 1 would make the original's spline 1 start at x = 101
    // instead of 100.
    copy->GetSpline(0)->SetKnotPoint(0, Point3(9, 9, 9));
    copy->GetSpline(1)->Transform(TransMatrix(Point3(1, 0, 0)));
    copy->DeleteSpline(2);
    EXPECT_TRUE(*original.GetSpline(0) == firstBefore);
    EXPECT_EQ(FirstX(original, 1), 100.0f);
    ASSERT_EQ(original.SplineCount(), 3);

    // With the copy gone the original's splines are still there (the sanitizer build would
    // report a shared spline freed twice or read after free).
    copy.reset();
    EXPECT_EQ(original.GetSpline(2)->KnotCount(), 2);
    EXPECT_GT(original.GetSpline(1)->SplineLength(), 0.0f);
  }
}

TEST_F(BezierShapeTest, SelfAssignmentKeepsTheShape) {
  Spline3D* first = shape.GetSpline(0);
  // The contents are saved by value and compared later, instead of the pointer, so the test allows
  // an assignment that replaces the spline objects with equal ones.
  const Spline3D before = *first;
  BezierShape& alias = shape;
  // Source and target are one object here. An assignment that emptied the target before reading
  // the source would end with no splines.
  shape = alias;
  shape.CopyShapeDataFrom(alias);
  ASSERT_EQ(shape.SplineCount(), 3);
  EXPECT_TRUE(*shape.GetSpline(0) == before);
}

TEST_F(BezierShapeTest, MoveKeepsTheSplines) {
  Spline3D* first = shape.GetSpline(0);
  BezierShape moved(std::move(shape));
  ASSERT_EQ(moved.SplineCount(), 3);
  // Unlike a copy, a move hands over the same spline objects, so a pointer taken from the shape
  // beforehand still refers to a spline of the new one.
  EXPECT_EQ(moved.GetSpline(0), first);
}

// ---------------------------------------------------------------------------------------------
// Selections

TEST_F(BezierShapeTest, UpdateSelsSizesEverySetAndKeepsExistingBits) {
  ASSERT_EQ(shape.vertSel.size(), 3u);
  ASSERT_EQ(shape.segSel.size(), 3u);
  ASSERT_EQ(shape.polySel.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(shape.vertSel[i].size(), static_cast<size_t>(3 * shape.GetSpline(i)->KnotCount()));
    EXPECT_EQ(shape.segSel[i].size(), static_cast<size_t>(shape.GetSpline(i)->Segments()));
  }
  EXPECT_EQ(shape.segSel[1].size(), 4u);  // closed: one segment per knot

  shape.vertSel[0][2] = true;
  shape.segSel[2][0] = true;
  shape.polySel[1] = true;
  // Each change resizes a different set: a fourth knot takes spline 0 from 9 to 12 vertex bits,
  // closing spline 2 takes it from 1 to 2 segment bits, and the new spline of five knots needs 15
  // and 4.
  shape.GetSpline(0)->AddKnot(SplineKnot());
  shape.GetSpline(2)->SetClosed();
  shape.AddSpline(Curvy(300, 5, false));
  shape.UpdateSels();
  EXPECT_EQ(shape.vertSel[0].size(), 12u);
  EXPECT_TRUE(shape.vertSel[0][2]);
  // A count of exactly one shows that the old bit survived and that the three bits added for the
  // new knot start cleared.
  EXPECT_EQ(std::count(shape.vertSel[0].begin(), shape.vertSel[0].end(), true), 1);
  EXPECT_EQ(shape.segSel[2].size(), 2u);
  EXPECT_TRUE(shape.segSel[2][0]);
  EXPECT_FALSE(shape.segSel[2][1]);
  ASSERT_EQ(shape.polySel.size(), 4u);
  EXPECT_EQ(shape.polySel, (std::vector<bool>{false, true, false, false}));
  EXPECT_EQ(shape.vertSel[3].size(), 15u);
  EXPECT_EQ(shape.segSel[3].size(), 4u);

  // The sets must shrink as well: two of four knots remain, which leaves 3 * 2 = 6 bits.
  shape.GetSpline(0)->DeleteKnot(0);
  shape.GetSpline(0)->DeleteKnot(0);
  shape.UpdateSels();
  EXPECT_EQ(shape.vertSel[0].size(), 6u);
}

// Several shapes' sets made at once are those each shape's own UpdateSels makes, an empty
// shape among them, spread over the worker threads.
TEST_F(BezierShapeTest, UpdateSelsOfSeveralShapesAtOnce) {
  shape.vertSel[1][4] = true;
  shape.AddSpline(Curvy(300, 5, false));
  BezierShape empty, many;
  // Knot counts cycle through 2 to 6 and every third spline is closed, so neighbours need
  // different sizes. Spline 3 has five knots and is closed, giving 15 vertex and 5 segment bits;
  // spline 4 has six and is open, giving 18 and 5.
  for (int i = 0; i < 700; ++i) many.AddSpline(Curvy(10.0f * i, 2 + i % 5, i % 3 == 0));
  BezierShape::UpdateSels({&shape, &empty, &many});
  for (const BezierShape* b : {&shape, &empty, &many}) {
    ASSERT_EQ(b->vertSel.size(), static_cast<size_t>(b->SplineCount()));
    ASSERT_EQ(b->segSel.size(), static_cast<size_t>(b->SplineCount()));
    ASSERT_EQ(b->polySel.size(), static_cast<size_t>(b->SplineCount()));
    for (int i = 0; i < b->SplineCount(); ++i) {
      EXPECT_EQ(b->vertSel[i].size(), static_cast<size_t>(b->GetSpline(i)->Verts()));
      EXPECT_EQ(b->segSel[i].size(), static_cast<size_t>(b->GetSpline(i)->Segments()));
    }
  }
  EXPECT_TRUE(shape.vertSel[1][4]);
  EXPECT_EQ(std::count(shape.vertSel[3].begin(), shape.vertSel[3].end(), true), 0);
}

// A shape rebuilt in place: the sets of the splines added after TakeSplines start cleared,
// whatever the taken splines had selected and however many of them there were.
TEST_F(BezierShapeTest, SplinesAddedAfterTakeSplinesStartWithNothingSelected) {
  // With all bits set beforehand, any bit that outlives TakeSplines shows up as a selected vertex,
  // segment or spline later.
  for (std::vector<bool>& bits : shape.vertSel) bits.assign(bits.size(), true);
  for (std::vector<bool>& bits : shape.segSel) bits.assign(bits.size(), true);
  shape.polySel.assign(3, true);
  // The first round replaces three splines by two and the second replaces those two by five, so
  // the sets are rebuilt both smaller and larger than before.
  for (int added : {2, 5}) {
    SCOPED_TRACE(added);
    // The result owns the taken splines and frees them at the end of the round, after the shape
    // has been filled again.
    const std::vector<std::unique_ptr<Spline3D>> taken = shape.TakeSplines();
    EXPECT_TRUE(shape.vertSel.empty());
    EXPECT_TRUE(shape.segSel.empty());
    for (int i = 0; i < added; ++i) shape.AddSpline(Curvy(10.0f * i, 6, i % 2 == 0));
    shape.UpdateSels();
    ASSERT_EQ(shape.vertSel.size(), static_cast<size_t>(added));
    for (int i = 0; i < added; ++i) {
      EXPECT_EQ(shape.vertSel[i], std::vector<bool>(18, false));
      EXPECT_EQ(shape.segSel[i], std::vector<bool>(static_cast<size_t>(shape.GetSpline(i)->Segments()), false));
    }
    EXPECT_EQ(shape.polySel, std::vector<bool>(static_cast<size_t>(added), false));
    // The vertex bits are set again so that the second round also begins with selected vertices.
    for (std::vector<bool>& bits : shape.vertSel) bits.assign(bits.size(), true);
  }
}

// ---------------------------------------------------------------------------------------------
// Boxes

TEST_F(BezierShapeTest, BoundingBoxIsTheUnionOfTheSplineBoxes) {
  for (const Matrix3& tm : {Matrix3(), RotateZMatrix(0.5f) * TransMatrix(Point3(0, 0, 10))}) {
    Box3 expected;
    for (int i = 0; i < shape.SplineCount(); ++i) {
      Box3 b;
      shape.GetSpline(i)->GetBBox(0, tm, b);
      // An empty box would add nothing to the union, and the comparison below could then pass
      // without testing this spline.
      EXPECT_FALSE(b.IsEmpty());
      expected += b;
    }
    Box3 box(Point3(-1000, -1000, -1000), Point3(-999, -999, -999));  // replaced, not grown
    // A null matrix has to give the same box as the identity matrix that the expected boxes were
    // computed with.
    shape.GetBoundingBox(box, tm.IsIdentity() ? nullptr : &tm);
    EXPECT_EQ(box.pmin, expected.pmin);
    EXPECT_EQ(box.pmax, expected.pmax);
  }
  EXPECT_LE(shape.GetSpline(0)->GetKnotPoint(0).x, 0.0f);

  BezierShape empty;
  // The box starts with a volume, so the check fails if an empty shape merely leaves its argument
  // untouched.
  Box3 box(Point3(0, 0, 0), Point3(1, 1, 1));
  empty.GetBoundingBox(box);
  EXPECT_TRUE(box.IsEmpty());
}

TEST_F(BezierShapeTest, DeformBoxHoldsTheHandles) {
  Spline3D* s = shape.GetSpline(0);
  // The curve is pulled toward the handle without reaching it: a third of the way along segment 1
  // its y is about 23.4. The curve's box therefore stays below 50, while the box over the vertices
  // reaches exactly 50.
  s->SetOutVec(1, Point3(4, 50, 0));  // a handle far above every curve
  Box3 curve, cage;
  shape.GetBoundingBox(curve);
  shape.GetDeformBBox(0, cage);
  EXPECT_EQ(cage.pmax.y, 50.0f);
  EXPECT_LT(curve.pmax.y, 50.0f);
  for (int i = 0; i < shape.SplineCount(); ++i)
    for (int v = 0; v < shape.GetSpline(i)->Verts(); ++v) EXPECT_TRUE(cage.Contains(shape.GetSpline(i)->GetVert(v)));

  const Matrix3 tm = TransMatrix(Point3(0, 0, 7));
  Box3 moved;
  shape.GetDeformBBox(0, moved, &tm);
  EXPECT_TRUE(Near(moved.pmin, cage.pmin + Point3(0, 0, 7), 1e-5f));
  EXPECT_TRUE(Near(moved.pmax, cage.pmax + Point3(0, 0, 7), 1e-5f));

  // With the selection: only the selected vertices count.
  shape.vertSel[0][5] = true;  // out handle of knot 1 of spline 0
  // Vertex indices are 3 * knot plus 0, 1 or 2 for in handle, knot and out handle: 5 = 3 * 1 + 2
  // and 1 = 3 * 0 + 1. Spline 1 has nothing selected and must not widen the box.
  shape.vertSel[2][1] = true;  // knot 0 of spline 2
  Box3 selected;
  shape.GetDeformBBox(0, selected, nullptr, true);
  Box3 expected;
  expected += s->GetOutVec(1);
  expected += shape.GetSpline(2)->GetKnotPoint(0);
  EXPECT_EQ(selected.pmin, expected.pmin);
  EXPECT_EQ(selected.pmax, expected.pmax);
}

TEST_F(BezierShapeTest, TransformAndReverseReachEverySpline) {
  const BezierShape before(shape);
  const Matrix3 m = RotateXMatrix(1.0f) * TransMatrix(Point3(1, 2, 3));
  shape.Transform(m);
  for (int i = 0; i < 3; ++i) {
    Spline3D expected = *before.GetSpline(i);
    expected.Transform(m);
    EXPECT_TRUE(*shape.GetSpline(i) == expected);
  }
  shape.Reverse(1);
  Spline3D expected = *before.GetSpline(1);
  // The expected spline goes through the same operations in the same order as the shape's, because
  // the comparison is exact and has no tolerance for different rounding. The shape's Reverse has
  // to match the spline's own Reverse called with true.
  expected.Transform(m);
  expected.Reverse(true);
  EXPECT_TRUE(*shape.GetSpline(1) == expected);
}

// ---------------------------------------------------------------------------------------------
// Polylines

TEST(PolyLine, SegmentsAndBoundingBox) {
  PolyShape p;
  PolyLine& open = p.NewLine();
  for (const Point3& q : {Point3(0, 0, 0), Point3(1, 5, 0), Point3(2, 0, -3)}) open.Append(PolyPt{q, POLYPT_KNOT, 0});
  EXPECT_EQ(open.Segments(), 2);
  open.closed = true;
  EXPECT_EQ(open.Segments(), 3);
  // The first line is finished before this call, so the test does not rely on its reference
  // staying valid when another line is added.
  PolyLine& lone = p.NewLine();
  lone.Append(PolyPt{Point3(-4, 1, 1), POLYPT_KNOT, 0});
  lone.closed = true;
  // Closing a single point adds no segment. This differs from a spline, where one closed knot
  // forms a loop of one segment.
  EXPECT_EQ(lone.Segments(), 0);
  Box3 box;
  p.BuildBoundingBox(box);
  EXPECT_EQ(box.pmin, Point3(-4, 0, -3));
  EXPECT_EQ(box.pmax, Point3(2, 5, 1));
}

TEST_F(BezierShapeTest, AssignedPolyShapeBecomesSplinesOfCornerKnots) {
  PolyShape p;
  PolyLine& a = p.NewLine();
  for (const Point3& q : {Point3(0, 0, 0), Point3(1, 5, 0), Point3(2, 0, -3)}) a.Append(PolyPt{q, POLYPT_KNOT, 0});
  PolyLine& b = p.NewLine();
  for (const Point3& q : {Point3(7, 7, 7), Point3(8, 7, 7), Point3(8, 8, 7), Point3(7, 8, 7)})
    b.Append(PolyPt{q, POLYPT_KNOT, 0});
  b.closed = true;

  // The test never calls UpdateSels after this assignment, yet checks the vertex set sizes below,
  // so the assignment itself must leave the selection sets matching the new splines.
  shape = p;  // replaces the three splines
  ASSERT_EQ(shape.SplineCount(), 2);
  for (int i = 0; i < 2; ++i) {
    const PolyLine& line = p.lines[static_cast<size_t>(i)];
    const Spline3D& s = *shape.GetSpline(i);
    EXPECT_EQ(s.Closed(), line.closed);
    ASSERT_EQ(s.KnotCount(), line.numPts());
    for (int k = 0; k < s.KnotCount(); ++k) {
      const Point3 q = line.pts[static_cast<size_t>(k)].p;
      EXPECT_EQ(s.GetKnotType(k), KTYPE_CORNER);
      EXPECT_EQ(s.GetKnotPoint(k), q);
      EXPECT_EQ(s.GetInVec(k), q);
      EXPECT_EQ(s.GetOutVec(k), q);
    }
    EXPECT_EQ(shape.vertSel[static_cast<size_t>(i)].size(), static_cast<size_t>(3 * line.numPts()));
  }
  // Straight between the points, closing segment included.
  EXPECT_NEAR(shape.GetSpline(1)->SplineLength(), 4.0f, 1e-5f);
  // Segment 3 is the closing one, from (7, 8, 7) back to (7, 7, 7). With both handles on their
  // knots, y at parameter 0.5 is (4 * 8 + 4 * 7) / 8 = 7.5.
  EXPECT_TRUE(Near(shape.GetSpline(1)->InterpBezier3D(3, 0.5f), Point3(7, 7.5f, 7), 1e-6f));
}

struct PolyCountCase {
  int knots;
  bool closed;
  int steps;
  int points;
};

// Four open knots with 5 steps give 3 * 6 + 1 = 19 points, and closed they give 4 * 6 = 24. A lone
// open knot has no segment and gives one point, closed it is a loop of 1 * 4 points at 3 steps,
// and a spline without knots still gives a line, with no points.
TEST(BezierShapeMakePolyShape, PointCountsFollowSegmentsAndSteps) {
  // Open: s segments give s x (steps + 1) + 1 points; closed: s x (steps + 1).
  const PolyCountCase cases[] = {
      {0, false, 4, 0},  {1, false, 4, 1},  {2, false, 0, 2},  {2, false, 1, 3},  {4, false, 5, 19},
      {4, true, 5, 24},  {1, true, 3, 4},   {2, true, 0, 2},   {6, false, 10, 56}, {3, true, 6, 21},
  };
  for (const PolyCountCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.knots << (c.closed ? " closed" : " open") << ", steps " << c.steps);
    BezierShape shape;
    shape.AddSpline(Curvy(0, c.knots, c.closed));
    PolyShape out;
    out.NewLine();  // replaced
    shape.MakePolyShape(out, c.steps, false);
    ASSERT_EQ(out.numLines(), 1);
    const PolyLine& line = out.lines[0];
    EXPECT_EQ(line.closed, c.closed);
    ASSERT_EQ(line.numPts(), c.points);

    // Each segment contributes its start knot, then its inner points at even parameters.
    const Spline3D& s = *shape.GetSpline(0);
    int at = 0;
    for (int seg = 0; seg < s.Segments(); ++seg) {
      EXPECT_EQ(line.pts[static_cast<size_t>(at)].flags, POLYPT_KNOT);
      EXPECT_EQ(line.pts[static_cast<size_t>(at)].knot, seg);
      EXPECT_EQ(line.pts[static_cast<size_t>(at)].p, s.GetKnotPoint(seg));
      ++at;
      for (int i = 1; i <= c.steps; ++i, ++at) {
        const PolyPt& pt = line.pts[static_cast<size_t>(at)];
        EXPECT_EQ(pt.flags, POLYPT_INTERP);
        EXPECT_EQ(pt.knot, seg);
        // The steps divide a segment into steps + 1 equal parts of its Bezier parameter: 4 steps
        // fall at 0.2, 0.4, 0.6 and 0.8. The ends are left out because they are knots.
        EXPECT_TRUE(Near(pt.p, s.GetSegment(seg).Eval(double(i) / (c.steps + 1)), 1e-6f));
      }
    }
    // The last knot of an open spline starts no segment, so the loop above does not reach it; a
    // closed line leaves out the repeated first knot. The knot count is tested because back() on
    // an empty vector is undefined.
    if (!c.closed && c.knots > 0) {
      EXPECT_EQ(line.pts.back().p, s.GetKnotPoint(c.knots - 1));
      EXPECT_EQ(line.pts.back().knot, c.knots - 1);
    }
  }
}

TEST(BezierShapeMakePolyShape, OptimizeDropsInnerPointsOfStraightSegmentsOnly) {
  auto* s = new Spline3D();
  // 0: a line whose handles stick out; 1: a curve; 2: a curve with its handles on the chord,
  // at a third and two thirds; 3: handles on the line through its knots but past them, so
  // the curve doubles back.
  s->AddKnot(SplineKnot(KTYPE_BEZIER_CORNER, LTYPE_LINE, {0, 0, 0}, {0, 0, 0}, {1, 5, 0}));
  s->AddKnot(SplineKnot({3, 0, 0}, {3, -5, 0}, {4, 2, 0}));
  s->AddKnot(SplineKnot({6, 0, 0}, {5, 1, 0}, {7, 1, 0}));
  s->AddKnot(SplineKnot({9, 3, 0}, {8, 2, 0}, {13, 3, 0}));
  // Lying on one line is not enough to be straight. In segment 3, x rises from 9 to about 10.67 at
  // a third of the parameter, falls to about 10.33 at two thirds and then goes on to 12, so its
  // inner points must be kept.
  s->AddKnot(SplineKnot({12, 3, 0}, {8, 3, 0}, {12, 3, 0}));
  BezierShape shape;
  shape.AddSpline(s);

  PolyShape all, optimized;
  shape.MakePolyShape(all, 4, false);
  shape.MakePolyShape(optimized, 4, true);
  EXPECT_EQ(all.lines[0].numPts(), 4 * 5 + 1);
  // Knots 0-3 and the end, plus four inner points in segments 1 and 3.
  ASSERT_EQ(optimized.lines[0].numPts(), 4 + 1 + 4 + 4);
  // An inner point carries the index of the knot its segment starts from, so counting by that
  // field shows which segments lost their points and not just how many were lost.
  std::vector<int> innerPerSegment(4, 0);
  for (const PolyPt& p : optimized.lines[0].pts)
    if (p.flags & POLYPT_INTERP) ++innerPerSegment[static_cast<size_t>(p.knot)];
  EXPECT_EQ(innerPerSegment, (std::vector<int>{0, 4, 0, 4}));
}

TEST(BezierShapeMakePolyShape, NegativeStepsUseTheShapeSettings) {
  BezierShape shape;
  shape.AddSpline(Curvy(0, 3, false));
  shape.interp = InterpSettings{2, false, false};
  PolyShape out;
  shape.MakePolyShape(out);
  EXPECT_EQ(out.lines[0].numPts(), 2 * 3 + 1);
  // Zero is a valid setting and means knots only, so the three knots are all that remains. An
  // explicit -1 must read the shape's setting just as the omitted argument did.
  shape.interp.steps = 0;
  shape.MakePolyShape(out, -1);
  EXPECT_EQ(out.lines[0].numPts(), 3);
}

// Largest distance from densely sampled curve points to the polyline.
double Deviation(const Spline3D& s, const PolyLine& line) {
  // For each curve sample the nearest point of the polyline is found, and the largest of those
  // distances is returned. The line is walked from first to last point without a closing piece, so
  // this fits open lines only.
  double worst = 0.0;
  for (int seg = 0; seg < s.Segments(); ++seg)
    for (int i = 0; i <= 2000; ++i) {
      Point3 c = s.InterpBezier3D(seg, static_cast<float>(i) / 2000.0f);
      double best = std::numeric_limits<double>::max();
      for (size_t k = 0; k + 1 < line.pts.size(); ++k) {
        Point3 a = line.pts[k].p, b = line.pts[k + 1].p, d = b - a;
        float len2 = d.LengthSquared();
        // The projection is clamped to the ends of the piece, so the distance is to the piece and
        // not to the endless line through it. Two equal points have length zero; f = 0 then avoids
        // a division by zero.
        float f = len2 > 0.0f ? std::clamp(DotProd(c - a, d) / len2, 0.0f, 1.0f) : 0.0f;
        best = std::min(best, static_cast<double>((c - (a + d * f)).Length()));
      }
      worst = std::max(worst, best);
    }
  return worst;
}

TEST(BezierShapeMakePolyShape, AdaptiveSubdivisionFollowsCurvature) {
  BezierShape gentle, tight;
  gentle.AddSpline(new Spline3D(OneSegment({0, 0, 0}, {1, 0.05f, 0}, {2, 0.05f, 0}, {3, 0, 0})));
  tight.AddSpline(new Spline3D(OneSegment({0, 0, 0}, {0, 3, 0}, {3, 3, 0}, {3, 0, 0})));
  // Both shapes get the same settings, so a difference in point count can come only from the shape
  // of the curves.
  gentle.interp = tight.interp = InterpSettings{6, true, true};
  PolyShape g, t;
  gentle.MakePolyShape(g);
  tight.MakePolyShape(t);
  EXPECT_GT(t.lines[0].numPts(), g.lines[0].numPts());
  EXPECT_GT(t.lines[0].numPts(), 6 + 2);  // finer than the fixed step count here
  for (const PolyPt& p : t.lines[0].pts) EXPECT_TRUE(p.flags == POLYPT_KNOT || (p.flags == POLYPT_INTERP && p.knot == 0));
  // The polyline stays close to the curve: within a few thousandths of its size.
  EXPECT_LT(Deviation(*tight.GetSpline(0), t.lines[0]), 0.002 * std::sqrt(18.0));
  // The size is taken from the control points: 3 is the chord here, giving a limit of 0.006, and
  // the square root of 18 above is the diagonal of the 3 by 3 square, giving about 0.0085.
  EXPECT_LT(Deviation(*gentle.GetSpline(0), g.lines[0]), 0.002 * 3.0);
}

}  // namespace
