#pragma once
// Arc length of one cubic Bezier segment, and its inverse: the Bezier parameter at which a
// given fraction of the segment's length is reached. Everything is computed in double
// precision from the segment's four control points.

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cmath>

#include "host/geometry/point3.h"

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

// The inverse is answered from the table in a few steps without a square root: the interval
// that holds the asked length, a cubic Hermite guess of the parameter from the lengths and
// speeds at the interval's ends, and one Newton step on the length as a quintic Hermite
// function, which the speeds' derivatives at the ends complete. Where that answer is not
// checked to within kFastTolerance of the length (a speed falling to zero at an end, a sharp
// bend), one Newton step on the Gauss integral follows, where that is checked instead; and
// an interval with a cusp, or where neither holds, is solved by a safeguarded Newton
// iteration on the integral.
//
// The inverse's data are built on the first ParamAtFraction, so that a segment only measured
// costs only its lengths. Several threads may call ParamAtFraction on one table at once: each
// that finds no data builds them, one copy is kept, and every call answers the same.
class ArcLengthTable {
 public:
  static constexpr int kIntervals = 16;
  // How far from the asked arc length the fast answer may land, as a fraction of the
  // segment's length, at the points where each interval is checked.
  static constexpr double kFastTolerance = 1e-7;

  ArcLengthTable() = default;
  explicit ArcLengthTable(const BezierSegment& seg);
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
  // One interval's inverse, with x = 0..1 across the interval and r = 0..1 the fraction of
  // its length: the guess x = r (g1 + r (g2 + r g3)) and the length r = s(x) = x (e1 + x (e2 +
  // x (e3 + x (e4 + x e5)))).
  struct Cell {
    double invPiece = 0.0;  // 1 / the interval's length
    double g1 = 0.0, g2 = 0.0, g3 = 0.0;
    double e1 = 0.0, e2 = 0.0, e3 = 0.0, e4 = 0.0, e5 = 0.0;
  };
  static constexpr unsigned char kBucketSpansMore = 0x80;
  struct Inverse {
    std::array<Cell, kIntervals> cells{};
    // Per sixteenth of the length: the interval that holds its start, with kBucketSpansMore
    // set when its end lies more than one interval further on.
    std::array<unsigned char, kIntervals> bucket{};
    std::array<unsigned char, kIntervals> method{};  // per interval: how it is solved
  };
  // The methods, each checked to kFastTolerance where it is chosen.
  enum Method : unsigned char { kPrecise = 0, kFast = 1, kCorrected = 2 };

 public:
  // The bytes a table allocates for its inverse on its first ParamAtFraction (beside the
  // allocator's own), for callers that estimate memory.
  static constexpr size_t kInverseBytes = sizeof(Inverse);

 private:

  double Speed(double u) const;
  double Acceleration(double u, double speed) const;  // d speed / du
  double Integral(double a, double b) const;  // arc length from a to b, one Gauss rule
  double IntegralAdaptive(double a, double b, double whole, double tol, int depth) const;
  const Inverse& InverseData() const {
    const Inverse* built = inverse_.load(std::memory_order_acquire);
    return built != nullptr ? *built : BuildInverse();
  }
  const Inverse& BuildInverse() const;
  int IntervalOf(double target) const;  // the last interval whose start lies at or before target
  // The same through the buckets, for target = f x Length().
  static int IntervalAt(const Inverse& inv, const std::array<double, kIntervals + 1>& cumulative, double f,
                        double target);
  double FastParam(const Cell& c, int i, double target) const;  // Hermite guess and one Newton step
  double CorrectedParam(const Cell& c, int i, double target) const;  // and a step on the integral
  double PreciseParam(const Cell& c, int i, double target) const;  // Newton to the integral's precision
  Method Choose(const Cell& c, int i, double speedLo, double speedUp) const;

  std::array<double, 3> d0_{}, d1_{}, d2_{};  // the derivative as a quadratic in u
  std::array<double, kIntervals + 1> cumulative_{};  // arc length at u = i / kIntervals
  // Per interval: one Gauss rule already gives its length (no cusp or sharp bend inside).
  std::array<bool, kIntervals> oneRule_{};
  double tol_ = 0.0;  // absolute tolerance of the adaptive integral
  mutable std::atomic<const Inverse*> inverse_{nullptr};  // owned; null until first needed
};

// The inverse is inline: a caller that evaluates the point next overlaps the two.
inline int ArcLengthTable::IntervalOf(double target) const {
  // A count without branches to mispredict: the lengths grow with the index.
  int i = 0;
  for (int k = 1; k < kIntervals; ++k) i += cumulative_[k] <= target ? 1 : 0;
  return i;
}

inline int ArcLengthTable::IntervalAt(const Inverse& inv, const std::array<double, kIntervals + 1>& cumulative,
                                      double f, double target) {
  // f in 0..1. Scaling by a power of two is exact, so the bucket's start lies at or before
  // the target and its end after it.
  const int b = std::min(static_cast<int>(f * kIntervals), kIntervals - 1);
  const int start = inv.bucket[b];
  if (start & kBucketSpansMore) {
    int i = 0;
    for (int k = 1; k < kIntervals; ++k) i += cumulative[k] <= target ? 1 : 0;
    return i;
  }
  return std::min(start + (cumulative[start + 1] <= target ? 1 : 0), kIntervals - 1);
}

inline double ArcLengthTable::ParamAtFraction(double f) const {
  if (!(f > 0.0)) return 0.0;
  if (f >= 1.0) return 1.0;
  double total = Length();
  if (!(total > 0.0) || !std::isfinite(total)) return f;
  const Inverse& inv = InverseData();
  const double target = f * total;
  const int i = IntervalAt(inv, cumulative_, f, target);
  if (!(cumulative_[i + 1] - cumulative_[i] > 0.0)) return double(i) / kIntervals;
  switch (inv.method[i]) {
    case kFast: return FastParam(inv.cells[i], i, target);
    case kCorrected: return CorrectedParam(inv.cells[i], i, target);
    default: return PreciseParam(inv.cells[i], i, target);
  }
}

inline double ArcLengthTable::FastParam(const Cell& c, int i, double target) const {
  // x in 0..1 across the interval, r the fraction of its length wanted.
  const double r = (target - cumulative_[i]) * c.invPiece;
  const double r2 = r * r;  // the powers in pairs: shorter chains than one Horner sum
  double x = r * c.g1 + r2 * (c.g2 + r * c.g3);
  x = std::min(std::max(x, 0.0), 1.0);
  // One Newton step on s(x) = r.
  const double x2 = x * x;
  const double s = x * ((c.e1 + c.e2 * x) + x2 * ((c.e3 + c.e4 * x) + x2 * c.e5));
  const double ds = (c.e1 + 2.0 * c.e2 * x) + x2 * ((3.0 * c.e3 + 4.0 * c.e4 * x) + x2 * (5.0 * c.e5));
  const double next = std::min(std::max(x - (s - r) / ds, 0.0), 1.0);
  return (i + (ds > 0.0 ? next : x)) * (1.0 / kIntervals);
}
