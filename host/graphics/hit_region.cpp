/*
 * Decides whether projected points, segments and triangles hit a screen region. MakeHitRegion
 * turns raw points into a normalised region; a RegionTest is then built on it, given one
 * primitive's parts, and asked for the result. Each Add call reduces its part to touching, inside
 * and distance, which Part folds into running totals that Hit and Distance read. The totals are
 * never reset, so a new primitive needs a new RegionTest.
 */
#include "host/graphics/hit_region.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Screen geometry runs in double: projected coordinates of far points reach magnitudes
// where float products lose the sign of small cross products.
struct V2 {
  double x, y;
};

V2 D(Point2 p) { return {p.x, p.y}; }
V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
double Cross(V2 a, V2 b) { return a.x * b.y - a.y * b.x; }
double Dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }

// Projects p onto the line through a and b and clamps the foot to the segment. With a = (0,0), b =
// (10,0) and p = (13,4), t is 1.3 clamped to 1, the foot is b and the distance is 5.
double DistToSegment(V2 p, V2 a, V2 b) {
  V2 ab = b - a, ap = p - a;
  double len2 = Dot(ab, ab);
  // A zero-length segment keeps t at 0, so the result is the distance to a and nothing is divided
  // by zero.
  double t = len2 > 0.0 ? std::clamp(Dot(ap, ab) / len2, 0.0, 1.0) : 0.0;
  V2 foot{a.x + ab.x * t, a.y + ab.y * t};
  return std::hypot(p.x - foot.x, p.y - foot.y);
}

// Whether the closed segments ab and cd share a point.
bool SegmentsMeet(V2 a, V2 b, V2 c, V2 d) {
  auto side = [](V2 o, V2 p, V2 q) {
    double c = Cross(p - o, q - o);
    return c > 0.0 ? 1 : (c < 0.0 ? -1 : 0);
  };
  auto within = [](V2 o, V2 p, V2 q) {  // q collinear with op: is it on the segment?
    return std::min(o.x, p.x) <= q.x && q.x <= std::max(o.x, p.x) && std::min(o.y, p.y) <= q.y &&
           q.y <= std::max(o.y, p.y);
  };
  int d1 = side(a, b, c), d2 = side(a, b, d), d3 = side(c, d, a), d4 = side(c, d, b);
  // Opposite signs in both pairs mean a proper crossing. A zero means an end lies on the other
  // segment's line, which the checks below settle by extent: (0,0)-(4,0) and (2,0)-(2,3) meet
  // because d1 is 0 and (2,0) is within the first.
  if (d1 * d2 < 0 && d3 * d4 < 0) return true;
  return (d1 == 0 && within(a, b, c)) || (d2 == 0 && within(a, b, d)) || (d3 == 0 && within(c, d, a)) ||
         (d4 == 0 && within(c, d, b));
}

// Even-odd rule; points exactly on an edge may fall either way.
bool InPolygon(V2 p, const std::vector<Point2>& poly) {
  bool in = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    V2 a = D(poly[i]), b = D(poly[j]);
    // Comparing both ends with the same strict test counts a vertex shared by two edges
    // consistently and skips horizontal edges, so b.y - a.y is never 0 in the division.
    if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) in = !in;
  }
  return in;
}

// Inside or on the edges; a triangle without area has no inside.
bool InTriangle(V2 p, V2 a, V2 b, V2 c) {
  double area = Cross(b - a, c - a);
  if (area == 0.0) return false;
  // The sign of the area lets the three edge tests work for either winding.
  double s = area > 0.0 ? 1.0 : -1.0;
  return s * Cross(b - a, p - a) >= 0.0 && s * Cross(c - b, p - b) >= 0.0 && s * Cross(a - c, p - c) >= 0.0;
}

}  // namespace

void MakeHitRegion(HitRegion& hr, int type, int crossing, int epsilon, const IPoint2* points, int count) {
  hr = HitRegion();
  hr.crossing = crossing;
  hr.epsilon = epsilon;
  hr.type = type;
  switch (type) {
    case RECT_RGN:
      hr.rect = Rect{std::min(points[0].x, points[1].x), std::min(points[0].y, points[1].y),
                     std::max(points[0].x, points[1].x), std::max(points[0].y, points[1].y)};
      break;
    case CIRCLE_RGN:
      hr.pt = points[0];
      // Widening to double before subtracting keeps far-apart integer coordinates from
      // overflowing; centre (0,0) with (3,4) gives radius 5.
      hr.radius = static_cast<float>(std::hypot(double(points[1].x) - points[0].x, double(points[1].y) - points[0].y));
      break;
    case FENCE_RGN:
      if (count > 0) hr.fence.assign(points, points + count);
      break;
    default:
      hr.type = POINT_RGN;
      hr.pt = points[0];
      break;
  }
}

// The region is held by reference, so it must outlive the test. A point region is never a window,
// whatever its crossing flag says. The distance starts at the largest float and stays there until
// a part is added.
RegionTest::RegionTest(const HitRegion& region)
    : region_(region),
      window_(region.type != POINT_RGN && !region.crossing),
      distance_(std::numeric_limits<float>::max()) {
  switch (region.type) {
    case RECT_RGN:
      centre_ = {0.5f * static_cast<float>(region.rect.left + region.rect.right),
                 0.5f * static_cast<float>(region.rect.top + region.rect.bottom)};
      break;
    case FENCE_RGN: {
      double x = 0.0, y = 0.0;
      for (const IPoint2& p : region.fence) {
        fence_.push_back({static_cast<float>(p.x), static_cast<float>(p.y)});
        x += p.x;
        y += p.y;
      }
      if (!fence_.empty()) centre_ = {static_cast<float>(x / fence_.size()), static_cast<float>(y / fence_.size())};
      break;
    }
    default:
      centre_ = {static_cast<float>(region.pt.x), static_cast<float>(region.pt.y)};
      break;
  }
}

