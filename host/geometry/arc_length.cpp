#include "host/geometry/arc_length.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "host/geometry/speed_lanes.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define TRESSOR_ARC_LENGTH_BUILDS 1
#if __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#endif
#else
#define TRESSOR_ARC_LENGTH_BUILDS 0
#endif

namespace {

using segment_speed::Double2;
using segment_speed::Double4;

constexpr int kIntervals = ArcLengthTable::kIntervals;

// The ends of the ranges a build's rules cover: the intervals, their first halves, their second
// halves. The halves split at 0.5 (a + b), as the adaptive integral splits.
struct Ranges {
  double start[3 * kIntervals], end[3 * kIntervals];
};
constexpr Ranges kRanges = [] {
  Ranges r{};
  for (int i = 0; i < kIntervals; ++i) {
    const double a = double(i) / kIntervals, b = double(i + 1) / kIntervals, m = 0.5 * (a + b);
    r.start[i] = a;
    r.end[i] = b;
    r.start[kIntervals + i] = a;
    r.end[kIntervals + i] = m;
    r.start[2 * kIntervals + i] = m;
    r.end[2 * kIntervals + i] = b;
  }
  return r;
}();

static_assert(kIntervals % 4 == 0, "the ranges fill whole vectors of either build");

template <class V>
[[gnu::always_inline]] inline void RangeRules(const SpeedQuadratic& q, int count, double* out) {
  for (int i = 0; i < count; i += sizeof(V) / sizeof(double)) {
    V a, b, rule;
    std::memcpy(&a, kRanges.start + i, sizeof a);
    std::memcpy(&b, kRanges.end + i, sizeof b);
    segment_speed::GaussRuleLanes(q, a, b, rule);
    std::memcpy(out + i, &rule, sizeof rule);
  }
}

void RangeRulesPlain(const SpeedQuadratic& q, int count, double* out) { RangeRules<Double2>(q, count, out); }
double RulePlain(const SpeedQuadratic& q, double a, double b) {
  return segment_speed::GaussRuleNodeLanes<Double2>(q, a, b);
}

#if TRESSOR_ARC_LENGTH_BUILDS
// AVX alone, without FMA: nothing in this build could fuse a product into a sum.
[[gnu::target("avx")]] void RangeRulesAvx(const SpeedQuadratic& q, int count, double* out) {
  RangeRules<Double4>(q, count, out);
}
[[gnu::target("avx")]] double RuleAvx(const SpeedQuadratic& q, double a, double b) {
  return segment_speed::GaussRuleNodeLanes<Double4>(q, a, b);
}

// The C library has looked at the processor as the program started; asking it costs nothing.
bool HasAvx() {
#if __has_include(<sys/platform/x86.h>)
  return CPU_FEATURE_ACTIVE(AVX);
#else
  return __builtin_cpu_supports("avx");
#endif
}
#endif

const ArcLengthTable::Build& ChosenBuild() {
  static const ArcLengthTable::Build chosen = ArcLengthTable::Builds().back();
  return chosen;
}

}  // namespace

std::vector<ArcLengthTable::Build> ArcLengthTable::Builds() {
  std::vector<Build> builds{{"plain", RangeRulesPlain, RulePlain}};
#if TRESSOR_ARC_LENGTH_BUILDS
  if (HasAvx()) builds.push_back({"avx", RangeRulesAvx, RuleAvx});
#endif
  return builds;
}

Point3 BezierSegment::Derivative(double u) const {
  double v = 1.0 - u;
  double a = 3.0 * v * v, b = 6.0 * v * u, c = 3.0 * u * u;
  return Point3(static_cast<float>(a * (p1.x - p0.x) + b * (p2.x - p1.x) + c * (p3.x - p2.x)),
                static_cast<float>(a * (p1.y - p0.y) + b * (p2.y - p1.y) + c * (p3.y - p2.y)),
                static_cast<float>(a * (p1.z - p0.z) + b * (p2.z - p1.z) + c * (p3.z - p2.z)));
}

ArcLengthTable::ArcLengthTable(const BezierSegment& s) : ArcLengthTable(s, ChosenBuild()) {}

