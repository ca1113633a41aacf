#pragma once
// Quat: a unit quaternion (x, y, z, w) for rotations. The rotation of angle a about a unit
// axis n is (n sin(a/2), cos(a/2)); it turns vectors counter-clockwise about n when looking
// from the tip of n toward the origin, the same sense as Matrix3's rotations.

#include <cmath>

#include "host/geometry/point3.h"

struct Quat {
  float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;

  constexpr Quat() = default;
  constexpr Quat(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}

  void Identity() { x = y = z = 0.0f; w = 1.0f; }
  bool IsIdentity() const { return x == 0.0f && y == 0.0f && z == 0.0f && w == 1.0f; }

  // The inverse rotation of a unit quaternion.
  Quat Conjugate() const { return Quat(-x, -y, -z, w); }

  bool Equals(const Quat& o, float eps = 1e-6f) const {
    return std::fabs(x - o.x) <= eps && std::fabs(y - o.y) <= eps && std::fabs(z - o.z) <= eps &&
           std::fabs(w - o.w) <= eps;
  }
  bool operator==(const Quat& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
};

// The rotation of `angle` radians about `axis` (normalised here; a zero axis gives identity).
inline Quat QFromAngAxis(float angle, const Point3& axis) {
  Point3 n = axis.Normalize();
  if (n.LengthSquared() == 0.0f) return Quat();
  float s = std::sin(angle * 0.5f);
  return Quat(n.x * s, n.y * s, n.z * s, std::cos(angle * 0.5f));
}

// Hamilton product: (a * b) rotates by b first, then by a.
inline Quat operator*(const Quat& a, const Quat& b) {
  return Quat(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
              a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
              a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
              a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}
