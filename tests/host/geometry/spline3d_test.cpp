// Spline3D: knots and segments, index checks, the geometry cache, auto handles, reversal,
// transforms and the tight bounding box.

#include "host/geometry/spline3d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/host/host_test_util.h"

using hosttest::Near;
using hosttest::OneSegment;
using hosttest::RaisesTabIndexError;

namespace {

SplineKnot Knot(const Point3& p, const Point3& in, const Point3& out, int ltype = LTYPE_CURVE,
                int ktype = KTYPE_BEZIER_CORNER) {
  return SplineKnot(ktype, ltype, p, in, out);
}

// Knots whose handles all differ, so that a swapped or misplaced handle shows.
Spline3D Wavy(int knots, bool closed) {
  Spline3D s;
  for (int i = 0; i < knots; ++i) {
    float x = 3.0f * i, y = (i % 2 ? 2.0f : -1.0f), z = 0.25f * i * i;
    s.AddKnot(Knot(Point3(x, y, z), Point3(x - 1.0f, y + 0.5f * i, z - 0.3f), Point3(x + 1.2f, y - 0.7f, z + 0.2f * i)));
  }
  s.SetClosed(closed ? 1 : 0);
  return s;
}

// ---------------------------------------------------------------------------------------------
// Structure

TEST(Spline3DStructure, SegmentCountForOpenAndClosed) {
  struct Case {
    int knots;
    bool closed;
    int segments;
  };
  for (const Case& c : {Case{0, false, 0}, Case{1, false, 0}, Case{2, false, 1}, Case{7, false, 6}, Case{0, true, 0},
                        Case{1, true, 1}, Case{2, true, 2}, Case{7, true, 7}}) {
    Spline3D s = Wavy(c.knots, c.closed);
    EXPECT_EQ(s.KnotCount(), c.knots);
    EXPECT_EQ(s.Segments(), c.segments) << c.knots << (c.closed ? " closed" : " open");
  }
}

TEST(Spline3DStructure, ClosedSplineHasASegmentBackToTheFirstKnot) {
  Spline3D s = Wavy(3, true);
  BezierSegment last = s.GetSegment(2);
  EXPECT_EQ(last.p0, s.GetKnotPoint(2));
  EXPECT_EQ(last.p1, s.GetOutVec(2));
  EXPECT_EQ(last.p2, s.GetInVec(0));
  EXPECT_EQ(last.p3, s.GetKnotPoint(0));
}

TEST(Spline3DStructure, LineSegmentIgnoresItsHandles) {
  Spline3D s;
  s.AddKnot(Knot(Point3(0, 0, 0), Point3(-5, 5, 5), Point3(4, 7, -2), LTYPE_LINE));
  s.AddKnot(Knot(Point3(3, 3, 0), Point3(9, -9, 1), Point3(3, 3, 0)));
  for (float t : {0.0f, 0.25f, 0.5f, 1.0f}) {
    EXPECT_TRUE(Near(s.InterpBezier3D(0, t), Point3(3 * t, 3 * t, 0), 1e-6f));
    EXPECT_TRUE(Near(s.InterpBezier3D(0, t, PARAM_NORMALIZED), Point3(3 * t, 3 * t, 0), 1e-5f));
  }
  EXPECT_NEAR(s.SegmentLength(0), std::sqrt(18.0f), 1e-5f);
}

TEST(Spline3DStructure, VertsAreInPointOutPerKnot) {
  Spline3D s = Wavy(3, false);
  ASSERT_EQ(s.Verts(), 9);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(s.GetVert(3 * k), s.GetInVec(k));
    EXPECT_EQ(s.GetVert(3 * k + 1), s.GetKnotPoint(k));
    EXPECT_EQ(s.GetVert(3 * k + 2), s.GetOutVec(k));
  }
  EXPECT_TRUE(RaisesTabIndexError([&] { s.GetVert(-1); }));
  EXPECT_TRUE(RaisesTabIndexError([&] { s.GetVert(9); }));
}

