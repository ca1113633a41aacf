// Picking in a GraphicsWindow: primitives projected to the screen and tested against point,
// rectangle, circle and fence regions; hit codes and distances; MakeHitRegion.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "host/geometry/mesh.h"
#include "host/graphics/graphics_window.h"
#include "host/graphics/hit_region.h"

namespace {

class PickTest : public ::testing::Test {
 public:  // the case tables below draw through a PickTest&
  // World (50, 50) is at the screen centre (320, 240); one world unit is two pixels.
  PickTest() {
    gw.setView(TransMatrix(Point3(-50, -50, 0)), 2.0f, 640, 480);
    gw.setRndLimits(GW_PICK);
  }

  // The world point (on z = 0) seen at a screen position.
  Point3 At(int x, int y) const { return gw.screenToWorldOnPlane(IPoint2{x, y}); }

  void Region(int type, int crossing, std::vector<IPoint2> pts, int epsilon = 0) {
    MakeHitRegion(hr, type, crossing, epsilon, pts.data(), static_cast<int>(pts.size()));
    gw.setHitRegion(&hr);
    gw.clearHitCode();
  }
  void Click(int x, int y, int epsilon = 8) { Region(POINT_RGN, 0, {IPoint2{x, y}}, epsilon); }

  void Line(std::vector<Point3> pts, bool closed = false) {
    gw.polyline(static_cast<int>(pts.size()), pts.data(), closed);
  }
  // A polyline through screen positions.
  void ScreenLine(std::initializer_list<IPoint2> s, bool closed = false) {
    std::vector<Point3> pts;
    for (IPoint2 p : s) pts.push_back(At(p.x, p.y));
    Line(pts, closed);
  }

