#include "host/geometry/arc_length.h"

#include <algorithm>
#include <cmath>
#include <memory>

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

ArcLengthTable::ArcLengthTable(const ArcLengthTable& o)
    : d0_(o.d0_), d1_(o.d1_), d2_(o.d2_), cumulative_(o.cumulative_), oneRule_(o.oneRule_), tol_(o.tol_) {
  const Inverse* built = o.inverse_.load(std::memory_order_acquire);
  if (built != nullptr) inverse_.store(new Inverse(*built), std::memory_order_relaxed);
}

ArcLengthTable& ArcLengthTable::operator=(const ArcLengthTable& o) {
  if (this != &o) *this = ArcLengthTable(o);
  return *this;
}

ArcLengthTable::ArcLengthTable(ArcLengthTable&& o) noexcept
    : d0_(o.d0_), d1_(o.d1_), d2_(o.d2_), cumulative_(o.cumulative_), oneRule_(o.oneRule_), tol_(o.tol_),
      inverse_(o.inverse_.exchange(nullptr, std::memory_order_acq_rel)) {}

ArcLengthTable& ArcLengthTable::operator=(ArcLengthTable&& o) noexcept {
  if (this != &o) {
    d0_ = o.d0_;
    d1_ = o.d1_;
    d2_ = o.d2_;
    cumulative_ = o.cumulative_;
    oneRule_ = o.oneRule_;
    tol_ = o.tol_;
    delete inverse_.exchange(o.inverse_.exchange(nullptr, std::memory_order_acq_rel), std::memory_order_acq_rel);
  }
  return *this;
}

ArcLengthTable::~ArcLengthTable() { delete inverse_.load(std::memory_order_acquire); }

const ArcLengthTable::Inverse& ArcLengthTable::BuildInverse() const {
  auto inv = std::make_unique<Inverse>();
  const double total = Length();  // positive and finite: ParamAtFraction answers f itself otherwise
  for (int b = 0; b < kIntervals; ++b) {
    const int start = IntervalOf(double(b) / kIntervals * total);
    const int end = b + 1 < kIntervals ? IntervalOf(double(b + 1) / kIntervals * total) : kIntervals - 1;
    inv->bucket[b] = static_cast<unsigned char>(start | (end - start > 1 ? kBucketSpansMore : 0));
  }
  std::array<double, kIntervals + 1> speed, accel;
  for (int i = 0; i <= kIntervals; ++i) {
    const double u = double(i) / kIntervals;
    speed[i] = Speed(u);
    accel[i] = Acceleration(u, speed[i]);
  }
  for (int i = 0; i < kIntervals; ++i) {
    const double piece = cumulative_[i + 1] - cumulative_[i];
    if (!(piece > 0.0)) continue;
    constexpr double h = 1.0 / kIntervals;
    Cell& c = inv->cells[i];
    c.invPiece = 1.0 / piece;
    // The guess: x as a cubic Hermite function of r from 0 to 1, with the slopes
    // dx/dr = piece / (speed h) at the ends held to three times the mean (a speed of zero
    // at an end), which keeps it monotonic.
    const double ma = std::min(piece / (speed[i] * h), 3.0), mb = std::min(piece / (speed[i + 1] * h), 3.0);
    c.g1 = ma;
    c.g2 = 3.0 - 2.0 * ma - mb;
    c.g3 = ma + mb - 2.0;
    // The length: the quintic Hermite function of x from 0 to 1 with the speed and its
    // derivative at both ends, in powers of x.
    const double v0 = speed[i] * h * c.invPiece, v1 = speed[i + 1] * h * c.invPiece;
    const double a0 = accel[i] * h * h * c.invPiece, a1 = accel[i + 1] * h * h * c.invPiece;
    c.e1 = v0;
    c.e2 = 0.5 * a0;
    c.e3 = 10.0 - 6.0 * v0 - 4.0 * v1 - 1.5 * a0 + 0.5 * a1;
    c.e4 = -15.0 + 8.0 * v0 + 7.0 * v1 + 1.5 * a0 - a1;
    c.e5 = 6.0 - 3.0 * v0 - 3.0 * v1 - 0.5 * a0 + 0.5 * a1;
    inv->method[i] = Choose(c, i, speed[i], speed[i + 1]);
  }
  // Publish; a thread that got there first keeps its copy, which holds the same numbers.
  const Inverse* expected = nullptr;
  if (inverse_.compare_exchange_strong(expected, inv.get(), std::memory_order_acq_rel, std::memory_order_acquire))
    return *inv.release();
  return *expected;
}

