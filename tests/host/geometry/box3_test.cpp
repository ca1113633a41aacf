// Box3: the empty default, growth by points and boxes, and points with NaN components.

#include "host/geometry/box3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

TEST(Box3, DefaultAndInitAreEmpty) {
  Box3 b;
  EXPECT_TRUE(b.IsEmpty());
  EXPECT_FALSE(b.Contains(Point3()));
  b = Box3(Point3(0, 0, 0), Point3(1, 1, 1));
  EXPECT_FALSE(b.IsEmpty());
  // The box holds a real volume at this point, so Init has to discard existing bounds, not just
  // leave an empty box empty.
  b.Init();
  EXPECT_TRUE(b.IsEmpty());
  // Empty in a single axis is empty.
  EXPECT_TRUE(Box3(Point3(0, 0, 0), Point3(1, -1, 1)).IsEmpty());
}

TEST(Box3, GrowsToHoldEveryPoint) {
  const std::vector<Point3> pts = {{1, 2, 3}, {-4, 5, 0}, {2, -1, 7}, {0, 0, -2}};
  Box3 b;
  for (const Point3& p : pts) b += p;
  EXPECT_EQ(b.pmin, Point3(-4, -1, -2));
  EXPECT_EQ(b.pmax, Point3(2, 5, 7));
  for (const Point3& p : pts) EXPECT_TRUE(b.Contains(p));
  EXPECT_FALSE(b.Contains(Point3(2.5f, 0, 0)));
  // Centre and width come from the extremes per axis: x runs from -4 to 2, giving centre -1 and
  // width 6; z runs from -2 to 7, giving 2.5 and 9.
  EXPECT_EQ(b.Center(), Point3(-1, 2, 2.5f));
  EXPECT_EQ(b.Width(), Point3(6, 6, 9));

  Box3 one;
  // One point gives a box of zero width that still counts as non-empty. A box is empty when a
  // minimum exceeds its maximum, not when they are equal.
  one += Point3(3, 3, 3);
  EXPECT_FALSE(one.IsEmpty());
  EXPECT_EQ(one.pmin, one.pmax);
}

TEST(Box3, UnionWithBoxes) {
  Box3 a(Point3(0, 0, 0), Point3(1, 1, 1));
  // The added box sticks out at low x and high y, so those two bounds move and the other four
  // stay.
  a += Box3(Point3(-1, 0.5f, 0.5f), Point3(0.5f, 3, 0.5f));
  EXPECT_EQ(a.pmin, Point3(-1, 0, 0));
  EXPECT_EQ(a.pmax, Point3(1, 3, 1));

  Box3 before = a;
  a += Box3();  // an empty box adds nothing
  EXPECT_EQ(a.pmin, before.pmin);
  EXPECT_EQ(a.pmax, before.pmax);

  Box3 e;
  e += before;
  EXPECT_EQ(e.pmin, before.pmin);
  EXPECT_EQ(e.pmax, before.pmax);
}

TEST(Box3, NaNComponentsAreIgnored) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<Point3> pts;
    Point3 lo, hi;
  };
  const Case cases[] = {
      {"NaN first", {{nan, 5, nan}, {0, 0, 0}, {1, 1, 1}}, {0, 0, 0}, {1, 5, 1}},
      {"NaN between", {{0, 0, 0}, {nan, 5, nan}, {1, 1, 1}}, {0, 0, 0}, {1, 5, 1}},
      {"NaN last", {{0, 0, 0}, {1, 1, 1}, {-3, nan, 9}}, {-3, 0, 0}, {1, 1, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Box3 b;
    for (const Point3& p : c.pts) b += p;
    EXPECT_EQ(b.pmin, c.lo);
    EXPECT_EQ(b.pmax, c.hi);
  }
  Box3 b;
  // Each axis is tracked separately: the second point supplies y and z, the third supplies x, and
  // the box becomes non-empty once no axis is missing.
  b += Point3(nan, nan, nan);
  EXPECT_TRUE(b.IsEmpty());
  b += Point3(nan, 1, 1);
  EXPECT_TRUE(b.IsEmpty());  // no x has been seen yet
  b += Point3(2, nan, nan);
  EXPECT_FALSE(b.IsEmpty());
  EXPECT_EQ(b.pmin, Point3(2, 1, 1));
  EXPECT_EQ(b.pmax, Point3(2, 1, 1));
}

}  // namespace