  GraphicsWindow gw;
  HitRegion hr;
};

// ---------------------------------------------------------------------------------------------
// Point regions

TEST_F(PickTest, AClickHitsASegmentWithinEpsilonOfWhereTheTransformPutIt) {
  // The object's segment (0,0)-(10,0) lands at world (45..55, 50), screen x 310..330, y 240.
  gw.setTransform(TransMatrix(Point3(45, 50, 0)));
  const Point3 seg[2] = {{0, 0, 0}, {10, 0, 0}};
  struct Case {
    IPoint2 click;
    bool hit;
    float distance;
  } cases[] = {
      {{320, 240}, true, 0.0f}, {{320, 245}, true, 5.0f}, {{320, 248}, true, 8.0f}, {{320, 249}, false, 0.0f},
      {{320, 260}, false, 0.0f}, {{338, 240}, true, 8.0f},  // beyond the end, by the end point
      {{339, 240}, false, 0.0f}, {{220, 340}, false, 0.0f},  // where it would be untransformed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "click " << c.click.x << ", " << c.click.y);
    Click(c.click.x, c.click.y);
    gw.startSegments();
    gw.segment(seg, 1);
    gw.endSegments();
    ASSERT_EQ(gw.checkHitCode(), c.hit);
    if (c.hit) {
      EXPECT_NEAR(gw.getHitDistance(), c.distance, 1e-3f);
    }
    // A polyline along the same segment behaves the same.
    gw.clearHitCode();
    gw.polyline(2, seg, false);
    EXPECT_EQ(gw.checkHitCode(), c.hit);
  }
}

TEST_F(PickTest, InvisibleSegmentsCannotBeHit) {
  Click(320, 240);
  const Point3 through[2] = {At(300, 240), At(340, 240)};
  const Point3 away[2] = {At(0, 0), At(10, 0)};
  gw.startSegments();
  gw.segment(through, 0);
  gw.segment(away, 1);
  gw.endSegments();
  EXPECT_FALSE(gw.checkHitCode());
}

TEST_F(PickTest, AMarkerIsHitWithinEpsilonOfItsPoint) {
  gw.setTransform(TransMatrix(Point3(10, 0, 0)));
  const Point3 p = At(320, 240) - Point3(10, 0, 0);  // in object space
  struct Case {
    int dx, dy;
    bool hit;
  } cases[] = {{0, 0, true}, {5, 6, true}, {6, 6, false}, {0, -8, true}, {0, 9, false}};
  for (const Case& c : cases) {
    Click(320 + c.dx, 240 + c.dy);
    gw.marker(p, 0);
    EXPECT_EQ(gw.checkHitCode(), c.hit) << c.dx << ", " << c.dy;
  }
  Click(325, 240);
  gw.marker(p, 0);
  EXPECT_NEAR(gw.getHitDistance(), 5.0f, 1e-3f);
}

TEST_F(PickTest, TheHitDistanceIsTheClosestHitUntilTheCodeIsCleared) {
  Click(320, 240);
  ScreenLine({{300, 246}, {340, 246}});  // 6 pixels off
  ScreenLine({{300, 237}, {340, 237}});  // 3 pixels off
  ScreenLine({{300, 270}, {340, 270}});  // a miss
  ScreenLine({{300, 247}, {340, 247}});
  ASSERT_TRUE(gw.checkHitCode());
  EXPECT_NEAR(gw.getHitDistance(), 3.0f, 1e-3f);
  gw.clearHitCode();
  EXPECT_FALSE(gw.checkHitCode());
  EXPECT_EQ(gw.getHitDistance(), std::numeric_limits<float>::max());
  ScreenLine({{300, 270}, {340, 270}});
  EXPECT_FALSE(gw.checkHitCode()) << "a miss after clearing is no hit";
}

// ---------------------------------------------------------------------------------------------
// Area regions: crossing against window

struct AreaCase {
  std::string name;
  std::function<void(PickTest&)> draw;
  bool crossingHit, windowHit;
};

class AreaPickTest : public PickTest {
 protected:
  void Run(int type, std::vector<IPoint2> pts, const std::vector<AreaCase>& cases) {
    for (const AreaCase& c : cases) {
      Region(type, 1, pts);
      c.draw(*this);
      EXPECT_EQ(gw.checkHitCode(), c.crossingHit) << c.name << ", crossing";
      Region(type, 0, pts);
      c.draw(*this);
      EXPECT_EQ(gw.checkHitCode(), c.windowHit) << c.name << ", window";
    }
  }
};

TEST_F(AreaPickTest, RectangleCrossingTakesWhatTouchesAndWindowOnlyWhatLiesInside) {
  // Corners given bottom right first: the region orders them.
  const std::vector<IPoint2> rect = {{340, 260}, {300, 220}};
  Run(RECT_RGN, rect,
      {
          {"inside", [](PickTest& t) { t.ScreenLine({{305, 225}, {335, 255}}); }, true, true},
          {"on the edge", [](PickTest& t) { t.ScreenLine({{300, 220}, {340, 220}}); }, true, true},
          {"half out", [](PickTest& t) { t.ScreenLine({{320, 240}, {380, 240}}); }, true, false},
          {"right through", [](PickTest& t) { t.ScreenLine({{260, 240}, {380, 240}}); }, true, false},
          {"outside", [](PickTest& t) { t.ScreenLine({{360, 270}, {400, 300}}); }, false, false},
          // Its box overlaps the rectangle, the segment passes by the corner.
          {"by the corner", [](PickTest& t) { t.ScreenLine({{288, 230}, {308, 210}}); }, false, false},
          {"only the closing segment crosses",
           [](PickTest& t) { t.ScreenLine({{260, 240}, {260, 300}, {380, 300}, {380, 240}}, true); }, true, false},
          {"same line open", [](PickTest& t) { t.ScreenLine({{260, 240}, {260, 300}, {380, 300}, {380, 240}}); },
           false, false},
          {"closed, all inside", [](PickTest& t) { t.ScreenLine({{310, 230}, {330, 230}, {320, 250}}, true); }, true,
           true},
          {"marker inside", [](PickTest& t) { t.gw.marker(t.At(310, 250), 0); }, true, true},
          {"marker outside", [](PickTest& t) { t.gw.marker(t.At(299, 250), 0); }, false, false},
          {"segment list, one in and one out",
           [](PickTest& t) {
             const Point3 in[2] = {t.At(310, 230), t.At(320, 230)}, out[2] = {t.At(400, 230), t.At(420, 230)};
             t.gw.startSegments();
             t.gw.segment(in, 1);
             t.gw.segment(out, 1);
             t.gw.endSegments();
           },
           true, false},
      });
}

TEST_F(AreaPickTest, CircleRegionsMeasureFromTheCentre) {
  // Centre (320, 240) through (330, 240): radius 10 pixels.
  Run(CIRCLE_RGN, {{320, 240}, {330, 240}},
      {
          {"inside", [](PickTest& t) { t.ScreenLine({{315, 240}, {325, 243}}); }, true, true},
          {"passing 8 pixels off", [](PickTest& t) { t.ScreenLine({{200, 248}, {440, 248}}); }, true, false},
          {"passing 12 pixels off", [](PickTest& t) { t.ScreenLine({{200, 252}, {440, 252}}); }, false, false},
          // Inside the square round the circle, outside the circle.
          {"in a corner of its box", [](PickTest& t) { t.gw.marker(t.At(328, 248), 0); }, false, false},
          {"marker inside", [](PickTest& t) { t.gw.marker(t.At(326, 246), 0); }, true, true},
      });
}

TEST_F(AreaPickTest, FenceRegionsMayBeConcave) {
  // An arch: a bar across y 200..220 on two legs, x 280..300 and 340..360, down to y 280.
  const std::vector<IPoint2> arch = {{280, 200}, {360, 200}, {360, 280}, {340, 280},
                                     {340, 220}, {300, 220}, {300, 280}, {280, 280}};
  Run(FENCE_RGN, arch,
      {
          {"along the bar", [](PickTest& t) { t.ScreenLine({{290, 210}, {350, 210}}); }, true, true},
          {"leg to leg under the arch", [](PickTest& t) { t.ScreenLine({{290, 260}, {350, 260}}); }, true, false},
          {"under the arch", [](PickTest& t) { t.ScreenLine({{310, 250}, {330, 250}}); }, false, false},
          {"marker under the arch", [](PickTest& t) { t.gw.marker(t.At(320, 260), 0); }, false, false},
          {"marker in a leg", [](PickTest& t) { t.gw.marker(t.At(350, 260), 0); }, true, true},
      });
}

TEST_F(PickTest, AFenceOfFewerThanThreePointsHitsNothing) {
  Region(FENCE_RGN, 1, {{0, 0}, {640, 480}});
  ScreenLine({{0, 480}, {640, 0}});
  gw.marker(At(320, 240), 0);
  EXPECT_FALSE(gw.checkHitCode());
}

// ---------------------------------------------------------------------------------------------
// Meshes

TEST_F(PickTest, AMeshIsHitInsideATriangleAsWellAsOnItsEdges) {
  // One large triangle on screen: (200, 100), (440, 100), (320, 400).
  Mesh m;
  m.verts = {At(200, 100), At(440, 100), At(320, 400)};
  m.faces = {Face{{0, 1, 2}}};
  const Material mat;

  Click(320, 200);  // far from every edge
  gw.renderMesh(m, mat);
  ASSERT_TRUE(gw.checkHitCode());
  EXPECT_EQ(gw.getHitDistance(), 0.0f);

  Click(320, 95);  // just above the top edge
  gw.renderMesh(m, mat);
  ASSERT_TRUE(gw.checkHitCode());
  EXPECT_NEAR(gw.getHitDistance(), 5.0f, 1e-3f);

  Click(100, 400);
  gw.renderMesh(m, mat);
  EXPECT_FALSE(gw.checkHitCode());

  // A rectangle wholly inside the triangle touches it; it does not hold it.
  Region(RECT_RGN, 1, {{300, 180}, {340, 220}});
  gw.renderMesh(m, mat);
  EXPECT_TRUE(gw.checkHitCode());
  Region(RECT_RGN, 0, {{300, 180}, {340, 220}});
  gw.renderMesh(m, mat);
  EXPECT_FALSE(gw.checkHitCode());
  Region(RECT_RGN, 0, {{150, 50}, {500, 450}});
  gw.renderMesh(m, mat);
  EXPECT_TRUE(gw.checkHitCode());

  // A second face outside the window: the mesh is no longer entirely inside.
  m.verts.push_back(At(600, 20));
  m.faces.push_back(Face{{1, 3, 2}});
  gw.clearHitCode();
  gw.renderMesh(m, mat);
  EXPECT_FALSE(gw.checkHitCode());
}

TEST_F(PickTest, AFaceSeenEdgeOnIsHitAlongItsEdges) {
  // A vertical triangle seen from the top projects onto a line: it has no inside, but its
  // edges are still there.
  Mesh m;
  Point3 a = At(300, 240), b = At(340, 240);
  m.verts = {a, b, Point3(a.x, a.y, 30)};
  m.faces = {Face{{0, 1, 2}}};
  Click(320, 243);
  gw.renderMesh(m, Material());
  ASSERT_TRUE(gw.checkHitCode());
  EXPECT_NEAR(gw.getHitDistance(), 3.0f, 1e-3f);
}

// ---------------------------------------------------------------------------------------------
// MakeHitRegion

TEST_F(PickTest, ABoxFarFromTheRegionIsTurnedDownAtOnce) {
  // World (50, 50) is at screen (320, 240); the click reaches 8 pixels, 4 world units.
  const auto box = [](Point3 a, Point3 b) {
    Box3 out;
    out += a;
    out += b;
    return out;
  };
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    Box3 box;
    bool may;
  } cases[] = {
      {"around the point", box({45, 45, 0}, {55, 55, 0}), true},
      {"an edge within reach", box({53.5f, 40, 0}, {60, 60, 0}), true},
      {"beyond reach to the right", box({56, 40, 0}, {60, 60, 0}), false},
      {"beyond reach above", box({40, 56, -5}, {60, 60, 5}), false},
      {"not finite", box({56, 40, 0}, {inf, 60, 0}), true},
      {"empty", Box3(), true},
  };
  Click(320, 240);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(gw.mayTouchRegion(c.box), c.may);
  }
  gw.setHitRegion(nullptr);
  EXPECT_TRUE(gw.mayTouchRegion(box({56, 40, 0}, {60, 60, 0})));
}