ArcLengthTable::ArcLengthTable(const BezierSegment& s, const Build& build) {
  // B'(u) = d0 + d1 u + d2 u^2 per axis, from the control points in double precision.
  for (int k = 0; k < 3; ++k) {
    double a = s.p0[k], b = s.p1[k], c = s.p2[k], d = s.p3[k];
    d_.d0[k] = 3.0 * (b - a);
    d_.d1[k] = 6.0 * (c - 2.0 * b + a);
    d_.d2[k] = 3.0 * (d - 3.0 * c + 3.0 * b - a);
  }
  double chord = 0.0;  // the control polygon bounds the length and sets the tolerance
  for (int k = 0; k < 3; ++k) {
    double e1 = double(s.p1[k]) - s.p0[k], e2 = double(s.p2[k]) - s.p1[k], e3 = double(s.p3[k]) - s.p2[k];
    chord += e1 * e1 + e2 * e2 + e3 * e3;
  }
  tol_ = std::sqrt(chord) * 1e-12;
  // Every interval's rule and its halves' at once; without a finite tolerance the lengths are
  // zero, and the halves are not needed.
  const bool finite = std::isfinite(tol_);
  double rules[3 * kIntervals];
  build.rules(d_, finite ? 3 * kIntervals : kIntervals, rules);
  cumulative_[0] = 0.0;
  for (int i = 0; i < kIntervals; ++i) {
    const double whole = rules[i];
    const double piece = finite ? IntegralAdaptive(kRanges.start[i], kRanges.end[i], whole, rules[kIntervals + i],
                                                   rules[2 * kIntervals + i], tol_, 0)
                                : 0.0;
    oneRule_[i] = std::fabs(piece - whole) <= tol_;
    cumulative_[i + 1] = cumulative_[i] + piece;
  }
}

ArcLengthTable::ArcLengthTable(const ArcLengthTable& o)
    : d_(o.d_), cumulative_(o.cumulative_), oneRule_(o.oneRule_), tol_(o.tol_) {
  const Inverse* built = o.inverse_.load(std::memory_order_acquire);
  if (built != nullptr) inverse_.store(new Inverse(*built), std::memory_order_relaxed);
}

ArcLengthTable& ArcLengthTable::operator=(const ArcLengthTable& o) {
  if (this != &o) *this = ArcLengthTable(o);
  return *this;
}

ArcLengthTable::ArcLengthTable(ArcLengthTable&& o) noexcept
    : d_(o.d_), cumulative_(o.cumulative_), oneRule_(o.oneRule_), tol_(o.tol_),
      inverse_(o.inverse_.exchange(nullptr, std::memory_order_acq_rel)) {}

ArcLengthTable& ArcLengthTable::operator=(ArcLengthTable&& o) noexcept {
  if (this != &o) {
    d_ = o.d_;
    cumulative_ = o.cumulative_;
    oneRule_ = o.oneRule_;
    tol_ = o.tol_;
    delete inverse_.exchange(o.inverse_.exchange(nullptr, std::memory_order_acq_rel), std::memory_order_acq_rel);
  }
  return *this;
}

ArcLengthTable::~ArcLengthTable() { delete inverse_.load(std::memory_order_acquire); }

int ArcLengthTable::IntervalOf(double target) const {
  // A count without branches to mispredict: the lengths grow with the index.
  int i = 0;
  for (int k = 1; k < kIntervals; ++k) i += cumulative_[k] <= target ? 1 : 0;
  return i;
}

const ArcLengthTable::Inverse& ArcLengthTable::BuildInverse() const {
  auto inv = std::make_unique<Inverse>();
  inv->slot.fill(kIterate);
  const double total = Length();
  if (!(total > 0.0) || !std::isfinite(total)) {
    // No length to follow: u = k / kCells + r / kCells, which is f exactly.
    for (int k = 0; k < kCells; ++k) {
      Cell c;
      c.scale = kCells;
      c.offset = k;
      c.a0 = double(k) / kCells;
      c.a1 = 1.0 / kCells;
      inv->cells.push_back(c);
      for (int s = 0; s < kSlots / kCells; ++s) inv->slot[k * (kSlots / kCells) + s] = static_cast<unsigned short>(k);
    }
  } else {
    inv->cells.reserve(kCells);
    Knot lo = KnotAt(0.0, 0.0);
    for (int k = 0; k < kCells; ++k) {
      const Knot up = KnotAt(double(k + 1) / kCells, std::nan(""));
      Cover(*inv, kCells, k, lo, up);
      lo = up;
    }
    inv->cells.shrink_to_fit();
  }
  // Publish; a thread that got there first keeps its copy, which holds the same numbers.
  const Inverse* expected = nullptr;
  if (inverse_.compare_exchange_strong(expected, inv.get(), std::memory_order_acq_rel, std::memory_order_acquire))
    return *inv.release();
  return *expected;
}

