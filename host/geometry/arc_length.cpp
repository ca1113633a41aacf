#include "host/geometry/arc_length.h"

#include <algorithm>
#include <cmath>

namespace {

// Eight-point Gauss-Legendre nodes and weights on [-1, 1].
constexpr double kNodes[8] = {-0.9602898564975363, -0.7966664774136267, -0.5255324099163290,
                              -0.1834346424956498, 0.1834346424956498,  0.5255324099163290,
                              0.7966664774136267,  0.9602898564975363};
constexpr double kWeights[8] = {0.1012285362903763, 0.2223810344533745, 0.3137066458778873,
                                0.3626837833783620, 0.3626837833783620, 0.3137066458778873,
                                0.2223810344533745, 0.1012285362903763};

}  // namespace

Point3 BezierSegment::Derivative(double u) const {
  double v = 1.0 - u;
  double a = 3.0 * v * v, b = 6.0 * v * u, c = 3.0 * u * u;
  return Point3(static_cast<float>(a * (p1.x - p0.x) + b * (p2.x - p1.x) + c * (p3.x - p2.x)),
                static_cast<float>(a * (p1.y - p0.y) + b * (p2.y - p1.y) + c * (p3.y - p2.y)),
                static_cast<float>(a * (p1.z - p0.z) + b * (p2.z - p1.z) + c * (p3.z - p2.z)));
}

ArcLengthTable::ArcLengthTable(const BezierSegment& s) {
  // B'(u) = d0 + d1 u + d2 u^2 per axis, from the control points in double precision.
  for (int k = 0; k < 3; ++k) {
    double a = s.p0[k], b = s.p1[k], c = s.p2[k], d = s.p3[k];
    d0_[k] = 3.0 * (b - a);
    d1_[k] = 6.0 * (c - 2.0 * b + a);
    d2_[k] = 3.0 * (d - 3.0 * c + 3.0 * b - a);
  }
  double chord = 0.0;  // the control polygon bounds the length and sets the tolerance
  for (int k = 0; k < 3; ++k) {
    double e1 = double(s.p1[k]) - s.p0[k], e2 = double(s.p2[k]) - s.p1[k], e3 = double(s.p3[k]) - s.p2[k];
    chord += e1 * e1 + e2 * e2 + e3 * e3;
  }
  tol_ = std::sqrt(chord) * 1e-12;
  cumulative_[0] = 0.0;
  for (int i = 0; i < kIntervals; ++i) {
    double a = double(i) / kIntervals, b = double(i + 1) / kIntervals;
    double whole = Integral(a, b);
    double piece = std::isfinite(tol_) ? IntegralAdaptive(a, b, whole, tol_, 0) : 0.0;
    oneRule_[i] = std::fabs(piece - whole) <= tol_;
    cumulative_[i + 1] = cumulative_[i] + piece;
  }
}

double ArcLengthTable::Speed(double u) const {
  double sum = 0.0;
  for (int k = 0; k < 3; ++k) {
    double d = d0_[k] + u * (d1_[k] + u * d2_[k]);
    sum += d * d;
  }
  return std::sqrt(sum);
}

double ArcLengthTable::Integral(double a, double b) const {
  double half = 0.5 * (b - a), mid = 0.5 * (a + b), sum = 0.0;
  for (int i = 0; i < 8; ++i) sum += kWeights[i] * Speed(mid + half * kNodes[i]);
  return sum * half;
}

double ArcLengthTable::IntegralAdaptive(double a, double b, double whole, double tol, int depth) const {
  double m = 0.5 * (a + b);
  double left = Integral(a, m), right = Integral(m, b);
  if (depth >= 10 || std::fabs(left + right - whole) <= tol) return left + right;
  return IntegralAdaptive(a, m, left, tol * 0.5, depth + 1) + IntegralAdaptive(m, b, right, tol * 0.5, depth + 1);
}

double ArcLengthTable::ParamAtFraction(double f) const {
  if (!(f > 0.0)) return 0.0;
  if (f >= 1.0) return 1.0;
  double total = Length();
  if (!(total > 0.0) || !std::isfinite(total)) return f;
  double target = f * total;
  // The interval whose cumulative lengths bracket the target.
  const double* hi = std::upper_bound(cumulative_.begin(), cumulative_.end(), target);
  int i = std::clamp(static_cast<int>(hi - cumulative_.begin()) - 1, 0, kIntervals - 1);
  double lo = double(i) / kIntervals, up = double(i + 1) / kIntervals;
  double base = cumulative_[i], piece = cumulative_[i + 1] - base;
  if (!(piece > 0.0)) return lo;
  // Safeguarded Newton on g(u) = base + L(lo..u) - target, inside [lo, up]. Where the
  // interval needed subdividing (the speed drops to zero at a cusp), one Gauss rule over
  // lo..u can be off by more than 1e-4 of the length, so L is integrated adaptively there.
  double u = lo + (up - lo) * (target - base) / piece;
  double bracketLo = lo, bracketHi = up;
  for (int iter = 0; iter < 40; ++iter) {
    double part = Integral(lo, u);
    if (!oneRule_[i]) part = IntegralAdaptive(lo, u, part, tol_, 0);
    double g = base + part - target;
    if (std::fabs(g) <= total * 1e-12) break;
    if (g > 0.0) bracketHi = u; else bracketLo = u;
    double speed = Speed(u);
    double next = speed > 0.0 ? u - g / speed : 0.5 * (bracketLo + bracketHi);
    if (!(next > bracketLo && next < bracketHi)) next = 0.5 * (bracketLo + bracketHi);
    if (bracketHi - bracketLo <= 1e-15) break;
    u = next;
  }
  return u;
}
