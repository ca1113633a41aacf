#pragma once
// The lengths of a cubic Bezier segment measured the plain scalar way, one Gauss node at a
// time, with the arithmetic ArcLengthTable measured them by before its rules ran in vector
// lanes: the tests check the table against it bit for bit, and the benchmark times it as the
// baseline of measuring a segment.

#include <array>
#include <cmath>

#include "host/geometry/arc_length.h"

namespace arc_reference {

struct Lengths {
  std::array<double, ArcLengthTable::kIntervals + 1> cumulative{};  // arc length at u = i / kIntervals
  std::array<bool, ArcLengthTable::kIntervals> oneRule{};  // one Gauss rule gives the interval's length
  double tol = 0.0;  // absolute tolerance of the adaptive integral
};

class Measure {
 public:
  static constexpr int kIntervals = ArcLengthTable::kIntervals;

  explicit Measure(const BezierSegment& s) {
    for (int k = 0; k < 3; ++k) {
      double a = s.p0[k], b = s.p1[k], c = s.p2[k], d = s.p3[k];
      d0_[k] = 3.0 * (b - a);
      d1_[k] = 6.0 * (c - 2.0 * b + a);
      d2_[k] = 3.0 * (d - 3.0 * c + 3.0 * b - a);
    }
    double chord = 0.0;
    for (int k = 0; k < 3; ++k) {
      double e1 = double(s.p1[k]) - s.p0[k], e2 = double(s.p2[k]) - s.p1[k], e3 = double(s.p3[k]) - s.p2[k];
      chord += e1 * e1 + e2 * e2 + e3 * e3;
    }
    out_.tol = std::sqrt(chord) * 1e-12;
    out_.cumulative[0] = 0.0;
    for (int i = 0; i < kIntervals; ++i) {
      double a = double(i) / kIntervals, b = double(i + 1) / kIntervals;
      double whole = Integral(a, b);
      double piece = std::isfinite(out_.tol) ? IntegralAdaptive(a, b, whole, out_.tol, 0) : 0.0;
      out_.oneRule[i] = std::fabs(piece - whole) <= out_.tol;
      out_.cumulative[i + 1] = out_.cumulative[i] + piece;
    }
  }

  const Lengths& Result() const { return out_; }
  SpeedQuadratic Quadratic() const { return {d0_, d1_, d2_}; }  // B'(u) = d0 + d1 u + d2 u^2 per axis

  // The arc length from a to b, one Gauss rule.
  double Integral(double a, double b) const {
    double half = 0.5 * (b - a), mid = 0.5 * (a + b), sum = 0.0;
    for (int i = 0; i < 8; ++i) sum += kWeights[i] * Speed(mid + half * kNodes[i]);
    return sum * half;
  }

 private:
  static constexpr double kNodes[8] = {-0.9602898564975363, -0.7966664774136267, -0.5255324099163290,
                                       -0.1834346424956498, 0.1834346424956498,  0.5255324099163290,
                                       0.7966664774136267,  0.9602898564975363};
  static constexpr double kWeights[8] = {0.1012285362903763, 0.2223810344533745, 0.3137066458778873,
                                         0.3626837833783620, 0.3626837833783620, 0.3137066458778873,
                                         0.2223810344533745, 0.1012285362903763};

  double Speed(double u) const {
    double sum = 0.0;
    for (int k = 0; k < 3; ++k) {
      double d = d0_[k] + u * (d1_[k] + u * d2_[k]);
      sum += d * d;
    }
    return std::sqrt(sum);
  }

  double IntegralAdaptive(double a, double b, double whole, double tol, int depth) const {
    double m = 0.5 * (a + b);
    double left = Integral(a, m), right = Integral(m, b);
    if (depth >= 10 || std::fabs(left + right - whole) <= tol) return left + right;
    return IntegralAdaptive(a, m, left, tol * 0.5, depth + 1) + IntegralAdaptive(m, b, right, tol * 0.5, depth + 1);
  }

  std::array<double, 3> d0_{}, d1_{}, d2_{};
  Lengths out_;
};

}  // namespace arc_reference
