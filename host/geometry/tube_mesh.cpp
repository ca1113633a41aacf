#include "host/geometry/tube_mesh.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// A unit vector square to the unit vector t, leaning toward +Z where it can.
Point3 Perpendicular(const Point3& t) {
  Point3 ref = std::fabs(t.z) < 0.9f ? Point3::ZAxis : Point3::XAxis;
  return (ref - t * DotProd(ref, t)).Normalize();
}

// Carries the normal n of point a (direction ta) to point b (direction tb) by two
// reflections, the first in the plane halfway between a and b, the second turning the
// reflected direction onto tb. This keeps the twist about the line to a minimum.
Point3 Transport(Point3 n, const Point3& a, const Point3& ta, const Point3& b, const Point3& tb) {
  Point3 v1 = b - a;
  float c1 = v1.LengthSquared();
  if (c1 > 0.0f) {
    n -= v1 * (2.0f * DotProd(v1, n) / c1);
    Point3 reflected = ta - v1 * (2.0f * DotProd(v1, ta) / c1);
    Point3 v2 = tb - reflected;
    float c2 = v2.LengthSquared();
    if (c2 > 1e-12f) n -= v2 * (2.0f * DotProd(v2, n) / c2);
  }
  Point3 square = n - tb * DotProd(n, tb);  // rounding drift off the ring's plane
  return square.LengthSquared() > 1e-12f ? square.Normalize() : Perpendicular(tb);
}

// Turns n (square to the unit vector t) by `angle` about t.
Point3 Turn(const Point3& n, const Point3& t, float angle) {
  return n * std::cos(angle) + CrossProd(t, n) * std::sin(angle);
}

void AddTube(const PolyLine& line, float radius, int sides, Mesh& out) {
  std::vector<Point3> p;
  p.reserve(line.pts.size());
  for (const PolyPt& pt : line.pts)
    if (p.empty() || pt.p != p.back()) p.push_back(pt.p);
  if (line.closed && p.size() > 1 && p.back() == p.front()) p.pop_back();
  const size_t rings = p.size();
  if (rings < 2) return;
  const bool closed = line.closed && rings >= 3;

  // d[i]: direction of the segment leaving point i; t[i]: the direction at point i.
  std::vector<Point3> d(rings), t(rings), n(rings);
  for (size_t i = 0; i + 1 < rings; ++i) d[i] = (p[i + 1] - p[i]).Normalize();
  if (closed) d[rings - 1] = (p[0] - p[rings - 1]).Normalize();
  for (size_t i = 0; i < rings; ++i) {
    Point3 in = (closed || i > 0) ? d[(i + rings - 1) % rings] : d[i];
    Point3 leaving = (closed || i + 1 < rings) ? d[i] : in;
    Point3 mean = in + leaving;
    t[i] = mean.Length() > 1e-6f ? mean.Normalize() : leaving;  // a line turning right back
  }

  n[0] = Perpendicular(t[0]);
  for (size_t i = 0; i + 1 < rings; ++i) n[i + 1] = Transport(n[i], p[i], t[i], p[i + 1], t[i + 1]);
  if (closed) {
    // Carried once round, the first normal comes back turned by `gap`; undo it gradually.
    Point3 back = Transport(n[rings - 1], p[rings - 1], t[rings - 1], p[0], t[0]);
    float gap = std::atan2(DotProd(CrossProd(n[0], back), t[0]), DotProd(n[0], back));
    for (size_t i = 1; i < rings; ++i)
      n[i] = Turn(n[i], t[i], -gap * static_cast<float>(i) / static_cast<float>(rings));
  }

  const int base = out.getNumVerts();
  for (size_t i = 0; i < rings; ++i) {
    Point3 b = CrossProd(t[i], n[i]);
    for (int j = 0; j < sides; ++j) {
      double a = 2.0 * std::numbers::pi * j / sides;
      Point3 radial = n[i] * static_cast<float>(std::cos(a)) + b * static_cast<float>(std::sin(a));
      out.verts.push_back(p[i] + radial * radius);
    }
  }

  auto v = [&](size_t ring, int j) { return base + static_cast<int>(ring) * sides + j % sides; };
  const size_t spans = closed ? rings : rings - 1;
  for (size_t i = 0; i < spans; ++i) {
    size_t next = (i + 1) % rings;
    for (int j = 0; j < sides; ++j) {
      out.faces.push_back(Face{{v(i, j), v(i, j + 1), v(next, j + 1)}});
      out.faces.push_back(Face{{v(i, j), v(next, j + 1), v(next, j)}});
    }
  }
  if (closed) return;
  for (int j = 1; j + 1 < sides; ++j) {
    out.faces.push_back(Face{{v(0, 0), v(0, j + 1), v(0, j)}});  // facing back along the line
    out.faces.push_back(Face{{v(rings - 1, 0), v(rings - 1, j), v(rings - 1, j + 1)}});
  }
}

}  // namespace

void BuildTubeMesh(const PolyShape& shape, float radius, int sides, Mesh& out) {
  out.verts.clear();
  out.faces.clear();
  if (sides < 3 || !(radius > 0.0f)) return;
  for (const PolyLine& line : shape.lines) AddTube(line, radius, sides, out);
}
