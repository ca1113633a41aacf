#pragma once
// A snapshot filled by hand, without a parameter block, and a builder to run on it.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "flow/flow_builder.h"
#include "host/scene/object.h"
#include "params/param_reader.h"

namespace flowtest {

// An open or closed spline of corner knots through the points (handles on the knots).
inline Spline3D Poly(const std::vector<Point3>& pts, bool closed = false) {
  Spline3D s;
  for (const Point3& p : pts) s.AddKnot(SplineKnot(KTYPE_CORNER, LTYPE_CURVE, p, p, p));
  s.SetClosed(closed ? 1 : 0);
  return s;
}

// A straight open path from a to b.
inline Spline3D Line(const Point3& a, const Point3& b) { return Poly({a, b}); }

// A regular polygon of n corner knots in the XY plane, closed.
inline Spline3D Polygon(int n, float radius, float phase = 0.0f) {
  std::vector<Point3> pts;
  for (int i = 0; i < n; ++i) {
    float a = phase + 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
    pts.emplace_back(radius * std::cos(a), radius * std::sin(a), 0.0f);
  }
  return Poly(pts, true);
}

inline SplineShape* ShapeOf(const std::vector<Spline3D>& splines) {
  auto* s = new SplineShape();
  for (const Spline3D& sp : splines) s->shape.AddSpline(new Spline3D(sp));
  s->shape.UpdateSels();
  return s;
}

struct FlowFixture : ::testing::Test {
  TR_ParamReader snap{nullptr, nullptr, 0};
  BezierShape out, keys, selected;
  ZR_Flow_builder builder;

  FlowFixture() { ResetValues(); }

  // Back to the initial values, with plain defaults for tests: sources carry their
  // transforms, no fitting, copies moved but not turned. Releases the path and the sources.
  void ResetValues() {
    ClearNodeShape(snap.current.path);
    for (int i = 0; i < snap.nodes.Count(); ++i) ClearNodeShape(snap.nodes[i].source);
    snap.nodes.ZeroCount();
    snap.current = ZR_flow_values();
    snap.current.transformSources = 1;
    snap.current.exactSpacing = 1;
    snap.current.orientationType = 0;
  }

  // Appends a per-node element owning the shape (null: an element without a shape).
  ZR_param_values_tab& AddSource(SplineShape* shape, float offsetX = 0.0f) {
    ZR_param_values_tab e;
    e.source.shape = shape;
    e.source.owned = shape ? 1 : 0;
    e.source.valid = shape ? 1 : 0;
    e.offset.x = offsetX;
    snap.nodes.Append(e);
    return snap.nodes[snap.nodes.Count() - 1];
  }
  ZR_param_values_tab& AddSource(const std::vector<Spline3D>& splines, float offsetX = 0.0f) {
    return AddSource(ShapeOf(splines), offsetX);
  }

  void SetPath(const std::vector<Spline3D>& splines) {
    ClearNodeShape(snap.current.path);
    snap.current.path.shape = ShapeOf(splines);
    snap.current.path.owned = 1;
    snap.current.path.valid = splines.empty() ? 0 : 1;
  }

  void Build() {
    out.NewShape();
    keys.NewShape();
    selected.NewShape();
    builder.Build(0, out, &snap, keys, selected);
  }

  // The output stays consistent with the copy table: spline i is copy i.
  void ExpectConsistent() {
    ASSERT_EQ(out.SplineCount(), builder.copies.Count());
    for (int i = 0; i < builder.copies.Count(); ++i) {
      ASSERT_NE(builder.copies[i].spline, nullptr);
      EXPECT_EQ(*out.GetSpline(i), *builder.copies[i].spline) << "copy " << i;
    }
  }

  std::vector<int> Orders() const {
    std::vector<int> o;
    for (const ZR_Spline& r : builder.copies) o.push_back(r.order);
    return o;
  }
};

inline void ExpectNear(const Point3& a, const Point3& b, float eps, const char* what = "") {
  EXPECT_NEAR(a.x, b.x, eps) << what;
  EXPECT_NEAR(a.y, b.y, eps) << what;
  EXPECT_NEAR(a.z, b.z, eps) << what;
}

}  // namespace flowtest
