// Render meshes of shapes: the tube along the interpolated splines (ShapeObject::GetRenderMesh
// and BuildTubeMesh).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <numbers>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/geometry/mesh.h"
#include "host/geometry/tube_mesh.h"
#include "host/graphics/viewport.h"
#include "host/scene/object.h"

namespace {

// Checks tube meshes by measuring their vertices and faces against the polylines they were built
// round, with no stored meshes to compare with. Most tests make a shape, take its polyline and its
// render mesh, and match the two by index: vertex j of ring i sits at i * sides + j after the
// line's first vertex. A change to that layout breaks these tests even if the surface stays the
// same. The BuildTubeMesh tests pass in polylines of their own to reach loops and repeated points.
// Distances clamp to the segment's ends, and a segment of no length counts as its start point.
float DistToSegment(const Point3& p, const Point3& a, const Point3& b) {
  Point3 ab = b - a;
  float len2 = ab.LengthSquared();
  float t = len2 > 0 ? std::clamp(DotProd(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
  return (p - (a + ab * t)).Length();
}

// A closed line gets one more segment, from its last point back to its first, and must therefore
// have at least one point. An open line with fewer than two points has no segments and yields the
// largest float.
float DistToLine(const Point3& p, const PolyLine& line) {
  float best = std::numeric_limits<float>::max();
  const int n = line.numPts();
  for (int i = 0; i + 1 < n; ++i) best = std::min(best, DistToSegment(p, line.pts[i].p, line.pts[i + 1].p));
  if (line.closed) best = std::min(best, DistToSegment(p, line.pts[n - 1].p, line.pts[0].p));
  return best;
}

// Not normalised: its length is twice the face's area. The callers use only the sign of its dot
// product, which follows from the winding.
Point3 FaceNormal(const Mesh& m, const Face& f) {
  const Point3 &a = m.verts[f.v[0]], &b = m.verts[f.v[1]], &c = m.verts[f.v[2]];
  return CrossProd(b - a, c - a);
}

// A smooth open spline that leaves the XY plane.
Spline3D* OpenCurve() {
  auto* s = new Spline3D();
  s->AddKnot(SplineKnot(Point3(0, 0, 0), Point3(-5, -5, 0), Point3(5, 5, 0)));
  s->AddKnot(SplineKnot(Point3(20, 10, 5), Point3(12, 12, 3), Point3(28, 8, 7)));
  s->AddKnot(SplineKnot(Point3(30, 30, 0), Point3(35, 20, 2), Point3(25, 40, -2)));
  return s;
}

// A closed loop rising and falling like a saddle.
Spline3D* Saddle() {
  auto* s = new Spline3D();
  const float h = 8.0f;
  const Point3 pts[4] = {{10, 0, 0}, {0, 10, 8}, {-10, 0, 0}, {0, -10, 8}};
  const Point3 tan[4] = {{0, h, 4}, {-h, 0, 0}, {0, -h, -4}, {h, 0, 0}};
  // The two handles mirror each other about the knot, so the loop passes through each knot without
  // a corner that would bend the tube sharply.
  for (int i = 0; i < 4; ++i) s->AddKnot(SplineKnot(pts[i], pts[i] - tan[i], pts[i] + tan[i]));
  s->SetClosed();
  return s;
}

// Holds a function and not an object, because a case is run with several side counts and each run
// owns and changes a fresh shape.
struct TubeCase {
  std::string name;
  std::function<ShapeObject*()> make;
};

std::vector<TubeCase> TubeCases() {
  return {
      {"open curve", [] {
         auto* s = new SplineShape();
         s->shape.AddSpline(OpenCurve());
         return s;
       }},
      {"circle", [] { return new CircleShape(10.0f); }},
      {"saddle and open curve", [] {
         auto* s = new SplineShape();
         s->shape.AddSpline(Saddle());
         s->shape.AddSpline(OpenCurve());
         return s;
       }},
  };
}

// Vertex ranges of each line's tube: the mesh keeps the lines' rings in order.
struct LineRange {
  int first, rings;
};

// Finds where each line's vertices start by adding up points times sides. With 8 sides and lines
// of 16 and 9 points the starts are 0 and 128. This holds only while each polyline point gets
// exactly one ring.
std::vector<LineRange> Ranges(const PolyShape& poly, int sides) {
  std::vector<LineRange> r;
  int first = 0;
  for (const PolyLine& l : poly.lines) {
    r.push_back({first, l.numPts()});
    first += l.numPts() * sides;
  }
  return r;
}

TEST(RenderMesh, ATubeOfOneRingPerPolylinePointAtHalfTheThickness) {
  for (const TubeCase& c : TubeCases()) {
    for (int sides : {3, 8, 12}) {
      SCOPED_TRACE(c.name + ", sides " + std::to_string(sides));
      std::unique_ptr<ShapeObject> obj(c.make());
      obj->render.thickness = 3.0f;
      obj->render.sides = sides;
      PolyShape poly;
      // This must be the same polyline that GetRenderMesh follows, or neither the ring count nor
      // the distances would match.
      obj->MakePolyShape(0, poly, -2);
      View view;
      // Starts as false, so that a true value afterwards can only come from the call.
      bool needDelete = false;
      std::unique_ptr<Mesh> mesh(obj->GetRenderMesh(0, nullptr, view, needDelete));
      ASSERT_TRUE(mesh);
      EXPECT_TRUE(needDelete);

      int rings = 0, faces = 0;
      for (const PolyLine& l : poly.lines) {
        rings += l.numPts();
        // Two neighbouring rings are joined by one quad per side, or two triangles. A closed line
        // has as many gaps as points. An open one has one fewer, plus two caps of sides - 2
        // triangles: 9 points with 8 sides give 2 * 8 * 8 + 2 * 6 = 140.
        faces += l.closed ? 2 * sides * l.numPts() : 2 * sides * (l.numPts() - 1) + 2 * (sides - 2);
      }
      ASSERT_EQ(mesh->getNumVerts(), rings * sides);
      EXPECT_EQ(mesh->getNumFaces(), faces);

      const float r = 1.5f;
      const auto ranges = Ranges(poly, sides);
      for (size_t li = 0; li < poly.lines.size(); ++li) {
        const PolyLine& line = poly.lines[li];
        for (int i = 0; i < line.numPts(); ++i) {
          for (int j = 0; j < sides; ++j) {
            const Point3& v = mesh->verts[ranges[li].first + i * sides + j];
            ASSERT_NEAR((v - line.pts[i].p).Length(), r, 1e-4f) << "line " << li << " ring " << i << " vertex " << j;
            // Rings stand square to the line, so the line comes no nearer than the ring's
            // own point, short of the small turns between segments.
            float d = DistToLine(v, line);
            ASSERT_LE(d, r + 1e-4f);
            ASSERT_GE(d, 0.95f * r) << "line " << li << " ring " << i << " vertex " << j;
          }
        }
      }
      for (const Face& f : mesh->faces)
        for (int k : f.v) ASSERT_TRUE(k >= 0 && k < mesh->getNumVerts());
    }
  }
}

TEST(RenderMesh, TheShapesOwnInterpolationSetsTheRings) {
  SplineShape s;
  s.shape.AddSpline(OpenCurve());
  s.shape.interp.steps = 9;  // the object's settings count, not the Bezier shape's
  s.interp.steps = 3;
  s.render.sides = 4;
  View view;
  bool needDelete = false;
  std::unique_ptr<Mesh> mesh(s.GetRenderMesh(0, nullptr, view, needDelete));
  // Two segments each give their first knot and 3 steps, and the last knot closes the count: 9
  // rings of 4 vertices, 36 in all. The 9 steps set on the Bezier shape would give 21 rings and 84
  // vertices.
  EXPECT_EQ(mesh->getNumVerts(), (2 * (1 + 3) + 1) * 4);
}

// Every directed edge of a closed surface appears once, and its reverse once, when all the
// faces wind the same way.
testing::AssertionResult Watertight(const Mesh& m) {
  // Counts directed edges. Two faces that wind the same way run along their common edge in
  // opposite directions, so a flipped face shows up as a directed edge used twice.
  std::map<std::pair<int, int>, int> edges;
  for (const Face& f : m.faces)
    for (int k = 0; k < 3; ++k) ++edges[{f.v[k], f.v[(k + 1) % 3]}];
  for (const auto& [e, n] : edges) {
    if (n != 1) return testing::AssertionFailure() << "edge " << e.first << "-" << e.second << " used " << n << " times";
    // Finding the reverse is enough here, since its own count is checked when the loop reaches it.
    if (!edges.count({e.second, e.first}))
      return testing::AssertionFailure() << "edge " << e.first << "-" << e.second << " has no opposite";
  }
  return testing::AssertionSuccess();
}

TEST(RenderMesh, TubesAreClosedSurfacesFacingOutward) {
  for (const TubeCase& c : TubeCases()) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<ShapeObject> obj(c.make());
    obj->render.sides = 6;
    obj->render.thickness = 1.0f;
    PolyShape poly;
    obj->MakePolyShape(0, poly, -2);
    View view;
    bool needDelete = false;
    std::unique_ptr<Mesh> mesh(obj->GetRenderMesh(0, nullptr, view, needDelete));
    EXPECT_TRUE(Watertight(*mesh));

    const auto ranges = Ranges(poly, 6);
    int caps = 0;
    for (const Face& f : mesh->faces) {
      // A face's first vertex tells which line's tube it belongs to, because the starts rise from
      // line to line and tubes share no vertices.
      size_t li = 0;
      while (li + 1 < ranges.size() && f.v[0] >= ranges[li + 1].first) ++li;
      const PolyLine& line = poly.lines[li];
      int ring[3];
      // Whole-number division by the 6 sides turns a vertex index within the line into its ring
      // number.
      for (int k = 0; k < 3; ++k) ring[k] = (f.v[k] - ranges[li].first) / 6;
      Point3 n = FaceNormal(*mesh, f);
      // A side face spans two neighbouring rings, so three equal ring numbers occur only in a cap.
      if (ring[0] == ring[1] && ring[1] == ring[2]) {  // an end cap
        ++caps;
        const int last = line.numPts() - 1;
        ASSERT_TRUE(ring[0] == 0 || ring[0] == last);
        // Outward at an end means away from the neighbouring point, so the direction is reversed
        // between the first ring and the last.
        Point3 out = ring[0] == 0 ? line.pts[0].p - line.pts[1].p : line.pts[last].p - line.pts[last - 1].p;
        EXPECT_GT(DotProd(n, out), 0.0f);
        continue;
      }
      const Point3 centroid = (mesh->verts[f.v[0]] + mesh->verts[f.v[1]] + mesh->verts[f.v[2]]) / 3.0f;
      // The nearest point of the line lies behind a side face.
      Point3 nearest;
      // DistToLine gives only a distance, and here the nearest point itself is needed: the
      // direction from it to the face's centre is what the normal must agree with.
      float best = std::numeric_limits<float>::max();
      const int np = line.numPts();
      // A closed line has as many segments as points, and the modulo below leads the last one back
      // to point 0.
      for (int i = 0; i < (line.closed ? np : np - 1); ++i) {
        const Point3 a = line.pts[i].p, b = line.pts[(i + 1) % np].p;
        Point3 ab = b - a;
        float t = std::clamp(DotProd(centroid - a, ab) / ab.LengthSquared(), 0.0f, 1.0f);
        Point3 q = a + ab * t;
        if ((centroid - q).Length() < best) best = (centroid - q).Length(), nearest = q;
      }
      EXPECT_GT(DotProd(n, centroid - nearest), 0.0f);
    }
    int openLines = 0;
    for (const PolyLine& l : poly.lines) openLines += l.closed ? 0 : 1;
    // The loop above would also pass if the caps were missing, so they are counted: each open line
    // has two of 6 - 2 = 4 triangles, and closed lines have none.
    EXPECT_EQ(caps, openLines * 2 * (6 - 2));
  }
}

TEST(BuildTubeMesh, RingsDoNotTwistAlongTheLineNorAtTheJoinOfALoop) {
  // A trefoil knot: a frame carried round it comes back turned by about two radians, so a
  // tube that left that turn at the join would twist there.
  PolyShape poly;
  PolyLine& line = poly.NewLine();
  line.closed = true;
  const int n = 120, sides = 8;
  for (int i = 0; i < n; ++i) {
    // The path goes twice round the axis while its radius swings three times between 6 and 14. The
    // loop stops before repeating the start, as the line is marked closed.
    double a = 2.0 * std::numbers::pi * i / n, r = 10.0 + 4.0 * std::cos(3.0 * a);
    line.Append(PolyPt{Point3(static_cast<float>(r * std::cos(2.0 * a)), static_cast<float>(r * std::sin(2.0 * a)),
                              static_cast<float>(4.0 * std::sin(3.0 * a)))});
  }
  auto mesh = std::make_unique<Mesh>();
  BuildTubeMesh(poly, 0.5f, sides, *mesh);
  ASSERT_EQ(mesh->getNumVerts(), n * sides);
  // Each ring, seen from the mesh alone: its centre, the axis it stands square to, and the
  // direction of its first vertex.
  auto offset = [&](int ring, int j) { return (mesh->verts[ring * sides + j] - line.pts[ring].p).Normalize(); };
  // Of 8 vertices, 0 and 2 stand a quarter turn apart, which gives the cross product its full
  // length. Vertices 0 and 4 lie opposite each other and would give no axis.
  auto axis = [&](int ring) { return CrossProd(offset(ring, 0), offset(ring, 2)).Normalize(); };
  // From one ring to the next, the first vertex's direction, laid into the next ring's
  // plane, hardly turns about the line; a twist shows as a turn.
  for (int i = 0; i < n; ++i) {
    const int next = (i + 1) % n;
    Point3 ax = axis(next), u = offset(i, 0);
    // Removes the part along the next ring's axis, so that the bend of the line itself is not
    // counted as twist.
    Point3 laid = (u - ax * DotProd(u, ax)).Normalize();
    Point3 w = offset(next, 0);
    // The cross product along the axis gives the sine and the dot product the cosine, so atan2
    // yields the signed turn.
    float twist = std::atan2(DotProd(CrossProd(laid, w), ax), DotProd(laid, w));
    // About two radians spread over 120 rings is some 0.017 per step, well under the limit. Left
    // whole at the join, that turn would far exceed it.
    EXPECT_LT(std::fabs(twist), 0.05f) << "ring " << i << " to " << next;
  }
}

TEST(RenderMesh, APlanarCurveKeepsItsRingsAtOneAngleToThePlane) {
  SplineShape s;
  auto* sp = new Spline3D();
  // All knots and handles of this spline have z = 0, so the curve stays in the XY plane.
  sp->AddKnot(SplineKnot(Point3(0, 0, 0), Point3(0, -10, 0), Point3(0, 10, 0)));
  sp->AddKnot(SplineKnot(Point3(20, 20, 0), Point3(10, 20, 0), Point3(30, 20, 0)));
  sp->AddKnot(SplineKnot(Point3(40, 0, 0), Point3(40, 10, 0), Point3(40, -10, 0)));
  s.shape.AddSpline(sp);
  s.render.sides = 5;
  s.render.thickness = 2.0f;
  View view;
  bool needDelete = false;
  std::unique_ptr<Mesh> mesh(s.GetRenderMesh(0, nullptr, view, needDelete));
  PolyShape poly;
  s.MakePolyShape(0, poly, -2);
  const PolyLine& line = poly.lines[0];
  ASSERT_EQ(mesh->getNumVerts(), line.numPts() * 5);
  const float z0 = mesh->verts[0].z;
  // Index i * 5 is the first vertex of ring i. If the ring turned about the line, that vertex
  // would rise or sink from the height it has in ring 0.
  for (int i = 0; i < line.numPts(); ++i) EXPECT_NEAR(mesh->verts[i * 5].z, z0, 1e-4f) << "ring " << i;
}

TEST(RenderMesh, NothingToMakeGivesAnEmptyMeshToDelete) {
  struct Case {
    const char* name;
    ShapeObject* obj;
    float thickness;
    int sides;
  } cases[] = {
      {"no splines", new SplineShape(), 1.0f, 12},
      {"zero radius circle", new CircleShape(0.0f), 1.0f, 12},
      {"two sides", new CircleShape(5.0f), 1.0f, 2},
      {"zero thickness", new CircleShape(5.0f), 0.0f, 12},
      {"negative thickness", new CircleShape(5.0f), -1.0f, 12},
      {"NaN thickness", new CircleShape(5.0f), std::numeric_limits<float>::quiet_NaN(), 12},
  };
  for (Case& c : cases) {
    // Takes over the raw pointer from the table, so each shape is deleted at the end of its turn.
    std::unique_ptr<ShapeObject> obj(c.obj);
    obj->render.thickness = c.thickness;
    obj->render.sides = c.sides;
    View view;
    bool needDelete = false;
    std::unique_ptr<Mesh> mesh(obj->GetRenderMesh(0, nullptr, view, needDelete));
    // Even with nothing to build the result is a real, empty mesh and not null, and the caller has
    // to delete it as usual.
    ASSERT_TRUE(mesh) << c.name;
    EXPECT_TRUE(needDelete) << c.name;
    EXPECT_EQ(mesh->getNumVerts(), 0) << c.name;
    EXPECT_EQ(mesh->getNumFaces(), 0) << c.name;
  }
}

TEST(BuildTubeMesh, RepeatedPointsAreDroppedAndShortLinesHandled) {
  auto line = [](std::vector<Point3> pts, bool closed) {
    PolyLine l;
    l.closed = closed;
    for (const Point3& p : pts) l.Append(PolyPt{p});
    return l;
  };
  const Point3 a(0, 0, 0), b(10, 0, 0), c(10, 10, 0);
  struct Case {
    const char* name;
    PolyLine line;
    // Counts are for the points left after repeats are dropped. a, a, b, b, c leaves 3 rings and 2
    // gaps: 2 * 4 * 2 = 16 side faces plus two caps of 2, making 20. The loop that ends on its
    // start keeps 3 rings and needs no caps, making 24.
    int rings, faces;  // with 4 sides
  } cases[] = {
      {"repeats inside", line({a, a, b, b, c}, false), 3, 2 * 4 * 2 + 2 * 2},
      {"closed, ending on its start", line({a, b, c, a}, true), 3, 2 * 4 * 3},
      {"one point", line({b}, false), 0, 0},
      {"one point repeated", line({b, b, b}, true), 0, 0},
      {"closed with two points is open", line({a, b}, true), 2, 2 * 4 + 2 * 2},
  };
  for (const Case& k : cases) {
    PolyShape shape;
    shape.lines.push_back(k.line);
    Mesh m;
    m.verts.push_back(Point3(1, 2, 3));  // replaced
    BuildTubeMesh(shape, 1.0f, 4, m);
    // In the cases without rings, a count of 0 also shows that the vertex put in beforehand has
    // been removed.
    EXPECT_EQ(m.getNumVerts(), k.rings * 4) << k.name;
    EXPECT_EQ(m.getNumFaces(), k.faces) << k.name;
    // A mesh without faces has no edges and would pass Watertight without proving anything.
    if (k.rings > 0) {
      EXPECT_TRUE(Watertight(m)) << k.name;
    }
  }
}

}  // namespace
