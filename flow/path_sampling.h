#pragma once
// Sampling a path spline: tangents, and finding the segment that holds an arc length.
// Every interpolation on a path uses InterpBezier3D with PARAM_NORMALIZED, so a parameter
// t is the fraction of the segment's arc length.

#include <vector>

#include "host/geometry/point3.h"

class Spline3D;

// An unnormalised tangent of S at fraction t of segment `seg`: the difference of the
// points 1 percent of the segment before and after. Near the ends of a segment the points
// are taken in the neighbouring segment (across the seam of a closed spline); at the ends
// of an open spline the difference is extrapolated from the first or last 2 percent.
Point3 EstimateTangent(const Spline3D& s, int seg, float t);

// The running float sums of a spline's segment lengths, summed from segment 0 in order,
// and a cursor, so that finding the segment of a position costs O(1) for positions that
// arrive in path order and O(log segments) otherwise. The answers are those of walking the
// segments from 0 with the same running sum.
class PathLocator {
 public:
  PathLocator() = default;
  explicit PathLocator(const Spline3D& s);

  bool built() const { return built_; }
  int segments() const { return static_cast<int>(lengths_.size()); }
  float length(int seg) const { return lengths_[static_cast<size_t>(seg)]; }
  // The running sum before segment `seg` (0 for segment 0).
  float sumBefore(int seg) const { return seg == 0 ? 0.0f : sums_[static_cast<size_t>(seg - 1)]; }

  // The first segment whose running sum (including itself) is at least `position`;
  // -1 when none is (the position lies beyond the end, or is NaN). The search starts at
  // `cursor` and leaves it at the answer. The answer does not depend on the cursor, so threads
  // may share one locator, each with a cursor of its own.
  int FirstReaching(float position, int& cursor) const;
  int& cursor() { return cursor_; }  // the locator's own, for the copies located in order

 private:
  bool built_ = false;
  std::vector<float> lengths_;
  std::vector<float> sums_;  // sums_[k]: the running sum including segment k
  int comparable_ = 0;       // sums before the first NaN, where the order holds
  int cursor_ = 0;
};
