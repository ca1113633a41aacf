#pragma once
// Expected knots for the SVG tests, written out by hand, and their comparison with splines;
// small documents and their import.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "app/svg/svg_import.h"
#include "host/geometry/spline3d.h"

namespace svgtest {

// 4/3 (sqrt 2 - 1): the handle length of a quarter circle of radius 1.
inline constexpr float kKappa = 0.5522847498f;

struct K {
  float px, py, ix, iy, ox, oy;
  int ltype;
  int ktype;
};

// A corner knot starting a straight line (handles on the point).
inline K Line(float x, float y) { return {x, y, x, y, x, y, LTYPE_LINE, KTYPE_CORNER}; }
// A corner knot ending the spline after a line.
inline K End(float x, float y) { return {x, y, x, y, x, y, LTYPE_CURVE, KTYPE_CORNER}; }
// A knot next to a curve, with its handles.
inline K Bez(float x, float y, float ix, float iy, float ox, float oy, int ltype = LTYPE_CURVE) {
  return {x, y, ix, iy, ox, oy, ltype, KTYPE_BEZIER_CORNER};
}

struct S {
  bool closed;
  std::vector<K> knots;
};

inline ::testing::AssertionResult SplineIs(const Spline3D& s, const S& e, float eps) {
  std::ostringstream why;
  if (s.Closed() != e.closed) why << "closed " << s.Closed() << " vs " << e.closed << "; ";
  if (s.KnotCount() != static_cast<int>(e.knots.size())) {
    why << s.KnotCount() << " knots vs " << e.knots.size() << ":";
    for (int i = 0; i < s.KnotCount(); ++i) why << " (" << s.GetKnotPoint(i).x << ", " << s.GetKnotPoint(i).y << ")";
    return ::testing::AssertionFailure() << why.str();
  }
  for (int i = 0; i < s.KnotCount(); ++i) {
    const SplineKnot& k = s.KnotRef(i);
    const K& x = e.knots[static_cast<size_t>(i)];
    auto off = [&](const Point3& p, float ex, float ey) {
      return !(std::fabs(p.x - ex) <= eps && std::fabs(p.y - ey) <= eps && p.z == 0.0f);
    };
    if (off(k.Knot(), x.px, x.py) || off(k.InVec(), x.ix, x.iy) || off(k.OutVec(), x.ox, x.oy) || k.Ltype() != x.ltype ||
        k.Ktype() != x.ktype) {
      why << "knot " << i << ": point (" << k.Knot().x << ", " << k.Knot().y << ") in (" << k.InVec().x << ", "
          << k.InVec().y << ") out (" << k.OutVec().x << ", " << k.OutVec().y << ") ltype " << k.Ltype() << " ktype "
          << k.Ktype() << "; expected (" << x.px << ", " << x.py << ") in (" << x.ix << ", " << x.iy << ") out (" << x.ox
          << ", " << x.oy << ") ltype " << x.ltype << " ktype " << x.ktype << "; ";
    }
  }
  if (!why.str().empty()) return ::testing::AssertionFailure() << why.str();
  return ::testing::AssertionSuccess();
}

// A document holding `body`.
inline std::string Doc(const std::string& body, const std::string& rootAttributes = "") {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\"" + rootAttributes + ">" + body + "</svg>";
}

inline void ExpectImport(const std::string& xml, const std::vector<S>& expected, float eps,
                         const tressor::svg::SvgOptions& options = {}) {
  BezierShape shape;
  std::string error;
  ASSERT_TRUE(tressor::svg::ImportSvgText(xml, options, shape, &error)) << xml << "\n" << error;
  ASSERT_EQ(shape.SplineCount(), static_cast<int>(expected.size())) << xml;
  for (int i = 0; i < shape.SplineCount(); ++i)
    EXPECT_TRUE(SplineIs(*shape.GetSpline(i), expected[static_cast<size_t>(i)], eps)) << xml << "\nspline " << i;
}

inline std::string ImportError(const std::string& xml, const tressor::svg::SvgOptions& options = {}) {
  BezierShape shape;
  std::string error;
  EXPECT_FALSE(tressor::svg::ImportSvgText(xml, options, shape, &error)) << xml;
  return error;
}

// The knots of a line from (1, 0) to (0, 1) in user units after `m` and the y flip: the
// images of the unit vectors plus the translation, so they show the whole map.
inline std::vector<S> UnitLine(float ax, float ay, float cx, float cy) { return {{false, {Line(ax, -ay), End(cx, -cy)}}}; }
inline const char* const kUnitLine = "<path d=\"M1 0 L0 1\"/>";

}  // namespace svgtest
