// The lengths a table measures in vector lanes, in every build this processor runs, against the
// plain scalar arithmetic (arc_length_reference.h), bit for bit: every cumulative length, every
// interval's one-rule flag, the tolerance, and the single rules the inverse integrates with, on
// segments of every shape and size.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "host/geometry/arc_length.h"
#include "tests/host/geometry/arc_length_reference.h"

struct ArcLengthTableInternals {
  static arc_reference::Lengths Of(const ArcLengthTable& t) { return {t.cumulative_, t.oneRule_, t.tol_}; }
  static SpeedQuadratic Quadratic(const ArcLengthTable& t) { return t.d_; }
};

namespace {

uint64_t Bits(double v) {
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

std::string Exact(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%a", v);
  return text;
}

// The first difference from the reference, or an empty string.
std::string Difference(const arc_reference::Lengths& got, const arc_reference::Lengths& want) {
  if (Bits(got.tol) != Bits(want.tol)) return "tolerance " + Exact(got.tol) + " against " + Exact(want.tol);
  for (size_t i = 0; i < got.cumulative.size(); ++i)
    if (Bits(got.cumulative[i]) != Bits(want.cumulative[i]))
      return "length at u = " + std::to_string(i) + " / 16: " + Exact(got.cumulative[i]) + " against " +
             Exact(want.cumulative[i]);
  for (size_t i = 0; i < got.oneRule.size(); ++i)
    if (got.oneRule[i] != want.oneRule[i]) return "one-rule flag of interval " + std::to_string(i);
  return "";
}

std::string Difference(const SpeedQuadratic& got, const SpeedQuadratic& want) {
  for (int k = 0; k < 3; ++k)
    for (const auto& [g, w] : {std::pair{got.d0[k], want.d0[k]}, {got.d1[k], want.d1[k]}, {got.d2[k], want.d2[k]}})
      if (Bits(g) != Bits(w))
        return "derivative coefficient of axis " + std::to_string(k) + ": " + Exact(g) + " against " + Exact(w);
  return "";
}

// The ranges the inverse integrates over, from an interval's start to a parameter inside it,
// and a few more: every whole interval, the whole segment, an empty range, and seeded random
// ones.
std::vector<std::pair<double, double>> Ranges() {
  std::vector<std::pair<double, double>> r{{0.0, 1.0}, {0.5, 0.5}, {0.0, 0.0}, {1.0, 1.0}};
  for (int i = 0; i < 16; ++i) r.push_back({i / 16.0, (i + 1) / 16.0});
  std::mt19937 rng(77);
  std::uniform_real_distribution<double> d(0.0, 1.0);
  for (int n = 0; n < 64; ++n) {
    const double a = std::floor(d(rng) * 16.0) / 16.0;
    r.push_back({a, a + d(rng) / 16.0});
  }
  return r;
}

struct Case {
  const char* name;
  BezierSegment seg;
};

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kDenormal = std::numeric_limits<float>::denorm_min();

const Case kCases[] = {
    {"Gentle", {{0, 0, 0}, {1, 0.3f, 0}, {2, 0.3f, 0.1f}, {3, 0, 0}}},
    {"QuarterCircle", {{10, 0, 0}, {10, 5.5228f, 0}, {5.5228f, 10, 0}, {0, 10, 0}}},
    {"SShapeIn3D", {{0, 0, 0}, {2, 2, 0}, {1, -2, 1}, {3, 0, 1}}},
    {"Cusp", {{0, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 0, 0}}},
    {"OffCentreCusp", {{0, 0, 0}, {1, 1, 0}, {-0.380952f, 0.047619f, 0}, {0.619048f, -0.952381f, 0}}},
    {"NearCusp", {{0, 0, 0}, {1, 1, 0}, {0.002f, 1, 0}, {1, 0, 0}}},
    {"Loop", {{0, 0, 0}, {4, 3, 0}, {-1, 3, 0}, {3, 0, 0}}},
    {"HandlesOnTopOfEachOther", {{0, 0, 0}, {2, 2, 0}, {2, 2, 0}, {3, 0, 0}}},
    {"HandlesOnKnots", {{0, 0, 0}, {0, 0, 0}, {3, 1, -2}, {3, 1, -2}}},
    {"AllPointsEqual", {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}}},
    {"Collinear", {{0, 0, 0}, {2.5f, 0, 0}, {2.9f, 0, 0}, {3, 0, 0}}},
    {"CollinearDoublingBack", {{0, 0, 0}, {3, 3, 3}, {-1, -1, -1}, {1, 1, 1}}},
    {"Huge", {{0, 0, 0}, {1e30f, 2e30f, 0}, {3e30f, -1e30f, 1e30f}, {4e30f, 0, 0}}},
    {"HugeLoopNearFloatMax", {{-3e38f, 0, 0}, {3e38f, 3e38f, 0}, {-3e38f, 3e38f, 0}, {3e38f, 0, 3e38f}}},
    {"Tiny", {{0, 0, 0}, {1e-30f, 2e-30f, 0}, {3e-30f, -1e-30f, 1e-30f}, {4e-30f, 0, 0}}},
    {"Denormal", {{0, 0, 0}, {kDenormal, 3 * kDenormal, 0}, {7 * kDenormal, 0, kDenormal}, {9 * kDenormal, 0, 0}}},
    {"InfiniteHandle", {{0, 0, 0}, {1, 1, 0}, {2, kInf, 0}, {3, 0, 0}}},
    {"InfinitiesOfBothSigns", {{-kInf, 0, 0}, {1, 1, 0}, {2, 1, 0}, {kInf, 0, 0}}},
    {"NaNHandle", {{0, 0, 0}, {std::nanf(""), 1, 0}, {2, 1, 0}, {3, 0, 0}}},
};

// Every table, from each build and from the one the processor chose, holds the reference's bits.
TEST(ArcLengthLanes, EveryBuildMeasuresTheBitsOfThePlainArithmetic) {
  const std::vector<ArcLengthTable::Build> builds = ArcLengthTable::Builds();
  int subdivided = 0;  // cases where some interval took more than one rule
  for (const Case& c : kCases) {
    const arc_reference::Lengths want = arc_reference::Measure(c.seg).Result();
    for (const ArcLengthTable::Build& build : builds)
      EXPECT_EQ(Difference(ArcLengthTableInternals::Of(ArcLengthTable(c.seg, build)), want), "")
          << c.name << ", build " << build.name;
    EXPECT_EQ(Difference(ArcLengthTableInternals::Of(ArcLengthTable(c.seg)), want), "") << c.name;
    for (bool one : want.oneRule) subdivided += one ? 0 : 1;
  }
  EXPECT_GT(subdivided, 0) << "no case reaches the adaptive subdivision";
}

TEST(ArcLengthLanes, EveryBuildsSingleRuleHasTheBitsOfThePlainRule) {
  const std::vector<ArcLengthTable::Build> builds = ArcLengthTable::Builds();
  const std::vector<std::pair<double, double>> ranges = Ranges();
  for (const Case& c : kCases) {
    const arc_reference::Measure ref(c.seg);
    const SpeedQuadratic q = ref.Quadratic();
    ASSERT_EQ(Difference(ArcLengthTableInternals::Quadratic(ArcLengthTable(c.seg)), q), "") << c.name;
    for (const ArcLengthTable::Build& build : builds)
      for (const auto& [a, b] : ranges) {
        const double want = ref.Integral(a, b), got = build.rule(q, a, b);
        // Which NaN a sum passes on follows the order of its operands: the sign of one may differ.
        if (std::isnan(want)) {
          EXPECT_TRUE(std::isnan(got)) << c.name << ", build " << build.name << ", " << a << " to " << b;
          continue;
        }
        EXPECT_EQ(Exact(got), Exact(want)) << c.name << ", build " << build.name << ", " << a << " to " << b;
      }
  }
}

// Seeded random segments of every magnitude a float takes, a quarter of them with a handle
// on the other or on a knot.
TEST(ArcLengthLanes, RandomSegmentsOfEveryScaleMatchBitForBit) {
  std::mt19937 rng(1414);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::uniform_int_distribution<int> exponent(-140, 120);
  const std::vector<ArcLengthTable::Build> builds = ArcLengthTable::Builds();
  for (int n = 0; n < 2000; ++n) {
    const float scale = std::ldexp(1.0f, exponent(rng));
    auto point = [&] { return Point3(unit(rng) * scale, unit(rng) * scale, unit(rng) * scale); };
    BezierSegment seg{point(), point(), point(), point()};
    if (n % 8 == 1) seg.p2 = seg.p1;
    if (n % 8 == 3) seg.p1 = seg.p0;
    const arc_reference::Lengths want = arc_reference::Measure(seg).Result();
    for (const ArcLengthTable::Build& build : builds)
      ASSERT_EQ(Difference(ArcLengthTableInternals::Of(ArcLengthTable(seg, build)), want), "")
          << "segment " << n << " at scale " << scale << ", build " << build.name;
  }
}

}  // namespace
