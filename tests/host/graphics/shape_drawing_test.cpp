// Drawing and hit testing shapes in a GraphicsWindow (SelectShape, RenderShape).

#include <gtest/gtest.h>

#include <vector>

#include "host/geometry/bezier_shape.h"
#include "host/geometry/poly_shape.h"
#include "host/graphics/graphics_window.h"
#include "host/graphics/shape_drawing.h"
#include "tests/host/host_test_util.h"

using hosttest::Near;
using hosttest::OneSegment;

namespace {

// An arch from (0, 0) up to (20, 30) and down to (40, 0), one curved segment; its chord
// runs along y = 0, at least 15 units from the curve away from the ends.
Spline3D* Arch() {
  // At the middle of a cubic Bezier the weights are 1/8, 3/8, 3/8, 1/8, so y there is (3/8 + 3/8)
  // * 40 = 30, the top of the arch.
  return new Spline3D(OneSegment(Point3(0, 0, 0), Point3(0, 40, 0), Point3(40, 40, 0), Point3(40, 0, 0)));
}

// A straight spline along y = yLevel from x = 0 to 40.
Spline3D* Bar(float yLevel) {
  // All four points share one y, so a click on y = 0 between the ends is exactly yLevel units from
  // the bar.
  return new Spline3D(OneSegment(Point3(0, yLevel, 0), Point3(10, yLevel, 0), Point3(30, yLevel, 0), Point3(40, yLevel, 0)));
}

HitRegion ClickAt(IPoint2 p, int epsilon = 8) {
  // The region holds the point itself, so the address of the parameter p matters only during the
  // call.
  HitRegion hr;
  MakeHitRegion(hr, POINT_RGN, 0, epsilon, &p);
  return hr;
}

class SelectTest : public ::testing::Test {
 protected:
  // Both tm and gw are built before this body runs. In the default view the shape's origin lands
  // at screen (320 - 100, 240 - 60) = (220, 180).
  SelectTest() { gw.setTransform(tm); }
  // Where a point of the shape (object space) shows on the screen.
  IPoint2 Screen(const Point3& p) const { return gw.worldToScreen(p * tm); }

