#pragma once
// PolyShape: the interpolated form of a shape, one polyline per spline.

#include <vector>

#include "host/geometry/box3.h"
#include "host/geometry/matrix3.h"
#include "host/geometry/point3.h"

struct Rect;

// PolyPt flags.
enum PolyPtFlags : unsigned {
  POLYPT_KNOT = 1u << 0,    // the point is a knot of the spline it came from
  POLYPT_INTERP = 1u << 1,  // the point was interpolated inside a segment
};

struct PolyPt {
  Point3 p;
  unsigned flags = 0;
  int knot = -1;  // the knot (for knot points) or the segment (for interpolated points)
};

class PolyLine {
 public:
  std::vector<PolyPt> pts;
  bool closed = false;

  int numPts() const { return static_cast<int>(pts.size()); }
  void Append(const PolyPt& p) { pts.push_back(p); }
  // Number of drawn segments: closed lines join the last point back to the first.
  int Segments() const;
  void Transform(const Matrix3& m);
};

class PolyShape {
 public:
  std::vector<PolyLine> lines;

  int numLines() const { return static_cast<int>(lines.size()); }
  void NewShape() { lines.clear(); }
  PolyLine& NewLine() { return lines.emplace_back(); }
  void Transform(const Matrix3& m);
  void BuildBoundingBox(Box3& box) const;  // replaces `box`
};
