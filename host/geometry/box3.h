#pragma once
// Box3: an axis-aligned box. A default box is empty (pmin above pmax), so that a union of
// points needs no special first case.

#include <algorithm>
#include <limits>

#include "host/geometry/point3.h"

struct Box3 {
  Point3 pmin{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
              std::numeric_limits<float>::max()};
  Point3 pmax{-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
              -std::numeric_limits<float>::max()};

  Box3() = default;
  Box3(const Point3& lo, const Point3& hi) : pmin(lo), pmax(hi) {}

  void Init() { *this = Box3(); }
  bool IsEmpty() const { return pmin.x > pmax.x || pmin.y > pmax.y || pmin.z > pmax.z; }

  // Grows the box to hold p. NaN components are ignored.
  Box3& operator+=(const Point3& p) {
    pmin.x = std::min(pmin.x, p.x); pmin.y = std::min(pmin.y, p.y); pmin.z = std::min(pmin.z, p.z);
    pmax.x = std::max(pmax.x, p.x); pmax.y = std::max(pmax.y, p.y); pmax.z = std::max(pmax.z, p.z);
    return *this;
  }
  Box3& operator+=(const Box3& b) {
    if (b.IsEmpty()) return *this;
    *this += b.pmin;
    *this += b.pmax;
    return *this;
  }

  Point3 Center() const { return (pmin + pmax) * 0.5f; }
  Point3 Width() const { return pmax - pmin; }
  bool Contains(const Point3& p) const {
    return p.x >= pmin.x && p.x <= pmax.x && p.y >= pmin.y && p.y <= pmax.y && p.z >= pmin.z && p.z <= pmax.z;
  }
};
