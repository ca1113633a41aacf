#pragma once
// Arc length of one cubic Bezier segment, and its inverse: the Bezier parameter at which a
// given fraction of the segment's length is reached. Everything is computed in double
// precision from the segment's four control points.

#include <array>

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

class ArcLengthTable {
 public:
  static constexpr int kIntervals = 16;

  ArcLengthTable() = default;
  explicit ArcLengthTable(const BezierSegment& seg);

  double Length() const { return cumulative_[kIntervals]; }

  // The Bezier parameter u whose arc length from the segment start is f x Length(),
  // for f in 0..1 (clamped; NaN counts as 0). A segment of zero length answers f itself.
  double ParamAtFraction(double f) const;

 private:
  double Speed(double u) const;
  double Integral(double a, double b) const;  // arc length from a to b, one Gauss rule
  double IntegralAdaptive(double a, double b, double whole, double tol, int depth) const;

  std::array<double, 3> d0_{}, d1_{}, d2_{};  // the derivative as a quadratic in u
  std::array<double, kIntervals + 1> cumulative_{};  // arc length at u = i / kIntervals
  // Per interval: one Gauss rule already gives its length (no cusp or sharp bend inside).
  std::array<bool, kIntervals> oneRule_{};
  double tol_ = 0.0;  // absolute tolerance of the adaptive integral
};
