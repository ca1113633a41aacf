#pragma once
// Hit regions: the screen area a pick tests drawn geometry against, and the tests that
// decide whether projected geometry hits it.
//
// - A point region hits what comes within `epsilon` pixels of its point.
// - Rectangle, circle and fence regions hit, when `crossing` is set, whatever touches them;
//   otherwise (a window pick) only what lies entirely inside. A rectangle's or circle's
//   edge counts as inside; a window pick counts a fence's edge as outside. `epsilon` plays
//   no part for them.
// The distance of a hit is measured from the region's point (a point region), the centre
// of a rectangle or circle, or the mean of a fence's points, to the nearest part of the
// geometry; a point inside a hit triangle is at distance 0.

#include <vector>

#include "host/graphics/graphics_types.h"

enum { POINT_RGN = 1, RECT_RGN = 2, CIRCLE_RGN = 3, FENCE_RGN = 4 };

struct HitRegion {
  int type = POINT_RGN;
  int crossing = 0;
  int epsilon = 0;
  IPoint2 pt;                  // point region: the point; circle: the centre
  Rect rect;                   // rectangle region, ordered (left <= right, top <= bottom)
  std::vector<IPoint2> fence;  // fence region: the polygon, closed implicitly
  float radius = 0.0f;         // circle region
};

// Fills `hr`, replacing what it held.
// - POINT_RGN: points[0], hitting within `epsilon`.
// - RECT_RGN: the rectangle with the corners points[0] and points[1], in any order.
// - CIRCLE_RGN: centre points[0], through the point points[1].
// - FENCE_RGN: the polygon of the first `count` points (fewer than three hit nothing).
// `count` is read for fences only. An unknown type gives a point region at points[0].
void MakeHitRegion(HitRegion& hr, int type, int crossing, int epsilon, const IPoint2* points, int count = 0);

// Tests the parts of one drawn primitive against a region: the primitive hits when one of
// its parts touches the region (point and crossing regions), or when it has parts and
// every one lies inside (window regions).
class RegionTest {
 public:
  explicit RegionTest(const HitRegion& region);

  void AddPoint(Point2 p);
  void AddSegment(Point2 a, Point2 b);
  void AddTriangle(Point2 a, Point2 b, Point2 c);  // its edges and its interior

  bool Hit() const;
  float Distance() const { return distance_; }  // to the nearest part added so far

 private:
  bool SegmentTouches(Point2 a, Point2 b) const;
  bool SegmentInside(Point2 a, Point2 b) const;
  bool PointInside(Point2 p) const;
  void Part(bool touches, bool inside, float distance);

  const HitRegion& region_;
  Point2 centre_;
  std::vector<Point2> fence_;
  bool window_;
  bool anyPart_ = false, anyTouches_ = false, allInside_ = true;
  float distance_;
};
