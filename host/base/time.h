#pragma once
// Animation time and validity intervals. Time runs in ticks, 4800 to the second.

#include <algorithm>
#include <climits>

using TimeValue = int;

inline constexpr int kTicksPerSecond = 4800;
inline constexpr TimeValue TIME_NegInfinity = INT_MIN;
inline constexpr TimeValue TIME_PosInfinity = INT_MAX;

// A closed interval of time [start, end]. The empty interval has both ends at
// TIME_NegInfinity; NEVER is empty and FOREVER holds every time.
class Interval {
 public:
  constexpr Interval() : start_(TIME_NegInfinity), end_(TIME_NegInfinity) {}
  constexpr Interval(TimeValue s, TimeValue e) : start_(s), end_(e) {}

  TimeValue Start() const { return start_; }
  TimeValue End() const { return end_; }
  void Set(TimeValue s, TimeValue e) { start_ = s; end_ = e; }
  void SetInstant(TimeValue t) { start_ = end_ = t; }
  void SetEmpty() { start_ = end_ = TIME_NegInfinity; }
  void SetInfinite() { start_ = TIME_NegInfinity; end_ = TIME_PosInfinity; }

  bool Empty() const { return start_ == TIME_NegInfinity && end_ == TIME_NegInfinity; }
  bool InInterval(TimeValue t) const { return !Empty() && start_ <= t && t <= end_; }

  // Intersection; disjoint intervals give the empty interval.
  Interval& operator&=(const Interval& o) {
    if (Empty() || o.Empty()) { SetEmpty(); return *this; }
    TimeValue s = std::max(start_, o.start_), e = std::min(end_, o.end_);
    if (s > e) SetEmpty(); else Set(s, e);
    return *this;
  }
  bool operator==(const Interval& o) const { return start_ == o.start_ && end_ == o.end_; }

 private:
  TimeValue start_, end_;
};

inline constexpr Interval NEVER{TIME_NegInfinity, TIME_NegInfinity};
inline constexpr Interval FOREVER{TIME_NegInfinity, TIME_PosInfinity};