ArcLengthTable::Knot ArcLengthTable::KnotAt(double f, double start) const {
  Knot k;
  if (f <= 0.0) {
    k.u = 0.0;
  } else if (f >= 1.0) {
    k.u = 1.0;
  } else {
    const double target = f * Length();
    k.u = PreciseParam(IntervalOf(target), target, start);
  }
  k.speed = Speed(k.u);
  k.accel = Acceleration(k.u, k.speed);
  return k;
}

void ArcLengthTable::Cover(Inverse& inv, int n, int k, const Knot& lo, const Knot& up) const {
  Cell c = Fit(n, k, lo, up, Length() / n);
  // The parameter halfway across, which the cell's polynomial goes through and its halves share.
  const Knot mid = KnotAt((k + 0.5) / n, c.At(0.5));
  ThroughMiddle(c, mid.u);
  if (Holds(c, lo, up)) {
    const int width = kSlots / n;
    for (int s = k * width; s < (k + 1) * width; ++s) inv.slot[s] = static_cast<unsigned short>(inv.cells.size());
    inv.cells.push_back(c);
    return;
  }
  if (2 * n > kSlots) return;  // iterates
  Cover(inv, 2 * n, 2 * k, lo, mid);
  Cover(inv, 2 * n, 2 * k + 1, mid, up);
}

ArcLengthTable::Cell ArcLengthTable::Fit(int n, int k, const Knot& lo, const Knot& up, double piece) {
  // The quintic Hermite function of r = 0..1 with u, du/dr = piece / speed and
  // d2u/dr2 = -piece^2 accel / speed^3 at both ends, in powers of r. A speed of zero at an end
  // leaves no slope: such a cell takes the chord's, and fails its check.
  Cell c;
  c.scale = static_cast<float>(n);
  c.offset = static_cast<float>(k);
  const double d = up.u - lo.u;
  const bool moving = lo.speed > 0.0 && up.speed > 0.0;
  const double m0 = moving ? piece / lo.speed : d, m1 = moving ? piece / up.speed : d;
  const double k0 = moving ? -m0 * m0 * lo.accel / lo.speed : 0.0;
  const double k1 = moving ? -m1 * m1 * up.accel / up.speed : 0.0;
  c.a0 = lo.u;
  c.a1 = m0;
  c.a2 = 0.5 * k0;
  c.a3 = 10.0 * d - 6.0 * m0 - 4.0 * m1 - 1.5 * k0 + 0.5 * k1;
  c.a4 = -15.0 * d + 8.0 * m0 + 7.0 * m1 + 1.5 * k0 - k1;
  c.a5 = 6.0 * d - 3.0 * m0 - 3.0 * m1 - 0.5 * k0 + 0.5 * k1;
  return c;
}

void ArcLengthTable::ThroughMiddle(Cell& c, double u) {
  // Adds b r^3 (1 - r)^3 = b (r^3 - 3 r^4 + 3 r^5 - r^6), which keeps the value and the first
  // two derivatives at both ends and is b / 64 at r = 1/2.
  const double b = 64.0 * (u - c.At(0.5));
  c.a3 += b;
  c.a4 -= 3.0 * b;
  c.a5 += 3.0 * b;
  c.a6 = -b;
}

// A cell's polynomial is checked against one Gauss rule, which the oneRule_ flags of the
// intervals it spans say is exact there, and its slope at more points. Where the speed at both
// ends is at least a fifth of the cell's mean, its error is smooth: that of an interpolation
// through both ends to the second derivative and through the middle, r^3 (1 - r)^3 (r - 1/2)
// times a slowly changing factor, largest near r = 0.3 and r = 0.7, where it is checked. A cell
// over a cusp or a sharp bend (an interval without the flag), or with a speed near zero at an
// end, where the error can gather close to that end, fails.
bool ArcLengthTable::Holds(const Cell& c, const Knot& lo, const Knot& up) const {
  if (!(up.u > lo.u)) return false;
  const int first = std::min(static_cast<int>(lo.u * kIntervals), kIntervals - 1);
  const int last = std::min(static_cast<int>(up.u * kIntervals), kIntervals - 1);
  for (int i = first; i <= last; ++i)
    if (!oneRule_[i]) return false;
  const double total = Length(), piece = total / c.scale, mean = piece / (up.u - lo.u);
  if (!(lo.speed >= 0.2 * mean && up.speed >= 0.2 * mean)) return false;
  for (int s = 0; s <= 16; ++s)
    if (!(c.Slope(s / 16.0) > 0.0)) return false;
  const double limit = kTolerance * total;
  for (double r : {0.3, 0.7}) {
    const double u = c.At(r);
    if (!(u >= lo.u && u <= up.u)) return false;
    if (!(std::fabs(ArcAt(u) - (c.offset + r) * piece) <= limit)) return false;
  }
  return true;
}

