#pragma once
// Spline3D: a Bezier spline of knots with absolute handles, open or closed.
//
// Segments: segment i runs from knot i to knot i + 1; a closed spline has one more segment,
// from the last knot back to knot 0. So an open spline of n knots has n - 1 segments
// (none for n < 2), a closed one n.
//
// Geometry cache: segment lengths, the arc-length parameterisation and the box under the
// identity are computed on first use and kept until the spline changes. Every mutating call below drops the cache itself;
// InvalidateGeomCache and ComputeBezPoints drop it too, for callers that edit and then say so.
// A copy takes the cache as it stands: the arc-length data are shared, read-only, between the
// spline and its copies, and an edit drops only the edited spline's share. A spline moved
// from is left empty, without a cache.
// Knot and segment indexes outside the spline raise TabIndexError.

#include <memory>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "host/base/time.h"
#include "host/base/unset_storage.h"
#include "host/geometry/arc_length.h"
#include "host/geometry/box3.h"
#include "host/geometry/matrix3.h"
#include "host/geometry/spline_knot.h"

class TransformLanes;

// Parameter types of InterpBezier3D.
enum ParamType : int {
  PARAM_SIMPLE = 0,      // t is the Bezier parameter of the segment
  PARAM_NORMALIZED = 1,  // t is the fraction of the segment's arc length
};

class Spline3D {
 public:
  // (interpolation type, drawing type, parameter type), kept as given; a new spline is
  // empty and open.
  explicit Spline3D(int itype = KTYPE_CORNER, int dtype = KTYPE_BEZIER, int ptype = PARAM_SIMPLE)
      : itype_(itype), dtype_(dtype), ptype_(ptype) {}
  Spline3D(const Spline3D&) = default;
  Spline3D& operator=(const Spline3D&) = default;
  Spline3D(Spline3D&& o) noexcept;
  Spline3D& operator=(Spline3D&& o) noexcept;
  // Makes this spline what Spline3D(itype, dtype, ptype) is, keeping only the storage of its
  // knots, for a spline used again.
  void Reset(int itype = KTYPE_CORNER, int dtype = KTYPE_BEZIER, int ptype = PARAM_SIMPLE);

  int KnotCount() const { return static_cast<int>(knots_.size()); }
  bool Closed() const { return closed_; }
  void SetClosed(int flag = 1);
  void SetOpen() { SetClosed(0); }
  int Segments() const {
    const int n = KnotCount();
    return closed_ ? n : (n > 1 ? n - 1 : 0);
  }

  // Inserts a knot before index `where` (0 .. KnotCount()); -1 appends. Returns its index.
  int AddKnot(const SplineKnot& k, int where = -1);
  // Appends n knots and lets write(std::span<SplineKnot>) set every one of them, for makers
  // that fill many knots in one pass. When write throws, the spline keeps only the knots it
  // had.
  template <class WriteKnots>
  void AppendKnotsWritten(int n, WriteKnots write) {
    Touch();
    if (n <= 0) return;
    const size_t first = knots_.size();
    knots_.resize(first + static_cast<size_t>(n));
    try {
      write(std::span<SplineKnot>(knots_.data() + first, static_cast<size_t>(n)));
    } catch (...) {
      knots_.resize(first);
      throw;
    }
  }
  void DeleteKnot(int i);
  void NewSpline();  // removes every knot; the closed flag is kept
  void Reserve(int knots) { knots_.reserve(knots > 0 ? static_cast<size_t>(knots) : 0); }

  SplineKnot GetKnot(int i) const { return knots_[Checked(i)]; }
  const SplineKnot& KnotRef(int i) const { return knots_[Checked(i)]; }  // valid until the next edit
  std::span<const SplineKnot> Knots() const { return knots_; }          // valid until the next edit
  void SetKnot(int i, const SplineKnot& k);
  Point3 GetKnotPoint(int i) const { return knots_[Checked(i)].Knot(); }
  Point3 GetInVec(int i) const { return knots_[Checked(i)].InVec(); }
  Point3 GetOutVec(int i) const { return knots_[Checked(i)].OutVec(); }
  int GetKnotType(int i) const { return knots_[Checked(i)].Ktype(); }
  int GetLineType(int i) const { return knots_[Checked(i)].Ltype(); }
  void SetKnotPoint(int i, const Point3& p);
  void SetInVec(int i, const Point3& p);
  void SetOutVec(int i, const Point3& p);
  void SetKnotType(int i, int t);
  void SetLineType(int i, int t);