TEST(MakeHitRegion, FillsTheRegionOfEachType) {
  HitRegion hr;
  const IPoint2 pts[3] = {{50, 10}, {20, 14}, {0, 0}};
  MakeHitRegion(hr, RECT_RGN, 1, 3, pts);
  EXPECT_EQ(hr.type, RECT_RGN);
  EXPECT_EQ(hr.crossing, 1);
  EXPECT_EQ(hr.rect.left, 20);
  EXPECT_EQ(hr.rect.top, 10);
  EXPECT_EQ(hr.rect.right, 50);
  EXPECT_EQ(hr.rect.bottom, 14);

  MakeHitRegion(hr, CIRCLE_RGN, 0, 0, pts);
  EXPECT_EQ(hr.pt, (IPoint2{50, 10}));
  EXPECT_FLOAT_EQ(hr.radius, std::sqrt(916.0f));  // |(-30, 4)|

  MakeHitRegion(hr, FENCE_RGN, 1, 0, pts, 3);
  ASSERT_EQ(hr.fence.size(), 3u);
  EXPECT_EQ(hr.fence[2], (IPoint2{0, 0}));

  MakeHitRegion(hr, POINT_RGN, 0, 4, pts + 1);
  EXPECT_EQ(hr.type, POINT_RGN);
  EXPECT_EQ(hr.epsilon, 4);
  EXPECT_EQ(hr.pt, (IPoint2{20, 14}));
  EXPECT_TRUE(hr.fence.empty()) << "the previous region is replaced";

  MakeHitRegion(hr, 99, 0, 2, pts);
  EXPECT_EQ(hr.type, POINT_RGN);
  EXPECT_EQ(hr.pt, (IPoint2{50, 10}));
}

}  // namespace
