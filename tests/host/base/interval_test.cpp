// Interval: the empty interval, FOREVER, and intersection.

#include "host/base/time.h"

#include <gtest/gtest.h>

namespace {

TEST(Interval, EmptyAndForever) {
  EXPECT_TRUE(Interval().Empty());
  EXPECT_TRUE(NEVER.Empty());
  EXPECT_FALSE(FOREVER.Empty());
  // Starts one above TIME_NegInfinity, which is not checked itself; TIME_PosInfinity is, and
  // counts as inside.
  for (TimeValue t : {TIME_NegInfinity + 1, -4800, 0, 4800, TIME_PosInfinity}) {
    EXPECT_TRUE(FOREVER.InInterval(t)) << t;
    EXPECT_FALSE(NEVER.InInterval(t)) << t;
  }
  Interval i(0, 100);
  i.SetEmpty();
  EXPECT_TRUE(i.Empty());
  i.SetInfinite();
  EXPECT_TRUE(i == FOREVER);
  // An instant starts and ends at 25; both ends belong to an interval, so 25 is inside and its
  // neighbours are not.
  i.SetInstant(25);
  EXPECT_TRUE(i.InInterval(25));
  EXPECT_FALSE(i.InInterval(24));
  EXPECT_FALSE(i.InInterval(26));
}

TEST(Interval, IntersectionKeepsTheCommonPart) {
  struct Case {
    Interval a, b, expected;
  };
  // The later start and the earlier end make the result: 0..100 with 100..200 gives 100..100. With
  // 101..200 the start would pass the end, 101 over 100, and NEVER is expected.
  const Case cases[] = {
      {{0, 100}, {50, 200}, {50, 100}},   // overlapping
      {{0, 100}, {20, 30}, {20, 30}},     // nested
      {{0, 100}, {100, 200}, {100, 100}}, // touching: one instant
      {{0, 100}, {101, 200}, NEVER},      // disjoint
      {{0, 100}, FOREVER, {0, 100}},
      {FOREVER, FOREVER, FOREVER},
      {{0, 100}, NEVER, NEVER},
      {NEVER, {0, 100}, NEVER},
      {{-500, -100}, {-300, 0}, {-300, -100}},
  };
  for (const Case& c : cases) {
    Interval x = c.a;
    x &= c.b;
    EXPECT_TRUE(x == c.expected) << "[" << c.a.Start() << ", " << c.a.End() << "] & [" << c.b.Start() << ", "
                                 << c.b.End() << "] gave [" << x.Start() << ", " << x.End() << "]";
    // The operands swapped have to give the same interval.
    Interval y = c.b;
    y &= c.a;
    EXPECT_TRUE(y == x);
  }
}

}  // namespace