bool RegionTest::PointInside(Point2 p) const {
  switch (region_.type) {
    case RECT_RGN: {
      const Rect& r = region_.rect;
      return p.x >= static_cast<float>(r.left) && p.x <= static_cast<float>(r.right) &&
             p.y >= static_cast<float>(r.top) && p.y <= static_cast<float>(r.bottom);
    }
    case CIRCLE_RGN:
      return std::hypot(double(p.x) - centre_.x, double(p.y) - centre_.y) <= region_.radius;
    case FENCE_RGN:
      return fence_.size() >= 3 && InPolygon(D(p), fence_);
    default:
      return std::hypot(double(p.x) - centre_.x, double(p.y) - centre_.y) <= region_.epsilon;
  }
}

bool RegionTest::SegmentTouches(Point2 a, Point2 b) const {
  // An end inside settles it; beyond this line a hit needs a boundary crossing or, for circle and
  // point regions, a close enough pass between the ends.
  if (PointInside(a) || PointInside(b)) return true;
  V2 pa = D(a), pb = D(b);
  switch (region_.type) {
    case RECT_RGN: {
      const Rect& r = region_.rect;
      V2 c[4] = {{double(r.left), double(r.top)}, {double(r.right), double(r.top)},
                 {double(r.right), double(r.bottom)}, {double(r.left), double(r.bottom)}};
      for (int i = 0; i < 4; ++i)
        if (SegmentsMeet(pa, pb, c[i], c[(i + 1) % 4])) return true;
      return false;
    }
    case FENCE_RGN:
      if (fence_.size() < 3) return false;
      for (size_t i = 0, j = fence_.size() - 1; i < fence_.size(); j = i++)
        if (SegmentsMeet(pa, pb, D(fence_[i]), D(fence_[j]))) return true;
      return false;
    case CIRCLE_RGN:
      return DistToSegment(D(centre_), pa, pb) <= region_.radius;
    default:
      return DistToSegment(D(centre_), pa, pb) <= region_.epsilon;
  }
}

bool RegionTest::SegmentInside(Point2 a, Point2 b) const {
  if (!PointInside(a) || !PointInside(b)) return false;
  if (region_.type != FENCE_RGN) return true;  // the other regions are convex
  // A fence may be concave: the segment must not leave it between its ends.
  for (size_t i = 0, j = fence_.size() - 1; i < fence_.size(); j = i++)
    if (SegmentsMeet(D(a), D(b), D(fence_[i]), D(fence_[j]))) return false;
  return true;
}

// Parts that miss the region still count towards the minimum distance.
void RegionTest::Part(bool touches, bool inside, float distance) {
  anyPart_ = true;
  anyTouches_ = anyTouches_ || touches;
  allInside_ = allInside_ && inside;
  distance_ = std::min(distance_, distance);
}

void RegionTest::AddPoint(Point2 p) {
  bool in = PointInside(p);
  Part(in, in, static_cast<float>(std::hypot(double(p.x) - centre_.x, double(p.y) - centre_.y)));
}

void RegionTest::AddSegment(Point2 a, Point2 b) {
  // Inside is worked out for window picks only, since Hit reads allInside_ in no other case.
  Part(SegmentTouches(a, b), window_ && SegmentInside(a, b),
       static_cast<float>(DistToSegment(D(centre_), D(a), D(b))));
}

void RegionTest::AddTriangle(Point2 a, Point2 b, Point2 c) {
  V2 pa = D(a), pb = D(b), pc = D(c), centre = D(centre_);
  bool touches = SegmentTouches(a, b) || SegmentTouches(b, c) || SegmentTouches(c, a);
  // A region wholly inside the triangle crosses none of its edges; any one of its points
  // then lies inside the triangle.
  if (!touches) {
    V2 probe = centre;
    if (region_.type == RECT_RGN) probe = {double(region_.rect.left), double(region_.rect.top)};
    // A vertex serves as the probe because the mean of a concave fence's points can lie outside
    // the fence.
    if (region_.type == FENCE_RGN && !fence_.empty()) probe = D(fence_[0]);
    touches = (region_.type != FENCE_RGN || fence_.size() >= 3) && InTriangle(probe, pa, pb, pc);
  }
  bool inside = window_ && SegmentInside(a, b) && SegmentInside(b, c) && SegmentInside(c, a);
  double d = InTriangle(centre, pa, pb, pc)
                 ? 0.0
                 : std::min({DistToSegment(centre, pa, pb), DistToSegment(centre, pb, pc), DistToSegment(centre, pc, pa)});
  Part(touches, inside, static_cast<float>(d));
}

// allInside_ starts true, so anyPart_ is what keeps a window pick from hitting a primitive without
// parts.
bool RegionTest::Hit() const { return window_ ? anyPart_ && allInside_ : anyTouches_; }
