#include "flow/path_sampling.h"

#include <algorithm>
#include <cmath>

#include "flow/flow_builder.h"
#include "host/geometry/spline3d.h"

Point3 EstimateTangent(const Spline3D& s, int seg, float t) {
  auto interp = [&s](int k, float u) { return s.InterpBezier3D(k, u, PARAM_NORMALIZED); };
  const Point3 p = interp(seg, t);
  if (t >= 0.01f && t <= 0.99f) return interp(seg, t + 0.01f) - interp(seg, t - 0.01f);
  if (t < 0.01f) {
    Point3 b = interp(seg, t + 0.01f);
    int prev = seg - 1;
    if (prev < 0) {
      if (!s.Closed()) {
        Point3 c = interp(seg, t + 0.02f);
        Point3 d0 = b - p, d1 = c - b;
        float f = static_cast<float>((0.01 - static_cast<double>(t)) * 100.0);
        return d0 + (d0 - d1) * f;
      }
      prev = s.Segments() - 1;
    }
    return b - interp(prev, (t - 0.01f) + 1.0f);
  }
  // t > 0.99 (or NaN, which no caller passes)
  Point3 a = interp(seg, t - 0.01f);
  int next = seg + 1;
  if (next >= s.Segments()) {
    if (!s.Closed()) {
      Point3 c = interp(seg, t - 0.02f);
      Point3 d0 = p - a, d1 = a - c;
      return d0 + (d0 - d1) * (t - 0.99f) * 100.0f;
    }
    next = 0;
  }
  return interp(next, (t - 1.0f) + 0.01f) - a;
}

PathLocator::PathLocator(const Spline3D& s) : built_(true) {
  int n = s.Segments();
  lengths_.reserve(static_cast<size_t>(n));
  sums_.reserve(static_cast<size_t>(n));
  float sum = 0.0f;
  comparable_ = n;
  for (int k = 0; k < n; ++k) {
    float len = s.SegmentLength(k);
    sum += len;
    lengths_.push_back(len);
    sums_.push_back(sum);
    if (std::isnan(sum) && comparable_ == n) comparable_ = k;
  }
}

int PathLocator::FirstReaching(float position, int& cursor) const {
  const int n = comparable_;
  // Past a NaN sum no comparison holds, as in the walk; a NaN position reaches nothing.
  if (n == 0 || !(sums_[static_cast<size_t>(n - 1)] >= position)) return -1;
  auto reaches = [&](int k) { return sums_[static_cast<size_t>(k)] >= position; };
  int h = std::clamp(cursor, 0, n - 1);
  int lo, hi;  // the answer lies in [lo, hi] and reaches(hi) holds
  if (reaches(h)) {
    if (h == 0 || !reaches(h - 1)) return cursor = h;
    hi = h - 1;
    lo = 0;
    for (int step = 1;; step *= 2) {  // gallop back
      int j = h - 1 - step;
      if (j < 0) break;
      if (!reaches(j)) { lo = j + 1; break; }
      hi = j;
    }
  } else {
    lo = h + 1;
    hi = n - 1;
    for (int step = 1;; step *= 2) {  // gallop forward
      int j = h + step;
      if (j >= n - 1) break;
      if (reaches(j)) { hi = j; break; }
      lo = j + 1;
    }
  }
  while (lo < hi) {
    int mid = lo + (hi - lo) / 2;
    if (reaches(mid)) hi = mid; else lo = mid + 1;
  }
  return cursor = lo;
}

bool ZR_Flow_builder::Locate(ZR_Spline& r) {
  if (!FindOnPath(r)) return false;
  SampleOnPath(r);
  return true;
}

void ZR_Flow_builder::SampleOnPath(ZR_Spline& r) const {
  const Spline3D& s = *flowPath->GetSpline(r.pathSpline);
  r.point = s.InterpBezier3D(r.segment, r.segmentFraction, PARAM_NORMALIZED);
  r.tangent = EstimateTangent(s, r.segment, r.segmentFraction);
}

PathLocator& ZR_Flow_builder::LocatorOf(int pathSpline) {
  const Spline3D& s = *flowPath->GetSpline(pathSpline);  // refuses a spline the path has not
  if (locators_.size() < static_cast<size_t>(flowPath->SplineCount()))
    locators_.resize(static_cast<size_t>(flowPath->SplineCount()));
  PathLocator& loc = locators_[static_cast<size_t>(pathSpline)];
  if (!loc.built()) loc = PathLocator(s);
  return loc;
}

bool ZR_Flow_builder::FindOnPath(ZR_Spline& r) {
  PathLocator& loc = LocatorOf(r.pathSpline);
  return FindOn(loc, r, loc.cursor());
}

bool ZR_Flow_builder::FindOn(const PathLocator& loc, ZR_Spline& r, int& cursor) {
  const int n = loc.segments();
  if (n == 0) return false;  // a spline of fewer than two knots has nowhere to place a copy

  int seg = loc.FirstReaching(r.position, cursor);
  float segPos;
  if (seg < 0) {  // beyond the end by rounding
    seg = n - 1;
    segPos = loc.length(seg);
  } else {
    segPos = r.position - loc.sumBefore(seg);
  }
  float len = loc.length(seg);
  float t;
  if (len > 0.0f && std::isfinite(len)) {
    t = segPos / len;
  } else {
    // A zero-length segment has no parameter and no tangent. Only a position at the very
    // start (behind leading zero-length segments) or beyond the end (after trailing ones)
    // lands here; the copy moves to the same point on the nearest segment with a length:
    // the start of the next one, else the end of the previous one.
    int next = seg + 1;
    while (next < n && !(loc.length(next) > 0.0f && std::isfinite(loc.length(next)))) ++next;
    int prev = seg - 1;
    while (prev >= 0 && !(loc.length(prev) > 0.0f && std::isfinite(loc.length(prev)))) --prev;
    if (next < n) {
      seg = next;
      segPos = 0.0f;
      t = 0.0f;
    } else if (prev >= 0) {
      seg = prev;
      segPos = loc.length(prev);
      t = 1.0f;
    } else {
      return false;  // the whole spline has no length
    }
  }
  r.segment = seg;
  r.segmentPosition = segPos;
  r.segmentFraction = t;
  return true;
}
