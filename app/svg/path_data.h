#pragma once
// SVG path data (the "d" attribute) turned into Bezier splines, one per subpath.
//
// Every command is read, absolute and relative: M L H V C S Q T A Z, with implicit repeats
// (numbers after M or m are line-tos), the compact number forms ("1.5.5", "-1-2", "1e-3",
// arc flags run together as in "a1 1 0 1110 10"), and smooth reflections (S reflects the
// second control point of a C or S just before it, T the control point of a Q or T just
// before it, and otherwise both start at the current point). Z closes the subpath and leaves
// the current point at its start, where a following command other than M begins the next
// subpath.
//
// Knots: a knot next to a curve segment is KTYPE_BEZIER_CORNER with the control points as
// its handles; a knot between straight lines is KTYPE_CORNER. The knot that starts a line
// (L, H, V, a zero-radius arc, the closing line of Z) is LTYPE_LINE with its out handle on
// the point, and the line's end knot has its in handle on the point. Quadratics become the
// exact cubic (control points 2/3 of the way to the quadratic's), arcs become cubics of at
// most 90 degrees each after the endpoint-to-centre conversion of the SVG arc notes, radii
// too small for the chord being scaled up until they fit.
//
// Documented results for odd input:
// - Empty or all-white-space data gives no splines and succeeds.
// - A subpath without a drawing command ("M 1 2", "M 1 2 Z") gives no spline; zero-length
//   segments ("L" to the current point) are kept as drawn.
// - Z whose last point equals the subpath start (within 1e-9 relative) merges the two into
//   one knot: the start knot takes the last knot's in handle.
// - An arc with a zero radius is a line; an arc to its own start point is left out.
// - An arc whose chord is too small for double precision against its radii (or whose
//   radii's ratio is beyond double range) is a line.
// - Numbers beyond the float range (1e39, 1e400) are an error, as is any point that leaves
//   the float range through relative moves or the map given; "nan" and "inf" are not
//   numbers in path data.
// Output is in SVG user units, y down; PathBuilder's map can take it elsewhere.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "host/geometry/spline3d.h"

namespace tressor::svg {

struct PathError {
  size_t offset = 0;  // character offset in the path data
  std::string what;   // what was expected there, e.g. "expected a number"
};

// A 2D affine map in SVG's matrix(a b c d e f) form: x' = a x + c y + e, y' = b x + d y + f.
struct Affine {
  double a = 1.0, b = 0.0, c = 0.0, d = 1.0, e = 0.0, f = 0.0;

  // This map followed by `next` (this applies first).
  Affine Then(const Affine& next) const {
    return {next.a * a + next.c * b, next.b * a + next.d * b, next.a * c + next.c * d,
            next.b * c + next.d * d, next.a * e + next.c * f + next.e, next.b * e + next.d * f + next.f};
  }
  double Det() const { return a * d - b * c; }
  double X(double x, double y) const { return a * x + c * y + e; }
  double Y(double x, double y) const { return b * x + d * y + f; }
};

// Appends to `out` one spline per subpath of `d`, in SVG user units. On an error, returns
// false, leaves `out` as it was and, when `error` is given, says where and what.
bool ParsePathData(std::string_view d, std::vector<Spline3D>& out, PathError* error);
// The same with every point taken through `map` (the importer's transform and y flip).
bool ParsePathData(std::string_view d, const Affine& map, std::vector<Spline3D>& out, PathError* error);

// Builds splines from drawing operations in user units, the way path data does; ParsePathData
// and the basic shapes of the importer share it. Geometry is worked out in double in user
// units; each control point is then taken through the map and must fit in a float, or the
// operation returns false (and the builder's output is not to be used).
class PathBuilder {
 public:
  explicit PathBuilder(std::vector<Spline3D>& out, const Affine& map = {}) : out_(out), map_(map) {}

  void MoveTo(double x, double y);
  bool LineTo(double x, double y);
  bool CubicTo(double x1, double y1, double x2, double y2, double x, double y);
  bool QuadTo(double x1, double y1, double x, double y);
  // The arc of the ellipse with radii rx, ry, turned by `angleDeg` degrees, from the
  // current point to (x, y), chosen by the two flags as in SVG.
  bool ArcTo(double rx, double ry, double angleDeg, bool largeArc, bool sweep, double x, double y);
  void Close();
  void Finish();  // ends the subpath in progress; call once after the last operation

  double CurrentX() const { return curX_; }
  double CurrentY() const { return curY_; }

 private:
  struct Knot {
    double px, py, inx, iny, outx, outy;
    bool curveIn = false, curveOut = false, lineOut = false;
  };
  bool Map(double x, double y, double& ox, double& oy) const;
  bool Begin();  // opens a subpath at the current point when none is open
  void Flush(bool closed);

  std::vector<Spline3D>& out_;
  Affine map_;
  std::vector<Knot> knots_;  // of the open subpath, mapped
  bool open_ = false;
  bool drawn_ = false;  // the open subpath has a segment
  double startX_ = 0.0, startY_ = 0.0, curX_ = 0.0, curY_ = 0.0;  // user units
};

}  // namespace tressor::svg