double ArcLengthTable::ArcAt(double u) const {
  const int i = std::min(static_cast<int>(u * kIntervals), kIntervals - 1);
  return cumulative_[i] + Integral(double(i) / kIntervals, u);
}

double ArcLengthTable::IteratedParam(double f) const {
  const double target = f * Length();
  const int i = IntervalOf(target);
  if (!(cumulative_[i + 1] - cumulative_[i] > 0.0)) return double(i) / kIntervals;
  return PreciseParam(i, target, std::nan(""));
}

double ArcLengthTable::Acceleration(double u, double speed) const {
  // d|B'|/du = B' . B'' / |B'|. Where B' vanishes at an end the speed grows from it, or falls
  // to it, at the rate |B''|; at a zero inside it has no derivative.
  double dot = 0.0, second = 0.0;
  for (int k = 0; k < 3; ++k) {
    const double d = d_.d0[k] + u * (d_.d1[k] + u * d_.d2[k]), dd = d_.d1[k] + 2.0 * u * d_.d2[k];
    dot += d * dd;
    second += dd * dd;
  }
  if (speed > 0.0) return dot / speed;
  return u == 0.0 ? std::sqrt(second) : (u == 1.0 ? -std::sqrt(second) : 0.0);
}

double ArcLengthTable::Integral(double a, double b) const { return ChosenBuild().rule(d_, a, b); }

double ArcLengthTable::IntegralAdaptive(double a, double b, double whole, double tol, int depth) const {
  // The halves' rules side by side, in two lanes.
  const double m = 0.5 * (a + b);
  Double2 halves;
  segment_speed::GaussRuleLanes(d_, Double2{a, m}, Double2{m, b}, halves);
  return IntegralAdaptive(a, b, whole, halves[0], halves[1], tol, depth);
}

double ArcLengthTable::IntegralAdaptive(double a, double b, double whole, double left, double right, double tol,
                                        int depth) const {
  if (depth >= 10 || std::fabs(left + right - whole) <= tol) return left + right;
  const double m = 0.5 * (a + b);
  return IntegralAdaptive(a, m, left, tol * 0.5, depth + 1) + IntegralAdaptive(m, b, right, tol * 0.5, depth + 1);
}

double ArcLengthTable::PreciseParam(int i, double target, double start) const {
  const double lo = double(i) / kIntervals, up = double(i + 1) / kIntervals;
  const double base = cumulative_[i], piece = cumulative_[i + 1] - base, total = Length();
  // Safeguarded Newton on g(u) = base + L(lo..u) - target, inside [lo, up], with the step
  // taken to second order: L(u + d) = L(u) + speed d + accel d^2 / 2. Where the interval
  // needed subdividing (the speed drops to zero at a cusp), one Gauss rule over lo..u can be
  // off by more than 1e-4 of the length, so L is integrated adaptively there. A step below
  // kLastStep leaves an error of the order of its cube, below the integral's own: it is the last.
  constexpr double kLastStep = 1e-6;
  double u = start;
  if (!(u >= lo && u <= up)) u = lo + (up - lo) * (target - base) / piece;
  double bracketLo = lo, bracketHi = up;
  for (int iter = 0; iter < 40; ++iter) {
    double part = Integral(lo, u);
    if (!oneRule_[i]) part = IntegralAdaptive(lo, u, part, tol_, 0);
    const double g = base + part - target;
    if (std::fabs(g) <= total * 1e-12) break;
    if (g > 0.0) bracketHi = u; else bracketLo = u;
    const double speed = Speed(u);
    double next = 0.5 * (bracketLo + bracketHi);
    bool last = false;
    if (speed > 0.0) {
      const double step = g / speed;
      next = u - step - 0.5 * Acceleration(u, speed) * step * step / speed;
      last = std::fabs(step) <= kLastStep;
    }
    if (!(next > bracketLo && next < bracketHi)) {
      next = 0.5 * (bracketLo + bracketHi);
      last = false;
    }
    if (bracketHi - bracketLo <= 1e-15) break;
    u = next;
    if (last) break;
  }
  return u;
}