// A method is checked at five points across the interval's length against one Gauss rule,
// which the interval's oneRule_ flag says is exact there. Where the speed at both ends is at
// least a fifth of the interval's mean, the error of either grows smoothly from zero at the
// ends, so between the checks it stays of their order. An interval with a cusp or a sharp
// bend inside (no oneRule_ flag), or with a speed near zero at an end, where the error can
// gather close to that end, is solved by the Newton iteration.
ArcLengthTable::Method ArcLengthTable::Choose(const Cell& c, int i, double speedLo, double speedUp) const {
  const double base = cumulative_[i], piece = cumulative_[i + 1] - base;
  if (!oneRule_[i] || !(piece > 0.0)) return kPrecise;
  const double mean = piece * kIntervals;
  if (!(speedLo >= 0.2 * mean && speedUp >= 0.2 * mean)) return kPrecise;
  const double lo = double(i) / kIntervals, limit = kFastTolerance * Length();
  auto holds = [&](auto&& method) {
    for (double r : {0.05, 0.25, 0.5, 0.75, 0.95}) {
      const double target = base + r * piece;
      if (!(std::fabs(base + Integral(lo, method(target)) - target) <= limit)) return false;
    }
    return true;
  };
  if (holds([&](double target) { return FastParam(c, i, target); })) return kFast;
  if (holds([&](double target) { return CorrectedParam(c, i, target); })) return kCorrected;
  return kPrecise;
}

double ArcLengthTable::CorrectedParam(const Cell& c, int i, double target) const {
  const double lo = double(i) / kIntervals, up = double(i + 1) / kIntervals;
  const double u = FastParam(c, i, target);
  const double g = cumulative_[i] + Integral(lo, u) - target, speed = Speed(u);
  return speed > 0.0 ? std::clamp(u - g / speed, lo, up) : u;
}

double ArcLengthTable::Speed(double u) const {
  double sum = 0.0;
  for (int k = 0; k < 3; ++k) {
    double d = d0_[k] + u * (d1_[k] + u * d2_[k]);
    sum += d * d;
  }
  return std::sqrt(sum);
}

double ArcLengthTable::Acceleration(double u, double speed) const {
  // d|B'|/du = B' . B'' / |B'|. Where B' vanishes at an end the speed grows from it, or falls
  // to it, at the rate |B''|; at a zero inside it has no derivative.
  double dot = 0.0, second = 0.0;
  for (int k = 0; k < 3; ++k) {
    const double d = d0_[k] + u * (d1_[k] + u * d2_[k]), dd = d1_[k] + 2.0 * u * d2_[k];
    dot += d * dd;
    second += dd * dd;
  }
  if (speed > 0.0) return dot / speed;
  return u == 0.0 ? std::sqrt(second) : (u == 1.0 ? -std::sqrt(second) : 0.0);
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

double ArcLengthTable::PreciseParam(const Cell& c, int i, double target) const {
  const double lo = double(i) / kIntervals, up = double(i + 1) / kIntervals;
  const double base = cumulative_[i], piece = cumulative_[i + 1] - base, total = Length();
  // Safeguarded Newton on g(u) = base + L(lo..u) - target, inside [lo, up]. Where the
  // interval needed subdividing (the speed drops to zero at a cusp), one Gauss rule over
  // lo..u can be off by more than 1e-4 of the length, so L is integrated adaptively there.
  // It starts from the fast answer, which is close even where it is not close enough.
  double u = FastParam(c, i, target);
  if (!(u >= lo && u <= up)) u = lo + (up - lo) * (target - base) / piece;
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