  // Vertex i of the 3 x KnotCount() vertices: in handle, point, out handle of each knot.
  int Verts() const { return 3 * KnotCount(); }
  Point3 GetVert(int i) const;

  // The control points of segment `seg` (a line segment gets handles on the chord). Inline:
  // the writers and the frame pass walk every segment of a large result.
  BezierSegment GetSegment(int seg) const {
    if (seg < 0 || seg >= Segments()) ThrowIndexError();
    const size_t i = static_cast<size_t>(seg);
    return SegmentBetween(knots_[i], knots_[i + 1 < knots_.size() ? i + 1 : 0]);
  }
  float SegmentLength(int seg) const;
  float SplineLength() const;

  // The point of segment `seg` at t. With PARAM_NORMALIZED, t is the fraction of the
  // segment's arc length, clamped to 0..1 (NaN counts as 0); with PARAM_SIMPLE it is the
  // Bezier parameter.
  Point3 InterpBezier3D(int seg, float t, int ptype = PARAM_SIMPLE) const;
  // The derivative of segment `seg` with respect to its Bezier parameter.
  Point3 TangentBezier3D(int seg, float t) const;

  // Recomputes the handles of auto knots from their neighbours; other knots keep theirs.
  // Returns whether there was an auto knot, so whether any handle may have changed.
  bool ComputeBezPoints();
  // Only read when nothing is cached: a shape invalidates thousands of splines at once.
  void InvalidateGeomCache() {
    if (lengths_ || boxValid_) Touch();
  }

  // Every point and handle times m. Returns whether every point and handle came out finite.
  bool Transform(const Matrix3& m);
  // Transform(*ms[0]), then Transform(*ms[1]) and so on, in one pass over the knots: each
  // point goes through the same products in the same order, and comes out the same where it
  // is finite (an identity is applied as + 0); one that is not stays not finite. Returns
  // whether every point and handle came out finite.
  bool Transform(const Matrix3* const* ms, int count);
  // The same through steps made already (host/geometry/knot_lanes.h).
  bool Transform(const TransformLanes& steps);
  // Reverses the direction. With keepFirst a closed spline keeps knot 0 where it was and
  // runs the other knots backwards; an open spline always ends up starting at its old end.
  void Reverse(bool keepFirst = true);

  // The tight box of the curve (not of its handles) under tm; an empty spline gives an
  // empty box, a spline without segments the box of its knots. `t` is accepted for the
  // host's signature; splines do not animate.
  void GetBBox(TimeValue t, const Matrix3& tm, Box3& box) const;

  bool operator==(const Spline3D& o) const { return closed_ == o.closed_ && knots_ == o.knots_; }

  // Takes over the lengths measured on `earlier` when it holds exactly the same curve, bit
  // for bit (closure and every knot), so that an unchanged spline made afresh is not measured
  // again. Returns whether it did; nothing changes otherwise.
  bool AdoptLengthsOf(const Spline3D& earlier);

 private:
  // The arc-length data of every segment, not changed once built (a table fills in the data of
  // its inverse itself, safely for several threads at once).
  struct ArcLengths {
    std::vector<ArcLengthTable> tables;  // per segment
    double total = 0.0;
  };

  // Knots made without a value are left unset, as the appends write every one of them right
  // after: a knot is plain data, so its storage holds one as soon as it is written.
  using KnotStore = std::vector<SplineKnot, UnsetWhenResized<SplineKnot>>;

  size_t Checked(int i) const {
    if (i < 0 || i >= KnotCount()) ThrowIndexError();
    return static_cast<size_t>(i);
  }
  [[noreturn]] static void ThrowIndexError();
  static BezierSegment SegmentBetween(const SplineKnot& a, const SplineKnot& b) {
    if (a.Ltype() == LTYPE_LINE) {
      const Point3 d = b.Knot() - a.Knot();
      return {a.Knot(), a.Knot() + d * (1.0f / 3.0f), a.Knot() + d * (2.0f / 3.0f), b.Knot()};
    }
    return {a.Knot(), a.OutVec(), b.InVec(), b.Knot()};
  }
  void Touch() {
    lengths_.reset();
    boxValid_ = false;
  }
  const ArcLengths& Lengths() const {
    if (!lengths_) BuildCache();
    return *lengths_;
  }
  void BuildCache() const;
  void CurveBBox(const Matrix3& tm, Box3& box) const;

  int itype_, dtype_, ptype_;
  bool closed_ = false;
  KnotStore knots_;

  mutable std::shared_ptr<const ArcLengths> lengths_;  // null until first used
  mutable bool boxValid_ = false;
  mutable Box3 box_;  // the box under the identity, while boxValid_
};
