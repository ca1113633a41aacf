#pragma once
// Arc length of one cubic Bezier segment, and its inverse: the Bezier parameter at which a
// given fraction of the segment's length is reached. Everything is computed in double
// precision from the segment's four control points.

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cmath>
#include <vector>

#include "host/geometry/point3.h"
#include "host/geometry/segment_speed.h"

// The cubic Bernstein weights at one Bezier parameter: a caller that evaluates many
// segments at the same parameters computes them once.
struct CubicWeights {
  double b0 = 1.0, b1 = 0.0, b2 = 0.0, b3 = 0.0;

  static CubicWeights At(double u) {
    const double v = 1.0 - u;
    return {v * v * v, 3.0 * v * v * u, 3.0 * v * u * u, u * u * u};
  }
};

struct BezierSegment {
  Point3 p0, p1, p2, p3;  // start, out handle of the start, in handle of the end, end

  Point3 Eval(double u) const { return Eval(CubicWeights::At(u)); }  // the point at Bezier parameter u
  // The point at the parameter the weights were computed for.
  Point3 Eval(const CubicWeights& w) const {
    return Point3(static_cast<float>(w.b0 * p0.x + w.b1 * p1.x + w.b2 * p2.x + w.b3 * p3.x),
                  static_cast<float>(w.b0 * p0.y + w.b1 * p1.y + w.b2 * p2.y + w.b3 * p3.y),
                  static_cast<float>(w.b0 * p0.z + w.b1 * p1.z + w.b2 * p2.z + w.b3 * p3.z));
  }
  Point3 Derivative(double u) const;  // dB/du
};

// The inverse is answered from cells over equal parts of the length, without a search, a
// division or a square root: the asked fraction f picks one of kSlots slots by scaling alone, the
// slot names its cell, and the parameter is a polynomial of degree six of the place across the
// cell: it goes through the parameters at the cell's ends and middle, with the first two
// derivatives of the parameter by the length at the ends. The cells start as kCells equal
// parts of the length; each is checked at build to within kTolerance of the length and
// halved where it misses, down to 1 / kSlots of the length. A slot that no cell covers (a cusp
// or a sharp bend, a speed near zero at an end) is solved by a safeguarded Newton iteration on
// the Gauss integral.
//
// The inverse's data are built on the first ParamAtFraction, so that a segment only measured
// costs only its lengths. Several threads may call ParamAtFraction on one table at once: each
// that finds no data builds them, one copy is kept, and every call answers the same.
class ArcLengthTable {
 public:
  static constexpr int kIntervals = 16;  // of the Bezier parameter, for the lengths
  static constexpr int kCells = 8;  // the inverse's widest cells, as parts of the length
  static constexpr int kSlots = 256;  // its narrowest
  // How far from the asked arc length a cell's polynomial may land, as a fraction of the
  // segment's length, at the points where the cell is checked.
  static constexpr double kTolerance = 1e-9;

  // The Gauss rules run in one of two builds of the same arithmetic: one for any processor,
  // two lanes a vector, and on x86-64 one for processors with AVX, four lanes a vector. Both
  // give the same bits. A table measures its lengths in the build it is given, by default the
  // one the processor runs, and its inverse integrates in the one the processor runs. For the
  // tests and benchmarks, which check every build this processor runs: the builds, the plain
  // one first.
  struct Build {
    const char* name;
    // The Gauss rules of the first `count` ranges of u (kIntervals or 3 x kIntervals, a
    // multiple of four) into out: every interval i / kIntervals to (i + 1) / kIntervals, then
    // every interval's first half, then every second half.
    void (*rules)(const SpeedQuadratic& q, int count, double* out);
    double (*rule)(const SpeedQuadratic& q, double a, double b);  // the arc length from a to b, one rule
  };
  static std::vector<Build> Builds();

  ArcLengthTable() = default;
  explicit ArcLengthTable(const BezierSegment& seg);
  ArcLengthTable(const BezierSegment& seg, const Build& build);
  ArcLengthTable(const ArcLengthTable& o);  // takes a copy of the inverse's data, if built
  ArcLengthTable& operator=(const ArcLengthTable& o);
  ArcLengthTable(ArcLengthTable&& o) noexcept;
  ArcLengthTable& operator=(ArcLengthTable&& o) noexcept;
  ~ArcLengthTable();

  double Length() const { return cumulative_[kIntervals]; }

  // The Bezier parameter u whose arc length from the segment start is f x Length(),
  // for f in 0..1 (clamped; NaN counts as 0). A segment of zero length answers f itself.
  double ParamAtFraction(double f) const;

