// Perspective views in a GraphicsWindow: the projection, screen points back on planes, hit
// testing of what lies in front of the eye, and the way back to orthographic.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "host/graphics/graphics_window.h"
#include "host/graphics/hit_region.h"

namespace {

// The eye at (0, 0, 100) looking straight down on the world XY plane: the identity view
// moved up, so that the world plane lies at depth 100.
Matrix3 LookingDown() { return TransMatrix(Point3(0, 0, -100)); }

// The eye at (0, -200, 150) looking at the world origin, the world Z axis up on the screen.
Matrix3 Oblique() {
  const Point3 eye(0, -200, 150);
  const Point3 toEye = eye.Normalize();
  const Point3 right = CrossProd(Point3::ZAxis, toEye).Normalize();
  const Point3 up = CrossProd(toEye, right);
  Matrix3 m(Point3(right.x, up.x, toEye.x), Point3(right.y, up.y, toEye.y), Point3(right.z, up.z, toEye.z), Point3());
  m.SetTrans(Point3(-DotProd(eye, right), -DotProd(eye, up), -DotProd(eye, toEye)));
  return m;
}

TEST(PerspectiveView, PointsShrinkTowardTheCentreWithTheirDepth) {
  GraphicsWindow gw;
  gw.setPerspectiveView(LookingDown(), 200.0f, 640, 480);
  EXPECT_TRUE(gw.isPerspective());
  EXPECT_EQ(gw.getFocal(), 200.0f);
  struct Case {
    Point3 world;
    float x, y;
  };
  const std::vector<Case> cases = {
      {{0, 0, 0}, 320, 240},     // on the line of sight
      {{10, 0, 0}, 340, 240},    // depth 100: 200 / 100 pixels per unit
      {{0, 10, 0}, 320, 220},    // up in the view is up on the screen
      {{10, 0, -100}, 330, 240}, // twice as deep, half as far out
      {{10, 5, 50}, 360, 220},   // half as deep, twice as far out
  };
  for (const Case& c : cases) {
    const Point2 s = gw.worldToScreenF(c.world);
    EXPECT_NEAR(s.x, c.x, 1e-3f);
    EXPECT_NEAR(s.y, c.y, 1e-3f);
    EXPECT_TRUE(gw.inFront(c.world));
  }
  EXPECT_FALSE(gw.inFront(Point3(0, 0, 100)));   // at the eye
  EXPECT_FALSE(gw.inFront(Point3(0, 0, 150)));   // behind it
  const Point2 behind = gw.worldToScreenF(Point3(1, 1, 300));
  EXPECT_TRUE(std::isfinite(behind.x) && std::isfinite(behind.y));
}

TEST(PerspectiveView, ScreenPointsGoBackToThePointsOfThePlaneSeenThere) {
  GraphicsWindow gw;
  gw.setPerspectiveView(Oblique(), 500.0f, 800, 600);
  Matrix3 wall(Point3(1, 0, 0), Point3(0, 0, 1), Point3(0, -1, 0), Point3(0, 40, 0));  // the plane y = 40
  for (const Matrix3* plane : {static_cast<const Matrix3*>(nullptr), static_cast<const Matrix3*>(&wall)}) {
    for (const IPoint2 s : {IPoint2{400, 300}, IPoint2{10, 590}, IPoint2{790, 450}, IPoint2{123, 321}}) {
      const Point3 p = gw.screenToWorldOnPlane(s, plane);
      if (plane == nullptr) EXPECT_NEAR(p.z, 0.0f, 1e-3f);
      else EXPECT_NEAR(p.y, 40.0f, 1e-3f);
      const Point2 back = gw.worldToScreenF(p);
      EXPECT_NEAR(back.x, s.x, 0.01f);
      EXPECT_NEAR(back.y, s.y, 0.01f);
    }
  }
  // Above the horizon the line of sight meets the ground plane only behind the eye: the
  // point of the plane below the eye is given.
  gw.setPerspectiveView(Oblique(), 200.0f, 800, 600);  // the top rows see the sky
  const Point3 sky = gw.screenToWorldOnPlane(IPoint2{400, 0});
  EXPECT_NEAR(sky.x, 0.0f, 1e-3f);
  EXPECT_NEAR(sky.y, -200.0f, 1e-3f);
  EXPECT_NEAR(sky.z, 0.0f, 1e-3f);
}

TEST(PerspectiveView, HitTestingSeesWhatIsDrawnWhereItIsProjected) {
  GraphicsWindow gw;
  gw.setPerspectiveView(LookingDown(), 200.0f, 640, 480);
  gw.setRndLimits(GW_PICK);
  HitRegion hr;
  auto clickAt = [&](IPoint2 p) {
    MakeHitRegion(hr, POINT_RGN, 0, 2, &p);
    gw.setHitRegion(&hr);
    gw.clearHitCode();
  };
  // A segment of the world plane from x = 0 to x = 10 covers pixels 320 to 340.
  const Point3 line[2] = {{0, 0, 0}, {10, 0, 0}};
  clickAt(IPoint2{338, 240});
  gw.polyline(2, line, false);
  EXPECT_TRUE(gw.checkHitCode());
  clickAt(IPoint2{350, 240});
  gw.polyline(2, line, false);
  EXPECT_FALSE(gw.checkHitCode());

  // A marker behind the eye projects onto the click (mirrored) but is never hit; a line that
  // reaches behind the eye is left out with it.
  clickAt(gw.worldToScreen(Point3(-10, 0, 200)));
  gw.marker(Point3(-10, 0, 200), 0);
  const Point3 through[2] = {{-10, 0, 200}, {-10, 0, 0}};
  gw.polyline(2, through, false);
  EXPECT_FALSE(gw.checkHitCode());
}

TEST(PerspectiveView, AnOrthographicViewTakesOverAgain) {
  GraphicsWindow gw;
  gw.setPerspectiveView(LookingDown(), -3.0f, 640, 480);
  EXPECT_EQ(gw.getFocal(), 640.0f);  // a focal length that is not positive counts as the width
  gw.setView(Matrix3(), 2.0f, 640, 480);
  EXPECT_FALSE(gw.isPerspective());
  const Point2 s = gw.worldToScreenF(Point3(10, 10, 500));
  EXPECT_NEAR(s.x, 340.0f, 1e-4f);
  EXPECT_NEAR(s.y, 220.0f, 1e-4f);
  EXPECT_TRUE(gw.inFront(Point3(0, 0, 1e6f)));
}

}  // namespace
