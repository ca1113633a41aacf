// Arc-length parameterisation of Bezier segments, checked against an independent dense
// integration and a bisection on it: the parameter ParamAtFraction gives for a length fraction
// t must lie within 1e-5 of the length of t of the way along the curve, and so must the point
// InterpBezier3D gives.

#include "host/geometry/arc_length.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "host/geometry/spline3d.h"
#include "tests/host/host_test_util.h"

using hosttest::OneSegment;

namespace {

struct P3d {
  double x, y, z;
};

P3d ToD(const Point3& p) { return {p.x, p.y, p.z}; }

double Dist2(const P3d& a, const P3d& b) {
  double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

// The curve in double precision, with a cumulative arc-length table at kSamples + 1 evenly
// spaced parameters (Simpson's rule on each interval).
class ReferenceCurve {
 public:
  static constexpr int kSamples = 100000;

  explicit ReferenceCurve(const BezierSegment& s) : c_{ToD(s.p0), ToD(s.p1), ToD(s.p2), ToD(s.p3)} {
    cum_.resize(kSamples + 1);
    cum_[0] = 0.0;
    for (int k = 0; k < kSamples; ++k) cum_[k + 1] = cum_[k] + Simpson(U(k), U(k + 1), 1);
  }

  double Length() const { return cum_.back(); }

  P3d Eval(double u) const {
    double v = 1.0 - u, b0 = v * v * v, b1 = 3 * v * v * u, b2 = 3 * v * u * u, b3 = u * u * u;
    return {b0 * c_[0].x + b1 * c_[1].x + b2 * c_[2].x + b3 * c_[3].x,
            b0 * c_[0].y + b1 * c_[1].y + b2 * c_[2].y + b3 * c_[3].y,
            b0 * c_[0].z + b1 * c_[1].z + b2 * c_[2].z + b3 * c_[3].z};
  }

  // Arc length from the segment start to parameter u.
  double ArcAt(double u) const {
    int k = std::clamp(static_cast<int>(u * kSamples), 0, kSamples - 1);
    return cum_[k] + Simpson(U(k), u, 8);
  }

  // The parameter at which the arc length from the start reaches `arc`, by bisection.
  double ParamAt(double arc) const {
    double lo = 0.0, hi = 1.0;
    for (int i = 0; i < 60; ++i) {
      const double mid = 0.5 * (lo + hi);
      (ArcAt(mid) < arc ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
  }

 private:
  static double U(int k) { return static_cast<double>(k) / kSamples; }

  double Speed(double u) const {
    double v = 1.0 - u, a = 3 * v * v, b = 6 * v * u, c = 3 * u * u;
    double dx = a * (c_[1].x - c_[0].x) + b * (c_[2].x - c_[1].x) + c * (c_[3].x - c_[2].x);
    double dy = a * (c_[1].y - c_[0].y) + b * (c_[2].y - c_[1].y) + c * (c_[3].y - c_[2].y);
    double dz = a * (c_[1].z - c_[0].z) + b * (c_[2].z - c_[1].z) + c * (c_[3].z - c_[2].z);
    return std::sqrt(dx * dx + dy * dy + dz * dz);
  }

  double Simpson(double a, double b, int pieces) const {
    double h = (b - a) / pieces, sum = 0.0;
    for (int i = 0; i < pieces; ++i) {
      double x = a + i * h;
      sum += Speed(x) + 4.0 * Speed(x + 0.5 * h) + Speed(x + h);
    }
    return sum * h / 6.0;
  }

  std::array<P3d, 4> c_;
  std::vector<double> cum_;
};

// Length fractions to try: a fine even grid (a cusp's trouble spot is narrow), fractions
// near the ends, every 256th and the float just below it (where the inverse's pieces meet),
// and seeded random values.
const std::vector<float>& Fractions() {
  static const std::vector<float> ts = [] {
    std::vector<float> v;
    for (int i = 0; i <= 1000; ++i) v.push_back(static_cast<float>(i) / 1000.0f);
    for (float t : {1e-6f, 1e-4f, 0.9999f, 0.999999f}) v.push_back(t);
    for (int k = 1; k < 256; ++k) {
      v.push_back(static_cast<float>(k) / 256.0f);
      v.push_back(std::nextafter(static_cast<float>(k) / 256.0f, 0.0f));
    }
    std::mt19937 rng(4242);
    std::uniform_real_distribution<float> d(0.0f, 1.0f);
    for (int i = 0; i < 200; ++i) v.push_back(d(rng));
    return v;
  }();
  return ts;
}

// Every fraction of segment `seg` lands within 1e-5 x length of the arc length it asks for,
// both as the table's parameter (in double precision) and as the point of the spline (in
// float, so within the rounding of its coordinates too); the segment length matches the
// reference to 1e-6.
void ExpectArcLengthAccurate(const Spline3D& spline, int seg) {
  const BezierSegment bez = spline.GetSegment(seg);
  const ReferenceCurve ref(bez);
  const ArcLengthTable table(bez);
  const double length = ref.Length();
  ASSERT_GT(length, 0.0);
  EXPECT_NEAR(spline.SegmentLength(seg), length, 1e-6 * length);

  double extent = 0.0;  // the size of the coordinates, which bounds the float rounding of a point
  for (const Point3& p : {bez.p0, bez.p1, bez.p2, bez.p3})
    extent = std::max({extent, double(std::fabs(p.x)), double(std::fabs(p.y)), double(std::fabs(p.z))});
  const double pointTol = 1e-5 * length + 4e-7 * extent;

  for (float t : Fractions()) {
    const double want = double(t) * length;
    const double u = table.ParamAtFraction(t);
    EXPECT_LE(std::fabs(ref.ArcAt(u) - want), 1e-5 * length) << "t " << t << ": parameter " << u;
    const Point3 p = spline.InterpBezier3D(seg, t, PARAM_NORMALIZED);
    ASSERT_TRUE(IsFinite(p)) << "t " << t;
    const double off = std::sqrt(Dist2(ToD(p), ref.Eval(ref.ParamAt(want))));
    EXPECT_LE(off, pointTol) << "t " << t << ": the point lies " << off << " from the one at its arc length";
  }
}

struct CurveCase {
  const char* name;
  Point3 p0, p1, p2, p3;
};

const CurveCase kCurves[] = {
    {"Straight", {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}},
    {"StraightUnevenHandles", {0, 0, 0}, {2.5f, 0, 0}, {2.9f, 0, 0}, {3, 0, 0}},
    {"StraightDiagonal", {-1, 2, 3}, {0, 2.5f, 4}, {2, 3.5f, 6}, {3, 4, 7}},
    {"GentleCurve", {0, 0, 0}, {1, 0.3f, 0}, {2, 0.3f, 0.1f}, {3, 0, 0}},
    {"QuarterCircle", {10, 0, 0}, {10, 5.5228f, 0}, {5.5228f, 10, 0}, {0, 10, 0}},
    {"SShape", {0, 0, 0}, {2, 2, 0}, {1, -2, 1}, {3, 0, 1}},
    {"SShapeFarFromOrigin", {100, 50, -20}, {102, 52, -20}, {101, 48, -19}, {103, 50, -19}},
    {"Loop", {0, 0, 0}, {4, 3, 0}, {-1, 3, 0}, {3, 0, 0}},
    {"LoopLargeAndFarOut", {2e4f, -1e4f, 5e3f}, {6e4f, 2e4f, 5e3f}, {1e4f, 2e4f, 5e3f}, {5e4f, -1e4f, 5e3f}},
    {"NearCusp", {0, 0, 0}, {5, 5, 0}, {0.1f, 5, 0}, {5, 0, 0}},
    {"NearCuspTighter", {0, 0, 0}, {1, 1, 0}, {0.002f, 1, 0}, {1, 0, 0}},
    {"Cusp", {0, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 0, 0}},
    // Cusps away from the middle: the derivative vanishes at u = 0.3, 0.7753 and 0.8494.
    {"OffCentreCusp", {0, 0, 0}, {1, 1, 0}, {-0.380952f, 0.047619f, 0}, {0.619048f, -0.952381f, 0}},
    {"LateCusp", {0, 0, 0}, {1, 1, 0}, {-0.870101f, 2.580277f, -0.517557f}, {0.129899f, 1.580277f, -0.217557f}},
    {"LaterCusp", {0, 0, 0}, {1, 1, 0}, {-1.908704f, 3.731402f, -0.846016f}, {-0.908704f, 2.731402f, -0.546016f}},
    {"CrossedHandlesOnAnAxis", {0, 0, 0}, {3, 0.01f, 0}, {0, 0.01f, 0}, {3, 0, 0}},
    {"HandlesOnKnots", {0, 0, 0}, {0, 0, 0}, {3, 1, -2}, {3, 1, -2}},
    {"StartHandleOnKnot", {0, 0, 0}, {0, 0, 0}, {2, 2, 0}, {3, 0, 0}},
    {"EndHandleOnKnot", {0, 0, 0}, {1, 2, 1}, {3, 0, 0}, {3, 0, 0}},
    {"HandlesSwappedToOtherEnd", {0, 0, 0}, {3, 1, 0}, {0, 1, 0}, {3, 0, 0}},
    {"Tiny", {1, 1, 1}, {1.001f, 1.0005f, 1}, {1.002f, 1.0005f, 1}, {1.003f, 1, 1}},
    // Both handles on one point: a cusp-like turn where the speed nearly stops.
    {"HandlesOnTopOfEachOther", {0, 0, 0}, {2, 2, 0}, {2, 2, 0}, {3, 0, 0}},
    {"HandlesOnTopOfEachOtherOnTheChord", {0, 0, 0}, {1.5f, 0, 0}, {1.5f, 0, 0}, {3, 0, 0}},
    {"AllHandlesAtTheStart", {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {3, 0, 0}},
    // The speed near the ends a thousandth of that in the middle.
    {"VeryUnevenSpeed", {0, 0, 0}, {0.001f, 0, 0}, {2.999f, 0, 0}, {3, 0, 0}},
    {"VeryUnevenSpeedCurved", {0, 0, 0}, {0.001f, 0.001f, 0}, {3, 3, 1}, {3, 0, 0}},
    {"VeryUnevenSpeedOneEnd", {0, 0, 0}, {2.999f, 0.5f, 0}, {3, 0.001f, 0}, {3, 0, 0}},
};

void PrintTo(const CurveCase& c, std::ostream* os) { *os << c.name; }

class ArcLength : public ::testing::TestWithParam<CurveCase> {};

TEST_P(ArcLength, NormalizedParameterFollowsArcLength) {
  const CurveCase& c = GetParam();
  ExpectArcLengthAccurate(OneSegment(c.p0, c.p1, c.p2, c.p3), 0);
}

TEST_P(ArcLength, SegmentInsideALongerSplineUsesItsOwnTable) {
  // The same curve as segment 1 of three, between two unrelated segments.
  const CurveCase& c = GetParam();
  Spline3D s;
  s.AddKnot(SplineKnot(c.p0 - Point3(5, 0, 0), c.p0, c.p0 + Point3(-4, 3, 0)));
  s.AddKnot(SplineKnot(c.p0, c.p0 + Point3(-1, 1, 0), c.p1));
  s.AddKnot(SplineKnot(c.p3, c.p2, c.p3 + Point3(0, 4, 4)));
  s.AddKnot(SplineKnot(c.p3 + Point3(0, 9, 0), c.p3 + Point3(2, 9, 0), c.p3));
  ASSERT_EQ(s.Segments(), 3);
  ExpectArcLengthAccurate(s, 1);
  double sum = 0.0;
  for (int seg = 0; seg < 3; ++seg) sum += ReferenceCurve(s.GetSegment(seg)).Length();
  EXPECT_NEAR(s.SplineLength(), sum, 1e-6 * sum);
}

TEST_P(ArcLength, ParamAtFractionIsMonotonic) {
  // Across the inverse's cells and the parts it solves by iteration alike, the parameter
  // never steps back as the fraction grows.
  const CurveCase& c = GetParam();
  const ArcLengthTable table(BezierSegment{c.p0, c.p1, c.p2, c.p3});
  double prev = 0.0;
  for (int i = 0; i <= 4096 * 3; ++i) {
    const double f = i / (4096.0 * 3);
    const double u = table.ParamAtFraction(f);
    ASSERT_GE(u, prev) << "fraction " << f;
    ASSERT_LE(u, 1.0);
    prev = u;
  }
  EXPECT_EQ(table.ParamAtFraction(0.0), 0.0);
  EXPECT_EQ(table.ParamAtFraction(1.0), 1.0);
}

INSTANTIATE_TEST_SUITE_P(Curves, ArcLength, ::testing::ValuesIn(kCurves),
                         [](const ::testing::TestParamInfo<CurveCase>& info) { return std::string(info.param.name); });

// Seeded random segments, a third of them with handles on each other or on a knot, hold the
// same bound at a grid of fractions.
TEST(ArcLengthTable, RandomSegmentsFollowArcLength) {
  std::mt19937 rng(20261225);
  std::uniform_real_distribution<float> coord(-5.0f, 5.0f);
  auto point = [&] { return Point3(coord(rng), coord(rng), coord(rng)); };
  for (int n = 0; n < 60; ++n) {
    BezierSegment seg{point(), point(), point(), point()};
    if (n % 6 == 1) seg.p2 = seg.p1;
    if (n % 6 == 3) seg.p1 = seg.p0;
    if (n % 6 == 5) seg.p2 = seg.p3;
    const ReferenceCurve ref(seg);
    const ArcLengthTable table(seg);
    const double length = ref.Length();
    ASSERT_NEAR(table.Length(), length, 1e-6 * length) << "segment " << n;
    for (int i = 0; i <= 500; ++i) {
      const double f = i / 500.0;
      const double u = table.ParamAtFraction(f);
      ASSERT_LE(std::fabs(ref.ArcAt(u) - f * length), 1e-5 * length) << "segment " << n << ", fraction " << f;
    }
  }
}

TEST(ArcLengthEdgeCases, ClosedSplineOfOneKnotIsALoopFromTheKnotBackToIt) {
  Spline3D s;
  s.AddKnot(SplineKnot(Point3(1, 1, 0), Point3(3, 0, 1), Point3(3, 2, 0)));
  s.SetClosed();
  ASSERT_EQ(s.Segments(), 1);
  const BezierSegment seg = s.GetSegment(0);
  EXPECT_EQ(seg.p0, Point3(1, 1, 0));
  EXPECT_EQ(seg.p1, Point3(3, 2, 0));  // out handle of the knot
  EXPECT_EQ(seg.p2, Point3(3, 0, 1));  // its in handle
  EXPECT_EQ(seg.p3, Point3(1, 1, 0));
  ExpectArcLengthAccurate(s, 0);
  EXPECT_EQ(s.InterpBezier3D(0, 0.0f, PARAM_NORMALIZED), Point3(1, 1, 0));
  EXPECT_EQ(s.InterpBezier3D(0, 1.0f, PARAM_NORMALIZED), Point3(1, 1, 0));
}

TEST(ArcLengthEdgeCases, ZeroLengthSegmentAnswersItsKnot) {
  const Point3 k(1, 2, 3);
  Spline3D s = OneSegment(k, k, k, k);
  EXPECT_EQ(s.SegmentLength(0), 0.0f);
  EXPECT_EQ(s.SplineLength(), 0.0f);
  for (float t : {0.0f, 0.25f, 0.5f, 1.0f, -1.0f, 2.0f, std::nanf("")}) {
    EXPECT_EQ(s.InterpBezier3D(0, t, PARAM_NORMALIZED), k) << "t " << t;
  }
}

TEST(ArcLengthEdgeCases, SegmentWithoutAFiniteLengthAnswersTheFraction) {
  // A point that is not a number, or an infinite one: no length to follow, and every
  // fraction is its own parameter.
  const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
  const BezierSegment segs[] = {
      {{0, 0, 0}, {nan, 1, 0}, {2, 1, 0}, {3, 0, 0}},
      {{0, 0, 0}, {1, 1, 0}, {2, inf, 0}, {3, 0, 0}},
      {{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {-inf, 0, 0}},
  };
  for (const BezierSegment& seg : segs) {
    const ArcLengthTable table(seg);
    for (int i = 0; i <= 64; ++i) EXPECT_EQ(table.ParamAtFraction(i / 64.0), i / 64.0) << "fraction " << i / 64.0;
  }
}

TEST(ArcLengthEdgeCases, FractionsOutsideTheSegmentAndNaNAreClamped) {
  Spline3D s = OneSegment({0, 0, 0}, {2, 2, 0}, {1, -2, 1}, {3, 0, 1});
  const Point3 start = s.GetKnotPoint(0), end = s.GetKnotPoint(1);
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float t;
    Point3 expected;
  };
  for (const Case& c : {Case{-0.5f, start}, Case{-inf, start}, Case{std::nanf(""), start}, Case{-0.0f, start},
                        Case{1.5f, end}, Case{inf, end}, Case{1.0f, end}, Case{0.0f, start}}) {
    EXPECT_EQ(s.InterpBezier3D(0, c.t, PARAM_NORMALIZED), c.expected) << "t " << c.t;
  }
}

TEST(ArcLengthEdgeCases, SimpleParameterIsTheBezierParameter) {
  Spline3D s = OneSegment({0, 0, 0}, {2.5f, 0, 0}, {2.9f, 0, 0}, {3, 0, 0});
  const BezierSegment seg = s.GetSegment(0);
  for (float t : {0.0f, 0.1f, 0.5f, 0.9f, 1.0f}) {
    EXPECT_EQ(s.InterpBezier3D(0, t, PARAM_SIMPLE), seg.Eval(t));
    EXPECT_EQ(s.InterpBezier3D(0, t), seg.Eval(t));
  }
  // The uneven handles crowd the curve toward its end: half the parameter is far past half
  // the length, which the normalised parameter corrects.
  EXPECT_GT(s.InterpBezier3D(0, 0.5f, PARAM_SIMPLE).x, 2.0f);
  EXPECT_NEAR(s.InterpBezier3D(0, 0.5f, PARAM_NORMALIZED).x, 1.5f, 1e-4f);
}

// The inverse's data are built by the first call; threads that call at once on a fresh
// table all answer what a table used from one thread answers.
TEST(ArcLengthTable, ThreadsCallingAtOnceAnswerTheSame) {
  const BezierSegment seg{{0, 0, 0}, {2, 2, 0}, {1, -2, 1}, {3, 0, 1}};
  std::vector<double> expected;
  const ArcLengthTable alone(seg);
  for (int i = 0; i <= 1000; ++i) expected.push_back(alone.ParamAtFraction(i / 1000.0));
  for (int round = 0; round < 20; ++round) {
    const ArcLengthTable shared(seg);
    std::vector<std::vector<double>> answers(4);
    std::vector<std::thread> threads;
    for (std::vector<double>& out : answers)
      threads.emplace_back([&shared, &out] {
        for (int i = 0; i <= 1000; ++i) out.push_back(shared.ParamAtFraction(i / 1000.0));
      });
    for (std::thread& t : threads) t.join();
    for (const std::vector<double>& out : answers) ASSERT_EQ(out, expected) << "round " << round;
  }
  const ArcLengthTable copied(alone);  // takes the built data along
  EXPECT_EQ(copied.ParamAtFraction(0.37), alone.ParamAtFraction(0.37));
}

TEST(ArcLengthTable, DerivativeMatchesDifferenceOfPoints) {
  const BezierSegment seg{{0, 0, 0}, {2, 2, 0}, {1, -2, 1}, {3, 0, 1}};
  for (double u : {0.0, 0.2, 0.5, 0.8, 1.0}) {
    const double h = 1e-4;
    double ua = std::max(0.0, u - h), ub = std::min(1.0, u + h);
    Point3 diff = (seg.Eval(ub) - seg.Eval(ua)) / static_cast<float>(ub - ua);
    EXPECT_TRUE(hosttest::Near(seg.Derivative(u), diff, 2e-2f)) << "u " << u;
  }
}

}  // namespace