 private:
  // One cell of the inverse, in one cache line: with r = f x scale - offset = 0..1 across the
  // cell (exactly, scale being a power of two), u = a0 + r (a1 + r (a2 + ... + r a6)).
  struct alignas(64) Cell {
    float scale = 0.0f, offset = 0.0f;  // whole numbers, exact as floats
    double a0 = 0.0, a1 = 0.0, a2 = 0.0, a3 = 0.0, a4 = 0.0, a5 = 0.0, a6 = 0.0;
    double At(double r) const {
      const double r2 = r * r, r4 = r2 * r2;  // the powers apart: shorter chains than one Horner sum
      return ((a0 + a1 * r) + r2 * (a2 + a3 * r)) + r4 * ((a4 + a5 * r) + r2 * a6);
    }
    double Slope(double r) const {  // du / dr
      const double r2 = r * r;
      return (a1 + 2.0 * a2 * r) + r2 * ((3.0 * a3 + 4.0 * a4 * r) + r2 * (5.0 * a5 + 6.0 * a6 * r));
    }
  };
  static constexpr unsigned short kIterate = 0xffff;  // a slot that no cell covers
  struct Inverse {
    std::array<unsigned short, kSlots> slot{};  // per 1 / kSlots of the length: its cell, or kIterate
    std::vector<Cell> cells;  // at least kCells, at most kSlots
  };
  // The parameter, its speed and the speed's derivative at one fraction of the length.
  struct Knot {
    double u = 0.0, speed = 0.0, accel = 0.0;
  };

 public:
  // The bytes a table allocates for its inverse on its first ParamAtFraction (beside the
  // allocator's own), for callers that estimate memory: those of the 32 cells a curved segment
  // takes on average. A straight one takes kCells, one with a cusp or a loop about 40 to 60,
  // and none more than kMaxInverseBytes.
  static constexpr size_t kInverseBytes = sizeof(Inverse) + 32 * sizeof(Cell);
  static constexpr size_t kMaxInverseBytes = sizeof(Inverse) + kSlots * sizeof(Cell);

 private:
  double Speed(double u) const { return segment_speed::Speed(d_, u); }
  double Acceleration(double u, double speed) const;  // d speed / du
  double Integral(double a, double b) const;  // arc length from a to b, one Gauss rule
  double IntegralAdaptive(double a, double b, double whole, double tol, int depth) const;
  // The same, given the rules over the halves of a..b too.
  double IntegralAdaptive(double a, double b, double whole, double left, double right, double tol, int depth) const;
  double ArcAt(double u) const;  // arc length from 0 to u, where u's interval has oneRule_
  const Inverse& InverseData() const {
    const Inverse* built = inverse_.load(std::memory_order_acquire);
    return built != nullptr ? *built : BuildInverse();
  }
  const Inverse& BuildInverse() const;
  Knot KnotAt(double f, double start) const;  // start: a guess of u, or NaN
  // Covers fractions k / n to (k + 1) / n of the length, between knots lo and up: with one
  // cell where its polynomial holds, else with two of half the width, down to kSlots.
  void Cover(Inverse& inv, int n, int k, const Knot& lo, const Knot& up) const;
  static Cell Fit(int n, int k, const Knot& lo, const Knot& up, double piece);  // the quintic
  static void ThroughMiddle(Cell& c, double u);  // makes it the sextic through u at r = 1/2
  bool Holds(const Cell& c, const Knot& lo, const Knot& up) const;
  int IntervalOf(double target) const;  // the last interval whose start lies at or before target
  double IteratedParam(double f) const;  // for a slot that no cell covers
  // Newton to the integral's precision inside interval i, from `start` if it lies there.
  double PreciseParam(int i, double target, double start) const;

  friend struct ArcLengthTableInternals;  // the tests' view of the lengths

  SpeedQuadratic d_;  // the derivative as a quadratic in u
  std::array<double, kIntervals + 1> cumulative_{};  // arc length at u = i / kIntervals
  // Per interval: one Gauss rule already gives its length (no cusp or sharp bend inside).
  std::array<bool, kIntervals> oneRule_{};
  double tol_ = 0.0;  // absolute tolerance of the adaptive integral
  mutable std::atomic<const Inverse*> inverse_{nullptr};  // owned; null until first needed
};

// The inverse is inline: a caller that evaluates the point next overlaps the two.
inline double ArcLengthTable::ParamAtFraction(double f) const {
  if (!(f > 0.0)) return 0.0;
  if (f >= 1.0) return 1.0;
  const Inverse& inv = InverseData();
  const unsigned short cell = inv.slot[static_cast<size_t>(f * kSlots)];  // f x kSlots < kSlots, f < 1
  if (cell == kIterate) [[unlikely]]
    return IteratedParam(f);
  const Cell& c = inv.cells[cell];
  return c.At(f * double(c.scale) - double(c.offset));
}