TEST(Spline3DStructure, AddKnotInsertsBeforeTheIndexOrAppends) {
  const SplineKnot a = Knot({0, 0, 0}, {0, 0, 0}, {0, 0, 0}), b = Knot({1, 0, 0}, {1, 0, 0}, {1, 0, 0}),
                   c = Knot({2, 0, 0}, {2, 0, 0}, {2, 0, 0}), n = Knot({9, 9, 9}, {8, 8, 8}, {7, 7, 7});
  struct Case {
    int where, index;
    std::vector<float> order;  // x of the knots afterwards
  };
  for (const Case& cs : {Case{0, 0, {9, 0, 1, 2}}, Case{1, 1, {0, 9, 1, 2}}, Case{2, 2, {0, 1, 9, 2}},
                         Case{3, 3, {0, 1, 2, 9}}, Case{-1, 3, {0, 1, 2, 9}}}) {
    SCOPED_TRACE(cs.where);
    Spline3D s;
    s.AddKnot(a);
    s.AddKnot(b);
    s.AddKnot(c);
    EXPECT_EQ(s.AddKnot(n, cs.where), cs.index);
    ASSERT_EQ(s.KnotCount(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s.GetKnotPoint(i).x, cs.order[static_cast<size_t>(i)]) << "knot " << i;
    EXPECT_EQ(s.GetKnot(cs.index), n);
  }
}

TEST(Spline3DStructure, AppendedKnotsAreThoseWrittenAndAFailedWriteAppendsNone) {
  Spline3D s = Wavy(3, false);
  const Spline3D before = s;
  s.AppendKnotsWritten(2, [](std::span<SplineKnot> out) {
    for (size_t i = 0; i < out.size(); ++i) out[i] = Knot(Point3(9.0f + i, 0, 0), Point3(8.0f + i, 0, 0), Point3(10.0f + i, 0, 0));
  });
  ASSERT_EQ(s.KnotCount(), 5);
  EXPECT_EQ(s.GetKnotPoint(4), Point3(10, 0, 0));
  EXPECT_THROW(s.AppendKnotsWritten(4, [](std::span<SplineKnot>) { throw std::runtime_error("no knots"); }),
               std::runtime_error);
  EXPECT_EQ(s.KnotCount(), 5);
  s.DeleteKnot(4);
  s.DeleteKnot(3);
  EXPECT_TRUE(s == before);
}

TEST(Spline3DStructure, DeleteKnotAndNewSpline) {
  Spline3D s = Wavy(4, true);
  Point3 third = s.GetKnotPoint(2);
  s.DeleteKnot(1);
  ASSERT_EQ(s.KnotCount(), 3);
  EXPECT_EQ(s.GetKnotPoint(1), third);
  s.NewSpline();
  EXPECT_EQ(s.KnotCount(), 0);
  EXPECT_EQ(s.Segments(), 0);
  EXPECT_TRUE(s.Closed());  // kept
  EXPECT_EQ(s.SplineLength(), 0.0f);
}

TEST(Spline3DStructure, DefaultKnotKeepsExplicitHandles) {
  EXPECT_EQ(SplineKnot().Ktype(), KTYPE_BEZIER_CORNER);
  EXPECT_EQ(SplineKnot(Point3(), Point3(), Point3()).Ktype(), KTYPE_BEZIER_CORNER);
  EXPECT_EQ(SplineKnot().Ltype(), LTYPE_CURVE);
}

TEST(Spline3DStructure, CopiesAreIndependent) {
  Spline3D a = Wavy(3, false);
  Spline3D b(a);
  EXPECT_TRUE(b == a);
  b.SetKnotPoint(1, Point3(100, 100, 100));
  EXPECT_FALSE(b == a);
  EXPECT_NE(a.GetKnotPoint(1), Point3(100, 100, 100));
  Spline3D c;
  c = a;
  EXPECT_TRUE(c == a);
  EXPECT_FLOAT_EQ(c.SplineLength(), a.SplineLength());
}

// ---------------------------------------------------------------------------------------------
// Index checks

TEST(Spline3DIndexes, OutOfRangeRaisesTabIndexErrorAndChangesNothing) {
  const SplineKnot k = Knot({1, 1, 1}, {0, 0, 0}, {2, 2, 2});
  struct Case {
    const char* name;
    std::function<void(Spline3D&)> call;
  };
  const Case cases[] = {
      {"GetKnot(-1)", [](Spline3D& s) { s.GetKnot(-1); }},
      {"GetKnot(3)", [](Spline3D& s) { s.GetKnot(3); }},
      {"GetKnotPoint(3)", [](Spline3D& s) { s.GetKnotPoint(3); }},
      {"GetInVec(-1)", [](Spline3D& s) { s.GetInVec(-1); }},
      {"GetOutVec(3)", [](Spline3D& s) { s.GetOutVec(3); }},
      {"GetKnotType(3)", [](Spline3D& s) { s.GetKnotType(3); }},
      {"GetLineType(-1)", [](Spline3D& s) { s.GetLineType(-1); }},
      {"SetKnot(3)", [&](Spline3D& s) { s.SetKnot(3, k); }},
      {"SetKnotPoint(-1)", [](Spline3D& s) { s.SetKnotPoint(-1, Point3()); }},
      {"SetInVec(3)", [](Spline3D& s) { s.SetInVec(3, Point3()); }},
      {"SetOutVec(3)", [](Spline3D& s) { s.SetOutVec(3, Point3()); }},
      {"SetKnotType(3)", [](Spline3D& s) { s.SetKnotType(3, KTYPE_AUTO); }},
      {"SetLineType(-1)", [](Spline3D& s) { s.SetLineType(-1, LTYPE_LINE); }},
      {"DeleteKnot(3)", [](Spline3D& s) { s.DeleteKnot(3); }},
      {"DeleteKnot(-1)", [](Spline3D& s) { s.DeleteKnot(-1); }},
      {"AddKnot(at 4)", [&](Spline3D& s) { s.AddKnot(k, 4); }},
      {"GetSegment(-1)", [](Spline3D& s) { s.GetSegment(-1); }},
      // Knot 2 exists, but an open spline has no segment starting there.
      {"GetSegment(2)", [](Spline3D& s) { s.GetSegment(2); }},
      {"SegmentLength(2)", [](Spline3D& s) { s.SegmentLength(2); }},
      {"SegmentLength(-1)", [](Spline3D& s) { s.SegmentLength(-1); }},
      {"InterpBezier3D(2, normalized)", [](Spline3D& s) { s.InterpBezier3D(2, 0.5f, PARAM_NORMALIZED); }},
      {"InterpBezier3D(-1, normalized)", [](Spline3D& s) { s.InterpBezier3D(-1, 0.5f, PARAM_NORMALIZED); }},
      {"InterpBezier3D(2, simple)", [](Spline3D& s) { s.InterpBezier3D(2, 0.5f, PARAM_SIMPLE); }},
      {"TangentBezier3D(2)", [](Spline3D& s) { s.TangentBezier3D(2, 0.5f); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Spline3D s = Wavy(3, false);
    const Spline3D before = s;
    const float length = before.SplineLength();
    EXPECT_TRUE(RaisesTabIndexError([&] { c.call(s); }));
    EXPECT_TRUE(s == before);
    EXPECT_EQ(s.SplineLength(), length);
  }
}

TEST(Spline3DIndexes, SegmentRangeFollowsTheClosedFlag) {
  Spline3D s = Wavy(3, true);
  EXPECT_NO_THROW(s.GetSegment(2));
  EXPECT_NO_THROW(s.InterpBezier3D(2, 0.5f, PARAM_NORMALIZED));
  EXPECT_TRUE(RaisesTabIndexError([&] { s.GetSegment(3); }));
  EXPECT_TRUE(RaisesTabIndexError([&] { s.SegmentLength(3); }));
  s.SetOpen();
  EXPECT_TRUE(RaisesTabIndexError([&] { s.SegmentLength(2); }));
  EXPECT_TRUE(RaisesTabIndexError([&] { s.InterpBezier3D(2, 0.5f, PARAM_NORMALIZED); }));

  Spline3D empty;
  EXPECT_TRUE(RaisesTabIndexError([&] { empty.GetKnot(0); }));
  EXPECT_TRUE(RaisesTabIndexError([&] { empty.GetSegment(0); }));
  EXPECT_TRUE(RaisesTabIndexError([&] { empty.SegmentLength(0); }));
  EXPECT_TRUE(RaisesTabIndexError([&] { empty.InterpBezier3D(0, 0.0f, PARAM_NORMALIZED); }));
}

// ---------------------------------------------------------------------------------------------
// Geometry cache

struct Snapshot {
  float total;
  std::vector<float> lengths;
  std::vector<Point3> midpoints;  // at half of each segment's length

  explicit Snapshot(const Spline3D& s) : total(s.SplineLength()) {
    for (int i = 0; i < s.Segments(); ++i) {
      lengths.push_back(s.SegmentLength(i));
      midpoints.push_back(s.InterpBezier3D(i, 0.5f, PARAM_NORMALIZED));
    }
  }
  bool operator==(const Snapshot& o) const {
    return total == o.total && lengths == o.lengths && midpoints == o.midpoints;
  }
};

// The same knots in a spline built from nothing: a copy would take the cache along.
Spline3D Rebuilt(const Spline3D& s) {
  Spline3D out;
  for (int i = 0; i < s.KnotCount(); ++i) out.AddKnot(s.GetKnot(i));
  out.SetClosed(s.Closed() ? 1 : 0);
  return out;
}

Box3 BoxOf(const Spline3D& s) {
  Box3 b;
  s.GetBBox(0, Matrix3(), b);
  return b;
}

// Each mutator is applied to a spline whose cache is built; its lengths and arc-length points
// afterwards must be those of the same knots in a spline that builds its cache from nothing.
TEST(Spline3DCache, EveryMutatorDropsTheCache) {
  struct Case {
    const char* name;
    std::function<void(Spline3D&)> mutate;
  };
  const Spline3D other = Wavy(5, true);
  const Case cases[] = {
      {"SetKnotPoint", [](Spline3D& s) { s.SetKnotPoint(1, Point3(3, 9, 1)); }},
      {"SetInVec", [](Spline3D& s) { s.SetInVec(2, Point3(0, 8, 0)); }},
      {"SetOutVec", [](Spline3D& s) { s.SetOutVec(0, Point3(-4, 4, 4)); }},
      {"SetKnot", [](Spline3D& s) { s.SetKnot(3, Knot({20, 0, 0}, {15, 5, 0}, {25, 0, 0})); }},
      {"SetLineType", [](Spline3D& s) { s.SetLineType(1, LTYPE_LINE); }},
      {"SetKnotType then ComputeBezPoints",
       [](Spline3D& s) {
         s.SetKnotType(1, KTYPE_AUTO);
         s.SplineLength();  // rebuilt between the two calls
         s.ComputeBezPoints();
       }},
      {"AddKnot inserted", [](Spline3D& s) { s.AddKnot(Knot({4, 4, 4}, {3, 4, 4}, {5, 4, 4}), 1); }},
      {"AddKnot appended", [](Spline3D& s) { s.AddKnot(Knot({12, 0, 0}, {11, 1, 0}, {13, 0, 0})); }},
      {"DeleteKnot", [](Spline3D& s) { s.DeleteKnot(1); }},
      {"SetClosed", [](Spline3D& s) { s.SetClosed(); }},
      {"Transform", [](Spline3D& s) { s.Transform(ScaleMatrix(Point3(2, 1, 1))); }},
      {"Reverse", [](Spline3D& s) { s.Reverse(); }},
      {"NewSpline and refill",
       [](Spline3D& s) {
         s.NewSpline();
         s.AddKnot(Knot({0, 0, 0}, {0, 0, 0}, {1, 1, 0}));
         s.AddKnot(Knot({5, 0, 0}, {4, 1, 0}, {5, 0, 0}));
       }},
      {"copy assignment", [&](Spline3D& s) { s = other; }},
      {"move assignment",
       [&](Spline3D& s) {
         Spline3D moved = other;
         moved.SplineLength();
         s = std::move(moved);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Spline3D s = Wavy(4, false);
    const Snapshot before(s);
    c.mutate(s);
    const Spline3D fresh = Rebuilt(s);
    const Snapshot after(s), expected(fresh);
    EXPECT_FALSE(expected == before) << "the mutation should change the geometry";
    EXPECT_TRUE(after == expected);
  }
}

// Copies take the built cache along; an edit then drops only the edited spline's cache, on
// either side of the copy.
TEST(Spline3DCache, CopiesKeepTheCacheAndAnEditDropsOnlyTheirOwn) {
  struct Case {
    const char* name;
    std::function<Spline3D(const Spline3D&)> copy;
  };
  const Case cases[] = {
      {"copy constructor", [](const Spline3D& s) { return Spline3D(s); }},
      {"copy assignment",
       [](const Spline3D& s) {
         Spline3D c = Wavy(2, false);
         c.SplineLength();  // a cache of its own, which the assignment replaces
         c = s;
         return c;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Spline3D original = Wavy(5, false);
    const Snapshot built(original);
    const Box3 box = BoxOf(original);

    Spline3D copy = c.copy(original);
    EXPECT_TRUE(Snapshot(copy) == built);
    EXPECT_EQ(BoxOf(copy).pmin, box.pmin);
    EXPECT_EQ(BoxOf(copy).pmax, box.pmax);

    copy.SetKnotPoint(2, Point3(6, 9, 4));
    EXPECT_TRUE(Snapshot(copy) == Snapshot(Rebuilt(copy)));
    EXPECT_FALSE(Snapshot(copy) == built);
    EXPECT_NE(BoxOf(copy).pmax, box.pmax);
    EXPECT_TRUE(Snapshot(original) == built) << "the original keeps its cache";
    EXPECT_EQ(BoxOf(original).pmax, box.pmax);

    Spline3D second = c.copy(original);
    original.SetOutVec(0, Point3(-3, 5, 1));
    EXPECT_TRUE(Snapshot(original) == Snapshot(Rebuilt(original)));
    EXPECT_TRUE(Snapshot(second) == built) << "a copy keeps the cache its original dropped";
  }
}

// A spline made afresh takes over the lengths measured on an earlier one only when both hold
// the same curve bit for bit; whatever it ends up with measures what it holds.
TEST(Spline3DCache, AnEqualSplineAdoptsTheLengthsMeasuredOnAnEarlierOne) {
  struct Case {
    const char* name;
    std::function<void(Spline3D&)> change;  // applied to the fresh spline
    bool measured;                           // the earlier spline was measured
    bool adopts;
  };
  const Case cases[] = {
      {"the same knots", [](Spline3D&) {}, true, true},
      {"the earlier one never measured", [](Spline3D&) {}, false, false},
      {"a point one ulp away",
       [](Spline3D& s) {
         const Point3 p = s.GetKnotPoint(1);
         s.SetKnotPoint(1, Point3(std::nextafter(p.x, 1e9f), p.y, p.z));
       },
       true, false},
      {"0 for -0", [](Spline3D& s) { s.SetKnotPoint(0, Point3(-0.0f, 0.0f, 0.0f)); }, true, false},
      {"closed", [](Spline3D& s) { s.SetClosed(); }, true, false},
      {"a knot fewer", [](Spline3D& s) { s.DeleteKnot(3); }, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Spline3D earlier = Wavy(4, false);
    earlier.SetKnotPoint(0, Point3(0.0f, 0.0f, 0.0f));
    if (c.measured) earlier.SplineLength();
    Spline3D fresh = Rebuilt(earlier);
    c.change(fresh);
    fresh = Rebuilt(fresh);
    EXPECT_EQ(fresh.AdoptLengthsOf(earlier), c.adopts);
    EXPECT_TRUE(Snapshot(fresh) == Snapshot(Rebuilt(fresh)));
  }
}

TEST(Spline3DCache, MovedSplineTakesTheCacheAndLeavesAnEmptyOne) {
  Spline3D from = Wavy(4, true);
  const Snapshot built(from);
  Spline3D to(std::move(from));
  EXPECT_TRUE(Snapshot(to) == built);
  EXPECT_EQ(from.KnotCount(), 0);  // the moved-from state is specified
  EXPECT_EQ(from.SplineLength(), 0.0f);
  EXPECT_TRUE(BoxOf(from).IsEmpty());
  Spline3D assigned = Wavy(2, false);
  assigned.SplineLength();
  assigned = std::move(to);
  EXPECT_TRUE(Snapshot(assigned) == built);
  EXPECT_EQ(to.SplineLength(), 0.0f);
}

TEST(Spline3DCache, LengthFollowsAMovedKnot) {
  Spline3D s = OneSegment({0, 0, 0}, {0, 0, 0}, {10, 0, 0}, {10, 0, 0});
  EXPECT_NEAR(s.SplineLength(), 10.0f, 1e-5f);
  s.SetKnotPoint(1, Point3(10, 0, 0) + Point3(10, 0, 0));
  s.SetInVec(1, Point3(20, 0, 0));
  EXPECT_NEAR(s.SegmentLength(0), 20.0f, 1e-5f);
  EXPECT_TRUE(Near(s.InterpBezier3D(0, 0.5f, PARAM_NORMALIZED), Point3(10, 0, 0), 1e-4f));
}

// ---------------------------------------------------------------------------------------------
// Auto handles

TEST(Spline3DComputeBezPoints, RecomputesOnlyAutoKnots) {
  Spline3D s;
  s.AddKnot(Knot({0, 0, 0}, {-9, -9, -9}, {9, 9, 9}, LTYPE_CURVE, KTYPE_AUTO));
  s.AddKnot(SplineKnot({3, 3, 0}, {1, 5, 0}, {2, -3, 0}));  // default type: bezier corner
  s.AddKnot(Knot({6, 0, 0}, {6, 6, 6}, {6, 6, 6}, LTYPE_CURVE, KTYPE_AUTO));
  s.AddKnot(Knot({9, 1, 0}, {8, 3, 0}, {9, 1, 0}, LTYPE_CURVE, KTYPE_CORNER));
  s.AddKnot(Knot({12, 0, 0}, {11, -1, 0}, {13, 1, 0}, LTYPE_CURVE, KTYPE_BEZIER));
  s.AddKnot(Knot({15, 4, 0}, {0, 0, 0}, {0, 0, 0}, LTYPE_CURVE, KTYPE_AUTO));
  const Spline3D before = s;
  EXPECT_TRUE(s.ComputeBezPoints());  // it made handles
  Spline3D noAuto = Wavy(3, false);
  EXPECT_FALSE(noAuto.ComputeBezPoints());

  for (int kept : {1, 3, 4}) EXPECT_EQ(s.GetKnot(kept), before.GetKnot(kept)) << "knot " << kept;
  for (int i = 0; i < s.KnotCount(); ++i) EXPECT_EQ(s.GetKnotPoint(i), before.GetKnotPoint(i));

  // Interior auto knot: handles on a line through the knot, parallel to the neighbours' chord,
  // a third of the distance to each neighbour.
  const Point3 p = s.GetKnotPoint(2), prev = s.GetKnotPoint(1), next = s.GetKnotPoint(3);
  const Point3 chord = (next - prev).Normalize();
  EXPECT_TRUE(Near((s.GetOutVec(2) - p).Normalize(), chord, 1e-6f));
  EXPECT_TRUE(Near((p - s.GetInVec(2)).Normalize(), chord, 1e-6f));
  EXPECT_NEAR((s.GetOutVec(2) - p).Length(), (next - p).Length() / 3.0f, 1e-5f);
  EXPECT_NEAR((p - s.GetInVec(2)).Length(), (p - prev).Length() / 3.0f, 1e-5f);

  // Ends of an open spline: the handle aims a third of the way at the neighbour.
  EXPECT_TRUE(Near(s.GetOutVec(0), s.GetKnotPoint(1) / 3.0f, 1e-6f));
  EXPECT_TRUE(Near(s.GetInVec(5), s.GetKnotPoint(5) + (s.GetKnotPoint(4) - s.GetKnotPoint(5)) / 3.0f, 1e-5f));
}

TEST(Spline3DComputeBezPoints, ClosedSplineSmoothsAcrossTheJoin) {
  Spline3D s;
  for (const Point3& p : {Point3(0, 0, 0), Point3(4, 0, 0), Point3(4, 3, 0), Point3(0, 3, 1)})
    s.AddKnot(Knot(p, p, p, LTYPE_CURVE, KTYPE_AUTO));
  s.SetClosed();
  s.ComputeBezPoints();
  // Knot 0 takes the last knot as its neighbour: handles along (knot 1 - knot 3).
  const Point3 chord = (s.GetKnotPoint(1) - s.GetKnotPoint(3)).Normalize();
  EXPECT_TRUE(Near(s.GetOutVec(0).Normalize(), chord, 1e-6f));
  EXPECT_TRUE(Near((-s.GetInVec(0)).Normalize(), chord, 1e-6f));
  // Tangent continuity where the closing segment meets segment 0.
  Point3 in = s.TangentBezier3D(3, 1.0f).Normalize(), out = s.TangentBezier3D(0, 0.0f).Normalize();
  EXPECT_TRUE(Near(in, out, 1e-5f));
}

TEST(Spline3DComputeBezPoints, LoneAutoKnotGetsHandlesOnItsPoint) {
  Spline3D s;
  s.AddKnot(Knot({1, 2, 3}, {0, 0, 0}, {5, 5, 5}, LTYPE_CURVE, KTYPE_AUTO));
  s.ComputeBezPoints();
  EXPECT_EQ(s.GetInVec(0), Point3(1, 2, 3));
  EXPECT_EQ(s.GetOutVec(0), Point3(1, 2, 3));
}

// ---------------------------------------------------------------------------------------------
// Reverse

// `after` traces `before` backwards: new segment j is old segment oldSeg(j) run from its end.
void ExpectTracesBackwards(const Spline3D& before, const Spline3D& after, const std::function<int(int)>& oldSeg) {
  ASSERT_EQ(after.Segments(), before.Segments());
  for (int j = 0; j < after.Segments(); ++j) {
    int o = oldSeg(j);
    for (float u : {0.0f, 0.2f, 0.5f, 0.7f, 1.0f}) {
      EXPECT_TRUE(Near(after.InterpBezier3D(j, u), before.InterpBezier3D(o, 1.0f - u), 1e-5f))
          << "new segment " << j << " at " << u;
      EXPECT_TRUE(Near(after.InterpBezier3D(j, u, PARAM_NORMALIZED), before.InterpBezier3D(o, 1.0f - u, PARAM_NORMALIZED),
                       1e-4f))
          << "new segment " << j << " at length fraction " << u;
    }
    EXPECT_NEAR(after.SegmentLength(j), before.SegmentLength(o), 1e-5f * before.SegmentLength(o));
  }
}

// Wavy knots with segment 1 straight (its handles stick out, so drawing it as a curve shows)
// and the last one straight when closed.
Spline3D WithLines(int knots, bool closed) {
  Spline3D s = Wavy(knots, closed);
  s.SetLineType(1, LTYPE_LINE);
  if (closed) s.SetLineType(knots - 1, LTYPE_LINE);
  return s;
}

TEST(Spline3DReverse, OpenSplineStartsAtItsOldEnd) {
  for (bool keepFirst : {true, false}) {
    SCOPED_TRACE(keepFirst);
    const int n = 5;
    const Spline3D before = WithLines(n, false);
    Spline3D s = before;
    s.Reverse(keepFirst);
    for (int j = 0; j < n; ++j) {
      const int from = n - 1 - j;
      EXPECT_EQ(s.GetKnotPoint(j), before.GetKnotPoint(from));
      EXPECT_EQ(s.GetInVec(j), before.GetOutVec(from));
      EXPECT_EQ(s.GetOutVec(j), before.GetInVec(from));
    }
    EXPECT_EQ(s.GetLineType(n - 2 - 1), LTYPE_LINE);  // old segment 1 is new segment n - 2 - 1
    ExpectTracesBackwards(before, s, [&](int j) { return n - 2 - j; });
    s.Reverse(keepFirst);
    EXPECT_TRUE(s == before);
  }
}

TEST(Spline3DReverse, ClosedSplineKeepingTheFirstKnot) {
  const int n = 5;
  const Spline3D before = WithLines(n, true);
  Spline3D s = before;
  s.Reverse(true);
  EXPECT_EQ(s.GetKnotPoint(0), before.GetKnotPoint(0));
  for (int j = 1; j < n; ++j) EXPECT_EQ(s.GetKnotPoint(j), before.GetKnotPoint(n - j)) << "knot " << j;
  for (int j = 0; j < n; ++j) {
    EXPECT_EQ(s.GetInVec(j), before.GetOutVec((n - j) % n));
    EXPECT_EQ(s.GetOutVec(j), before.GetInVec((n - j) % n));
  }
  // Old segment 1 (knot 1 to 2) is new segment 3 (new knots 3, 4 = old 2, 1); the closing
  // segment (old knot 4 to 0) becomes new segment 0 (old 0 to 4).
  EXPECT_EQ(s.GetLineType(3), LTYPE_LINE);
  EXPECT_EQ(s.GetLineType(0), LTYPE_LINE);
  EXPECT_EQ(s.GetLineType(1), LTYPE_CURVE);
  ExpectTracesBackwards(before, s, [&](int j) { return (n - 1 - j) % n; });
  s.Reverse(true);
  EXPECT_TRUE(s == before);
}

TEST(Spline3DReverse, ClosedSplineWithoutKeepingTheFirstKnot) {
  const int n = 5;
  const Spline3D before = WithLines(n, true);
  Spline3D s = before;
  s.Reverse(false);
  for (int j = 0; j < n; ++j) EXPECT_EQ(s.GetKnotPoint(j), before.GetKnotPoint(n - 1 - j)) << "knot " << j;
  ExpectTracesBackwards(before, s, [&](int j) { return (2 * n - 2 - j) % n; });
  s.Reverse(false);
  EXPECT_TRUE(s == before);
}

TEST(Spline3DReverse, SingleKnotSwapsItsHandles) {
  Spline3D s;
  s.AddKnot(Knot({1, 1, 0}, {3, 0, 1}, {3, 2, 0}));
  s.SetClosed();
  const Spline3D before = s;
  s.Reverse();
  EXPECT_EQ(s.GetInVec(0), before.GetOutVec(0));
  EXPECT_EQ(s.GetOutVec(0), before.GetInVec(0));
  ExpectTracesBackwards(before, s, [](int) { return 0; });
}

// ---------------------------------------------------------------------------------------------
// Transform and bounding box

TEST(Spline3DTransform, MovesPointsAndHandles) {
  const Matrix3 m = RotateZMatrix(0.6f) * ScaleMatrix(Point3(2, 1, 0.5f)) * TransMatrix(Point3(5, -3, 2));
  const Spline3D before = WithLines(4, true);
  Spline3D s = before;
  s.Transform(m);
  for (int i = 0; i < s.KnotCount(); ++i) {
    EXPECT_TRUE(Near(s.GetKnotPoint(i), before.GetKnotPoint(i) * m, 1e-5f));
    EXPECT_TRUE(Near(s.GetInVec(i), before.GetInVec(i) * m, 1e-5f));
    EXPECT_TRUE(Near(s.GetOutVec(i), before.GetOutVec(i) * m, 1e-5f));
    EXPECT_EQ(s.GetLineType(i), before.GetLineType(i));
    EXPECT_EQ(s.GetKnotType(i), before.GetKnotType(i));
  }
  for (int seg = 0; seg < s.Segments(); ++seg)
    for (float u : {0.1f, 0.5f, 0.9f}) EXPECT_TRUE(Near(s.InterpBezier3D(seg, u), before.InterpBezier3D(seg, u) * m, 1e-4f));
}

// Several matrices in one pass give, bit for bit, the points the matrices one after the other
// give wherever those are finite, identities among them included; a knot that is not finite
// one way is not finite the other way.
TEST(Spline3DTransform, SeveralMatricesInOnePassAsOneAfterTheOther) {
  const Matrix3 identity, turn = RotateZMatrix(0.6f) * ScaleMatrix(Point3(2, 1, 0.5f)),
                move = TransMatrix(Point3(5, -3, 2)), flat = ScaleMatrix(Point3(1, 1, 0));
  struct Case {
    const char* name;
    std::vector<const Matrix3*> ms;
  };
  const Case cases[] = {
      {"identity alone", {&identity}},
      {"identities around a turn", {&identity, &identity, &turn, &identity}},
      {"identity between", {&turn, &identity, &move}},
      {"no identity", {&move, &turn, &flat, &move}},
      {"flattened then identity", {&flat, &identity}},
      {"more than a few", {&move, &turn, &identity, &move, &turn, &identity, &identity, &move, &turn, &flat}},
  };
  const float inf = std::numeric_limits<float>::infinity();
  Spline3D before;
  for (const Point3& p : {Point3(-0.0f, 0.0f, -0.0f), Point3(-0.0f, -2.0f, -3.0f), Point3(1e-40f, -1e-38f, 7.5f),
                          Point3(3e38f, -3e38f, 1.0f), Point3(inf, 0.0f, 1.0f), Point3(1.0f, NAN, 2.0f)})
    before.AddKnot(Knot(p, p * 0.5f, Point3(-0.0f, p.y, 4.0f)));
  const auto finite = [](const Point3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); };
  const auto bits = [](const Point3& p) {
    return std::array<uint32_t, 3>{std::bit_cast<uint32_t>(p.x), std::bit_cast<uint32_t>(p.y),
                                   std::bit_cast<uint32_t>(p.z)};
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Spline3D onePass = before, inTurn = before;
    onePass.Transform(c.ms.data(), static_cast<int>(c.ms.size()));
    for (const Matrix3* m : c.ms) inTurn.Transform(*m);
    for (int i = 0; i < before.KnotCount(); ++i) {
      SCOPED_TRACE(i);
      for (auto point : {&Spline3D::GetKnotPoint, &Spline3D::GetInVec, &Spline3D::GetOutVec}) {
        const Point3 got = (onePass.*point)(i), expected = (inTurn.*point)(i);
        ASSERT_EQ(finite(got), finite(expected));
        if (finite(expected)) {
          EXPECT_EQ(bits(got), bits(expected));
        }
      }
    }
  }
}

// The knots go through the products in vector lanes: every component gets the bits of
// Matrix3::PointTransform (a NaN only needs to be one: which operand's NaN a sum passes on
// follows the compiler's operand order), and the verdict on finiteness finds a value that is
// not finite wherever it sits, also in the last knot of any count.
TEST(Spline3DTransform, LanesGiveThePointProductAndFindWhatIsNotFinite) {
  const float inf = std::numeric_limits<float>::infinity();
  // The first eight stay finite through m; the others overflow or are not finite.
  const float values[] = {0.0f, -0.0f, 1.0f, -2.5f, 1e-40f, -1e-45f, 0.1f, 7.25f, 3e38f, -3e38f, 1e30f, inf, -inf, NAN};
  const Matrix3 m = RotateZMatrix(0.6f) * ScaleMatrix(Point3(2, 1, 0.5f)) * TransMatrix(Point3(5, -3, 2));
  const auto finite = [](const Point3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); };
  const auto same = [](float a, float b) {
    return std::isnan(b) ? std::isnan(a) : std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
  };
  // Knot j of n: nine floats from the table (from its first eight when `finiteOnly`).
  const auto spline = [&](int n, bool finiteOnly) {
    const size_t count = finiteOnly ? 8 : std::size(values);
    Spline3D s;
    for (int j = 0; j < n; ++j) {
      const auto v = [&](int q) { return values[static_cast<size_t>(9 * j + 4 * q) % count]; };
      s.AddKnot(Knot(Point3(v(0), v(1), v(2)), Point3(v(3), v(4), v(5)), Point3(v(6), v(7), v(8))));
    }
    return s;
  };
  for (int n : {0, 1, 3, 4, 5, 64, 65}) {
    SCOPED_TRACE(testing::Message() << n << " knots");
    const Spline3D before = spline(n, false);
    Spline3D s = before;
    const bool verdict = s.Transform(m);
    bool allFinite = true;
    for (int i = 0; i < n; ++i) {
      for (auto point : {&Spline3D::GetKnotPoint, &Spline3D::GetInVec, &Spline3D::GetOutVec}) {
        const Point3 got = (s.*point)(i), expected = m.PointTransform((before.*point)(i));
        EXPECT_TRUE(same(got.x, expected.x) && same(got.y, expected.y) && same(got.z, expected.z)) << "knot " << i;
        allFinite = allFinite && finite(expected);
      }
    }
    EXPECT_EQ(verdict, allFinite);

    // One value that is not finite at each place of the last knot of finite ones; through one matrix and through several with identities among them.
    const Matrix3 identity;
    const Matrix3* const several[] = {&identity, &m, &identity};
    Spline3D clean = spline(n, true);
    EXPECT_TRUE(Spline3D(clean).Transform(m));
    EXPECT_TRUE(Spline3D(clean).Transform(several, 3));
    for (int q = 0; n > 0 && q < 9; ++q) {
      for (float bad : {inf, -inf, NAN}) {
        SCOPED_TRACE(testing::Message() << "float " << q << " of the last knot is " << bad);
        Spline3D s1 = clean;
        SplineKnot k = s1.GetKnot(n - 1);
        Point3 ps[3] = {k.Knot(), k.InVec(), k.OutVec()};
        ps[q / 3][q % 3] = bad;
        s1.SetKnot(n - 1, Knot(ps[0], ps[1], ps[2]));
        Spline3D s2 = s1, s3 = s1;
        EXPECT_FALSE(s1.Transform(m));
        EXPECT_FALSE(s2.Transform(several, 3));
        const Matrix3* const unmixed[] = {&identity};  // + 0: the value stays in its own lane
        EXPECT_FALSE(s3.Transform(unmixed, 1));
      }
    }
  }
}

class Spline3DBBox : public ::testing::Test {
 protected:
  // An arch whose handles reach well past the curve on both sides and above it.
  Spline3D arch = OneSegment({0, 0, 0}, {-2, 4, 1}, {6, 4, -1}, {4, 0, 0});

  // The box of densely sampled curve points under tm.
  static Box3 Sampled(const Spline3D& s, const Matrix3& tm) {
    Box3 b;
    for (int seg = 0; seg < s.Segments(); ++seg)
      for (int i = 0; i <= 20000; ++i) b += s.InterpBezier3D(seg, static_cast<float>(i) / 20000.0f) * tm;
    return b;
  }

  static void ExpectTight(const Box3& box, const Box3& sampled, float eps) {
    ASSERT_FALSE(box.IsEmpty());
    for (int k = 0; k < 3; ++k) {
      EXPECT_LE(box.pmin[k], sampled.pmin[k] + 1e-5f) << "axis " << k;  // holds every point
      EXPECT_GE(box.pmax[k], sampled.pmax[k] - 1e-5f) << "axis " << k;
      EXPECT_NEAR(box.pmin[k], sampled.pmin[k], eps) << "axis " << k;  // and touches the extremes
      EXPECT_NEAR(box.pmax[k], sampled.pmax[k], eps) << "axis " << k;
    }
  }
};

TEST_F(Spline3DBBox, BoxOfTheCurveNotOfItsHandles) {
  Box3 box;
  arch.GetBBox(0, Matrix3(), box);
  ExpectTight(box, Sampled(arch, Matrix3()), 1e-4f);
  // The control cage reaches x in [-2, 6], y up to 4; the curve does not.
  EXPECT_GT(box.pmin.x, -2.0f + 0.5f);
  EXPECT_LT(box.pmin.x, 0.0f);  // but it does bulge past the start knot
  EXPECT_LT(box.pmax.x, 6.0f - 0.5f);
  EXPECT_GT(box.pmax.x, 4.0f);
  EXPECT_NEAR(box.pmax.y, 3.0f, 1e-5f);  // the top of the arch, at u = 1/2
  EXPECT_EQ(box.pmin.y, 0.0f);
}

TEST_F(Spline3DBBox, TransformedBoxIsTheTightBoxOfTheTransformedCurve) {
  // Turned by 35 degrees the arch's box is not the turned box of the untransformed arch.
  const Matrix3 tm = RotateZMatrix(0.61f) * RotateXMatrix(0.3f) * TransMatrix(Point3(10, -5, 3));
  Box3 box;
  arch.GetBBox(0, tm, box);
  ExpectTight(box, Sampled(arch, tm), 1e-4f);
}

TEST_F(Spline3DBBox, SeveralSegmentsLinesAndClosing) {
  Spline3D s = WithLines(5, true);
  const Matrix3 tm = RotateYMatrix(-0.4f) * ScaleMatrix(Point3(1, 2, 3));
  Box3 box;
  s.GetBBox(0, tm, box);
  ExpectTight(box, Sampled(s, tm), 2e-4f);
}

TEST_F(Spline3DBBox, EmptySplineAndSplineWithoutSegments) {
  Spline3D empty;
  Box3 box(Point3(-1, -1, -1), Point3(1, 1, 1));
  empty.GetBBox(0, Matrix3(), box);
  EXPECT_TRUE(box.IsEmpty());

  Spline3D lone;
  lone.AddKnot(Knot({1, 2, 3}, {-5, -5, -5}, {5, 5, 5}));
  lone.GetBBox(0, TransMatrix(Point3(1, 0, 0)), box);
  EXPECT_EQ(box.pmin, Point3(2, 2, 3));
  EXPECT_EQ(box.pmax, Point3(2, 2, 3));
}

}  // namespace