  const Matrix3 tm = TransMatrix(Point3(-100, 60, 0));
  GraphicsWindow gw;
  BezierShape shape;
};

TEST_F(SelectTest, HitsNearTheCurveAndNotOnItsChord) {
  shape.AddSpline(Arch());
  // At 0.3 the curve is near (8.64, 25.2). The distance below is allowed a fraction of a pixel,
  // for the click's whole pixels and the polyline cutting the curve.
  const Point3 onCurve = shape.GetSpline(0)->InterpBezier3D(0, 0.3f);  // between polyline points
  HitRegion near = ClickAt(Screen(onCurve));
  EXPECT_TRUE(SelectShape(shape, &gw, nullptr, &near));
  EXPECT_LT(gw.getHitDistance(), 1.0f);

  // The nearest points of the arch are its ends, 20 units off and beyond the 8 pixel reach; only a
  // straight line from knot to knot would be hit.
  HitRegion chord = ClickAt(Screen(Point3(20, 0, 0)));
  EXPECT_FALSE(SelectShape(shape, &gw, nullptr, &chord));
  HitRegion away = ClickAt(Screen(onCurve + Point3(0, 20, 0)));
  EXPECT_FALSE(SelectShape(shape, &gw, nullptr, &away));
  // Where the shape would be without the window's transform.
  HitRegion untransformed = ClickAt(gw.worldToScreen(onCurve));
  EXPECT_FALSE(SelectShape(shape, &gw, nullptr, &untransformed));
}

TEST_F(SelectTest, RestoresTheRenderLimitsAndRegionAndDrawsNothing) {
  shape.AddSpline(Arch());
  // GW_PICK is left out on purpose: SelectShape has to switch picking on itself, or the arch would
  // be recorded as drawn, and then put these limits back.
  const int limits = GW_ILLUM | GW_WIREFRAME;
  gw.setRndLimits(limits);
  HitRegion own;
  const IPoint2 corners[2] = {{1, 2}, {30, 40}};
  MakeHitRegion(own, RECT_RGN, 1, 0, corners);
  gw.setHitRegion(&own);

  HitRegion click = ClickAt(Screen(Point3(0, 0, 0)));
  EXPECT_TRUE(SelectShape(shape, &gw, nullptr, &click));
  EXPECT_EQ(gw.getRndLimits(), limits);
  ASSERT_NE(gw.getHitRegion(), nullptr);
  // Contents are compared, not the address, so the test holds whether the window gives back the
  // same region object or an equal one.
  EXPECT_EQ(gw.getHitRegion()->type, RECT_RGN);
  EXPECT_EQ(gw.getHitRegion()->rect.right, 30);
  EXPECT_TRUE(gw.drawn().empty());

  gw.setHitRegion(nullptr);
  EXPECT_TRUE(SelectShape(shape, &gw, nullptr, &click));
  EXPECT_EQ(gw.getHitRegion(), nullptr) << "no region before, none after";
}

TEST_F(SelectTest, WithoutARegionUsesTheWindowsOwn) {
  shape.AddSpline(Arch());
  HitRegion click = ClickAt(Screen(Point3(40, 0, 0)));
  gw.setHitRegion(&click);
  EXPECT_TRUE(SelectShape(shape, &gw, nullptr, nullptr));
  gw.setHitRegion(nullptr);
  EXPECT_FALSE(SelectShape(shape, &gw, nullptr, nullptr)) << "no region at all hits nothing";
}

TEST_F(SelectTest, AnySplineHitsAndAbortingStopsAtTheFirst) {
  shape.AddSpline(Bar(6));  // 6 units (pixels at zoom 1) above the click
  shape.AddSpline(Bar(2));
  shape.AddSpline(Bar(100));
  HitRegion click = ClickAt(Screen(Point3(20, 0, 0)));
  EXPECT_TRUE(SelectShape(shape, &gw, nullptr, &click));
  EXPECT_NEAR(gw.getHitDistance(), 2.0f, 1e-3f);
  // The closest distance so far was 2, and a new hit at 6 could not raise it. Getting 6 therefore
  // also shows that each call starts from a cleared hit code.
  EXPECT_TRUE(SelectShape(shape, &gw, nullptr, &click, true));
  EXPECT_NEAR(gw.getHitDistance(), 6.0f, 1e-3f) << "the second spline is not tested";

  // A window pick takes the shape when one spline lies inside.
  HitRegion window;
  // In object space the window spans y -1 to 8, so it holds the bars at 6 and 2 but not the one at
  // 100. Each spline counts by itself.
  const IPoint2 corners[2] = {Screen(Point3(-5, -1, 0)), Screen(Point3(45, 8, 0))};
  MakeHitRegion(window, RECT_RGN, 0, 0, corners);
  EXPECT_TRUE(SelectShape(shape, &gw, nullptr, &window));
  // The higher index goes first. Deleting 0 first would move the bar at 100 to index 1, and the
  // bar at 2 would be left inside the window.
  shape.DeleteSpline(1);
  shape.DeleteSpline(0);
  EXPECT_FALSE(SelectShape(shape, &gw, nullptr, &window));
}

TEST_F(SelectTest, AShapeWithoutCurvesHitsNothing) {
  HitRegion all;
  // A crossing region over the whole screen would catch anything drawn on it, so a miss means
  // nothing was drawn.
  const IPoint2 corners[2] = {{0, 0}, {640, 480}};
  MakeHitRegion(all, RECT_RGN, 1, 0, corners);
  EXPECT_FALSE(SelectShape(shape, &gw, nullptr, &all));
  shape.NewSpline();  // no knots
  EXPECT_FALSE(SelectShape(shape, &gw, nullptr, &all));
  EXPECT_FALSE(SelectShape(shape, nullptr, nullptr, &all));
}

TEST(RenderShape, DrawsEachLineAsAPolylineWithTheMaterial) {
  PolyShape poly;
  PolyLine& open = poly.NewLine();
  for (Point3 p : {Point3(0, 0, 0), Point3(1, 0, 0), Point3(1, 1, 0)}) open.Append(PolyPt{p});
  PolyLine& closed = poly.NewLine();
  closed.closed = true;
  for (Point3 p : {Point3(5, 5, 5), Point3(6, 5, 5), Point3(6, 6, 5), Point3(5, 6, 5)}) closed.Append(PolyPt{p});

  GraphicsWindow gw;
  const Matrix3 tm = TransMatrix(Point3(0, 0, 10));
  gw.setTransform(tm);
  Material red;
  red.Kd = Color{1, 0, 0};
  RenderShape(poly, &gw, &red, nullptr, 0, 1);

  const auto& d = gw.drawn();
  ASSERT_EQ(d.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const PolyLine& line = poly.lines[i];
    EXPECT_EQ(d[i].kind, Drawn::Polyline);
    EXPECT_EQ(d[i].closed, line.closed);
    EXPECT_EQ(d[i].color, (Color{1, 0, 0}));
    ASSERT_EQ(d[i].points.size(), line.pts.size());
    // A tolerance of 0 works because these small whole coordinates are exact in float.
    for (size_t k = 0; k < line.pts.size(); ++k) EXPECT_TRUE(Near(d[i].points[k], line.pts[k].p * tm, 0));
  }
  // Unlike renderMesh, RenderShape leaves its material set in the window.
  EXPECT_EQ(gw.getMaterial()->Kd, (Color{1, 0, 0}));
}

}  // namespace
