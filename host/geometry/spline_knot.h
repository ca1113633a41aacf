#pragma once
// SplineKnot: one knot of a Bezier spline, with absolute handle positions.

#include <cstdint>

#include "host/geometry/point3.h"

// Knot types. Only auto knots get their handles recomputed by Spline3D::ComputeBezPoints;
// the others keep the handles they were given.
enum KnotType : int {
  KTYPE_AUTO = 0,           // smooth, handles derived from the neighbouring knots
  KTYPE_CORNER = 1,         // a sharp knot; its handles normally sit on the point
  KTYPE_BEZIER = 2,         // smooth, explicit handles
  KTYPE_BEZIER_CORNER = 3,  // explicit, independent handles
};

// Line type of the segment that starts at a knot.
enum LineType : int {
  LTYPE_CURVE = 0,  // a cubic Bezier through the handles
  LTYPE_LINE = 1,   // a straight line from this knot to the next; handles ignored
};

class SplineKnot {
 public:
  // The default knot keeps explicit handles, so handles blended by a caller survive
  // ComputeBezPoints.
  SplineKnot() = default;
  SplineKnot(const Point3& p, const Point3& in, const Point3& out) : point_(p), in_(in), out_(out) {}
  SplineKnot(int ktype, int ltype, const Point3& p, const Point3& in, const Point3& out)
      : ktype_(static_cast<int16_t>(ktype)), ltype_(static_cast<int16_t>(ltype)), point_(p), in_(in), out_(out) {}

  int Ktype() const { return ktype_; }
  void SetKtype(int t) { ktype_ = static_cast<int16_t>(t); }
  int Ltype() const { return ltype_; }
  void SetLtype(int t) { ltype_ = static_cast<int16_t>(t); }

  const Point3& Knot() const { return point_; }
  void SetKnot(const Point3& p) { point_ = p; }
  const Point3& InVec() const { return in_; }
  void SetInVec(const Point3& p) { in_ = p; }
  const Point3& OutVec() const { return out_; }
  void SetOutVec(const Point3& p) { out_ = p; }

  bool operator==(const SplineKnot& o) const {
    return ktype_ == o.ktype_ && ltype_ == o.ltype_ && point_ == o.point_ && in_ == o.in_ && out_ == o.out_;
  }

 private:
  // Types are small codes; 16 bits each keep a knot at 40 bytes, which matters for shapes
  // of millions of knots.
  int16_t ktype_ = KTYPE_BEZIER_CORNER;
  int16_t ltype_ = LTYPE_CURVE;
  Point3 point_, in_, out_;
};
