/*
 * Supplies the vector arithmetic the geometry code is built on. The compound assignments change
 * their left operand in place, and the matching binary operators run them on a copy taken by
 * value, so each formula is written once. Free Length and Normalize forward to the members.
 * Infinities and NaN pass through the arithmetic unflagged; IsFinite tests a result for them.
 */
#pragma once
// Point3: a single-precision 3-vector, used for points and directions alike.

#include <cmath>

struct Point3 {
  float x = 0.0f, y = 0.0f, z = 0.0f;

  constexpr Point3() = default;
  constexpr Point3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}

  // Components by index 0, 1, 2; any other index is a programming error.
  float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
  float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

  Point3& operator+=(const Point3& o) { x += o.x; y += o.y; z += o.z; return *this; }
  Point3& operator-=(const Point3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  Point3& operator*=(float f) { x *= f; y *= f; z *= f; return *this; }
  Point3& operator/=(float f) { x /= f; y /= f; z /= f; return *this; }

  float Length() const { return std::sqrt(x * x + y * y + z * z); }
  float LengthSquared() const { return x * x + y * y + z * z; }

  // The unit vector in this direction. A zero vector stays zero, so that a degenerate
  // direction yields a finite (if meaningless) result instead of NaN.
  Point3 Normalize() const {
    float l = Length();
    // The negated test also catches a NaN length, which l <= 0 would let through to the division.
    // Components near 1e-30 end here too, since their squares underflow to zero in single
    // precision.
    if (!(l > 0.0f)) return Point3(0.0f, 0.0f, 0.0f);
    return Point3(x / l, y / l, z / l);
  }

  // Component-wise equality within eps.
  bool Equals(const Point3& o, float eps = 1e-6f) const {
    return std::fabs(x - o.x) <= eps && std::fabs(y - o.y) <= eps && std::fabs(z - o.z) <= eps;
  }

  // Exact comparison: -0 equals 0, and a vector holding a NaN is unequal even to itself.
  bool operator==(const Point3& o) const { return x == o.x && y == o.y && z == o.z; }
  bool operator!=(const Point3& o) const { return !(*this == o); }

  static const Point3 Origin;
  static const Point3 XAxis;
  static const Point3 YAxis;
  static const Point3 ZAxis;
};

// Defined after the class because a constexpr object needs a complete type, which Point3 isn't
// inside its own body; inline lets many sources include the header.
inline constexpr Point3 Point3::Origin{0.0f, 0.0f, 0.0f};
inline constexpr Point3 Point3::XAxis{1.0f, 0.0f, 0.0f};
inline constexpr Point3 Point3::YAxis{0.0f, 1.0f, 0.0f};
inline constexpr Point3 Point3::ZAxis{0.0f, 0.0f, 1.0f};

inline Point3 operator+(Point3 a, const Point3& b) { return a += b; }
inline Point3 operator-(Point3 a, const Point3& b) { return a -= b; }
inline Point3 operator-(const Point3& a) { return Point3(-a.x, -a.y, -a.z); }
inline Point3 operator*(Point3 a, float f) { return a *= f; }
inline Point3 operator*(float f, Point3 a) { return a *= f; }
inline Point3 operator/(Point3 a, float f) { return a /= f; }
// Component-wise product.
inline Point3 operator*(const Point3& a, const Point3& b) { return Point3(a.x * b.x, a.y * b.y, a.z * b.z); }

inline float DotProd(const Point3& a, const Point3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Order matters: swapping the operands negates the result. XAxis with YAxis gives (0, 0, 1), which
// is ZAxis.
inline Point3 CrossProd(const Point3& a, const Point3& b) {
  return Point3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline float Length(const Point3& a) { return a.Length(); }
inline Point3 Normalize(const Point3& a) { return a.Normalize(); }

inline bool IsFinite(const Point3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
