// GraphicsWindow recording and view, ViewExp, and the interface colours.

#include "host/graphics/viewport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "host/geometry/mesh.h"
#include "host/graphics/graphics_window.h"
#include "tests/host/host_test_util.h"

using hosttest::kPi;
using hosttest::Near;

namespace {

// Only Kd is set because the recorded colour is taken from it.
Material Diffuse(float r, float g, float b) {
  Material m;
  m.Kd = Color{r, g, b};
  return m;
}

// An object placed away from the world origin, turned and scaled, so that object and world
// points never agree by accident.
Matrix3 Placement() {
  // The order matters: (1, 0, 0) is scaled to (2, 0, 0), turned to (0, 2, 0) and moved to (100,
  // -48, 7). Moving first would scale and turn the offset as well.
  Matrix3 tm = ScaleMatrix(Point3(2, 2, 2));
  tm.RotateZ(kPi / 2);
  tm.Translate(Point3(100, -50, 7));
  return tm;
}

// ---------------------------------------------------------------------------------------------
// Recording

TEST(GraphicsWindowRecording, EveryPrimitiveIsKeptInWorldSpaceWithTheDiffuseColourOfItsTime) {
  GraphicsWindow gw;
  const Matrix3 tm = Placement();
  gw.setTransform(tm);
  gw.setMaterial(Diffuse(1, 0, 0));

  gw.marker(Point3(1, 2, 3), 4);
  // The marker is already recorded, so it must stay red; only the polyline that follows turns
  // green.
  gw.getMaterial()->Kd = Color{0, 1, 0};  // the returned material is the window's own
  const Point3 line[3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
  gw.polyline(3, line, true);
  gw.setMaterial(Diffuse(0, 0, 1));
  gw.startSegments();
  const Point3 seg0[2] = {{0, 0, 0}, {0, 0, 1}};
  const Point3 hidden[2] = {{5, 5, 5}, {6, 6, 6}};
  const Point3 seg1[2] = {{2, 0, 0}, {3, 0, 0}};
  gw.segment(seg0, 1);
  gw.segment(hidden, 0);
  gw.segment(seg1, 1);
  gw.endSegments();

  const auto& d = gw.drawn();
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0].kind, Drawn::Marker);
  EXPECT_EQ(d[0].markerType, 4);
  ASSERT_EQ(d[0].points.size(), 1u);
  EXPECT_TRUE(Near(d[0].points[0], Point3(1, 2, 3) * tm, 1e-4f));
  EXPECT_EQ(d[0].color, (Color{1, 0, 0}));

  EXPECT_EQ(d[1].kind, Drawn::Polyline);
  EXPECT_TRUE(d[1].closed);
  ASSERT_EQ(d[1].points.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Near(d[1].points[i], line[i] * tm, 1e-4f)) << i;
  EXPECT_TRUE(Near(d[1].points[2], Point3(98, -48, 7), 1e-4f));  // (1, 1) doubled, turned, moved
  EXPECT_EQ(d[1].color, (Color{0, 1, 0}));

  EXPECT_EQ(d[2].kind, Drawn::Segments);
  // Two visible segments give two points each. The hidden one leaves no gap, so index 2 is the
  // start of seg1.
  ASSERT_EQ(d[2].points.size(), 4u) << "the invisible segment is not drawn";
  EXPECT_TRUE(Near(d[2].points[1], seg0[1] * tm, 1e-4f));
  EXPECT_TRUE(Near(d[2].points[2], seg1[0] * tm, 1e-4f));
  EXPECT_EQ(d[2].color, (Color{0, 0, 1}));

  gw.clearDrawn();
  EXPECT_TRUE(gw.drawn().empty());
}

TEST(GraphicsWindowRecording, TheTransformAtEachSegmentPlacesThatSegment) {
  GraphicsWindow gw;
  const Point3 seg[2] = {{0, 0, 0}, {1, 0, 0}};
  gw.startSegments();
  gw.segment(seg, 1);
  // The transform changes while the list is open. Were it applied only at endSegments, both
  // segments would lie at y = 10 and p[1] would fail.
  gw.setTransform(TransMatrix(Point3(0, 10, 0)));
  gw.segment(seg, 1);
  gw.endSegments();
  ASSERT_EQ(gw.drawn().size(), 1u);
  const auto& p = gw.drawn()[0].points;
  ASSERT_EQ(p.size(), 4u);
  EXPECT_TRUE(Near(p[1], Point3(1, 0, 0), 0));
  EXPECT_TRUE(Near(p[3], Point3(1, 10, 0), 0));
}

TEST(GraphicsWindowRecording, AMeshIsKeptAsTrianglesInItsOwnColourAndLeavesTheMaterialAlone) {
  GraphicsWindow gw;
  gw.setTransform(TransMatrix(Point3(0, 0, 5)));
  gw.setMaterial(Diffuse(1, 1, 0));
  Mesh m;
  m.verts = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  // The vertices are numbered 0 to 3, so index 4 in the middle face points past the end. That face
  // is skipped whole, leaving 2 * 3 = 6 points, and points 3 to 5 are the last face's corners 1,
  // 3, 2 in that order.
  m.faces = {Face{{0, 1, 2}}, Face{{1, 3, 4}}, Face{{1, 3, 2}}};  // the middle face is broken
  gw.renderMesh(m, Diffuse(0, 0, 1));

  ASSERT_EQ(gw.drawn().size(), 1u);
  const Drawn& d = gw.drawn()[0];
  EXPECT_EQ(d.kind, Drawn::Mesh);
  EXPECT_EQ(d.color, (Color{0, 0, 1}));
  ASSERT_EQ(d.points.size(), 6u);
  EXPECT_TRUE(Near(d.points[3], Point3(1, 0, 5), 0));
  EXPECT_TRUE(Near(d.points[4], Point3(1, 1, 5), 0));
  EXPECT_TRUE(Near(d.points[5], Point3(0, 1, 5), 0));
  // The mesh was drawn blue from the material passed in, yet the window's own material is still
  // yellow.
  EXPECT_EQ(gw.getMaterial()->Kd, (Color{1, 1, 0}));
}

// Keeps a copy of each primitive handed over.
struct CopyingSink : DrawnSink {
  std::vector<Drawn> taken;
  // The reference may be to storage used again for the next primitive, so the sink has to copy it.
  void Take(const Drawn& d) override { taken.push_back(d); }
};

// Draws one of each kind, a marker after a polyline and a shorter polyline after a longer
// one, so that storage reused from primitive to primitive would show.
void DrawOneOfEach(GraphicsWindow& gw) {
  // Five primitives result. The marker follows a closed line of three points and the open line of
  // two follows a marker of type 4, so a leftover point, closed flag or marker type would differ
  // from what is expected.
  gw.setTransform(Placement());
  gw.setMaterial(Diffuse(1, 0, 0));
  const Point3 line[3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
  gw.polyline(3, line, true);
  gw.marker(Point3(1, 2, 3), 4);
  gw.setMaterial(Diffuse(0, 1, 0));
  gw.polyline(2, line, false);
  const Point3 seg[2] = {{0, 0, 0}, {0, 0, 1}};
  gw.startSegments();
  gw.segment(seg, 1);
  gw.endSegments();
  Mesh m;
  m.verts = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  m.faces = {Face{{0, 1, 2}}};
  gw.renderMesh(m, Diffuse(0, 0, 1));
}

TEST(GraphicsWindowRecording, ASinkTakesWhatTheRecordWouldHoldAndTheWindowKeepsNothing) {
  GraphicsWindow recorded;
  DrawOneOfEach(recorded);
  GraphicsWindow sunk;
  CopyingSink sink;
  sunk.setSink(&sink);
  DrawOneOfEach(sunk);
  EXPECT_TRUE(sunk.drawn().empty());
  ASSERT_EQ(sink.taken.size(), recorded.drawn().size());
  for (size_t i = 0; i < sink.taken.size(); ++i) {
    const Drawn &a = recorded.drawn()[i], &b = sink.taken[i];
    EXPECT_EQ(a.kind, b.kind) << i;
    EXPECT_EQ(a.points.size(), b.points.size()) << i;
    // A size mismatch above is reported without stopping the test, so the shorter length keeps the
    // loop inside both lists.
    for (size_t k = 0; k < std::min(a.points.size(), b.points.size()); ++k) EXPECT_TRUE(Near(a.points[k], b.points[k], 0));
    EXPECT_EQ(a.color, b.color) << i;
    EXPECT_EQ(a.closed, b.closed) << i;
    EXPECT_EQ(a.markerType, b.markerType) << i;
  }
  // Both count what they drew; pick mode counts nothing.
  EXPECT_EQ(recorded.drawnCount(), 5u);
  EXPECT_EQ(sunk.drawnCount(), 5u);
  // Adding the pick bit to the current limits keeps the others. The second round must leave both
  // counts at 5 rather than raise them to 10.
  sunk.setRndLimits(sunk.getRndLimits() | GW_PICK);
  DrawOneOfEach(sunk);
  EXPECT_EQ(sunk.drawnCount(), 5u);
  EXPECT_EQ(sink.taken.size(), 5u);
}

TEST(GraphicsWindowRecording, NothingToDrawRecordsNothing) {
  GraphicsWindow gw;
  // There is only one point here, while a segment takes two, so the invisible segment below must
  // be turned down before its points are used.
  const Point3 p[1] = {{1, 1, 1}};
  gw.polyline(0, p, false);
  gw.polyline(-3, p, true);
  gw.startSegments();
  gw.segment(p, 0);  // invisible: only a list of nothing
  gw.endSegments();
  // Closing a list that is not open must be harmless and must not add an empty primitive.
  gw.endSegments();  // no list open
  gw.renderMesh(Mesh(), Material());
  EXPECT_TRUE(gw.drawn().empty());
}

TEST(GraphicsWindowRecording, PickModeRecordsNothingAndOtherModesTestNothing) {
  GraphicsWindow gw;
  HitRegion hr;
  // The default view puts the world origin at this pixel, so the line below passes at distance
  // zero and is sure to be hit once picking is on.
  const IPoint2 centre{320, 240};
  MakeHitRegion(hr, POINT_RGN, 0, 8, &centre);
  gw.setHitRegion(&hr);
  const Point3 through[2] = {{-10, 0, 0}, {10, 0, 0}};  // right across the screen centre

  // Wireframe, lit and z-buffered drawing all still draw.
  gw.setRndLimits(GW_WIREFRAME | GW_ILLUM | GW_Z_BUFFER);
  gw.polyline(2, through, false);
  gw.marker(Point3(), 0);
  EXPECT_EQ(gw.drawn().size(), 2u);
  EXPECT_FALSE(gw.checkHitCode());

  gw.clearDrawn();
  // The pick bit decides alone: with a drawing mode set beside it, primitives are still tested and
  // not recorded.
  gw.setRndLimits(GW_PICK | GW_WIREFRAME);
  gw.polyline(2, through, false);
  EXPECT_TRUE(gw.checkHitCode());
  EXPECT_TRUE(gw.drawn().empty());

  // Picking without a region tests nothing and still records nothing.
  gw.setHitRegion(nullptr);
  EXPECT_EQ(gw.getHitRegion(), nullptr);
  // The hit from the polyline above stands until it is cleared; without this the next check would
  // see the old one.
  gw.clearHitCode();
  gw.polyline(2, through, false);
  EXPECT_FALSE(gw.checkHitCode());
  EXPECT_TRUE(gw.drawn().empty());
}

// ---------------------------------------------------------------------------------------------
// The view

TEST(GraphicsWindowView, ANewWindowLooksDownOnTheWorldAtZoomOneCentredOnTheOrigin) {
  GraphicsWindow gw;
  EXPECT_EQ(gw.worldToScreen(Point3(0, 0, 0)), (IPoint2{320, 240}));
  // Depth has no effect in this view: z = -3 changes nothing, while x adds 10 pixels and y takes 5
  // away.
  EXPECT_EQ(gw.worldToScreen(Point3(10, 5, -3)), (IPoint2{330, 235}));  // y runs down the screen
}

TEST(GraphicsWindowView, ZoomAndViewTransformPlaceWorldPoints) {
  GraphicsWindow gw;
  gw.setView(TransMatrix(Point3(-100, 0, 0)), 4.0f, 200, 100);
  EXPECT_EQ(gw.worldToScreen(Point3(100, 0, 0)), (IPoint2{100, 50}));
  // From the centre (100, 50), 1.5 units right are 6 pixels and 2 units up are 8 pixels, giving
  // (106, 42).
  EXPECT_EQ(gw.worldToScreen(Point3(101.5f, 2, 0)), (IPoint2{106, 42}));
  gw.setView(Matrix3(), 0.0f, 200, 100);  // no zoom at all counts as 1
  EXPECT_EQ(gw.getZoom(), 1.0f);
}

struct ViewCase {
  const char* name;
  Matrix3 worldToView;
  float zoom;
  int width, height;
};

std::vector<ViewCase> Views() {
  // The turn comes first and the translation after it, so the pan is measured along the view's
  // axes, not the world's.
  Matrix3 turned = RotateZMatrix(0.3f);
  turned.Translate(Point3(-40, 25, 0));
  // With a tilt, points of the plane lie at different depths, so the way back has to meet the
  // plane along the line of sight and cannot just undo zoom and pan.
  Matrix3 tilted = RotateXMatrix(-0.7f);  // looks at the XY plane at a slant
  tilted.Translate(Point3(3, -8, -50));
  return {
      {"top", Matrix3(), 1.0f, 640, 480},
      {"zoomed in and panned", TransMatrix(Point3(-250, 80, 0)), 3.5f, 640, 480},
      {"zoomed out, odd size", TransMatrix(Point3(12, 7, 0)), 0.25f, 333, 201},
      {"turned and panned", turned, 2.0f, 800, 600},
      {"tilted", tilted, 1.5f, 640, 480},
  };
}

TEST(GraphicsWindowView, ScreenToWorldOnPlaneInvertsWorldToScreenOnTheXYPlane) {
  for (const ViewCase& v : Views()) {
    SCOPED_TRACE(v.name);
    GraphicsWindow gw;
    gw.setView(v.worldToView, v.zoom, v.width, v.height);
    // Some of these lie outside the window, such as (17, 401) in the view 201 pixels high: the
    // conversion must not clip.
    for (IPoint2 s : {IPoint2{0, 0}, IPoint2{17, 401}, IPoint2{v.width / 2, v.height / 2}, IPoint2{v.width, 3}}) {
      Point3 w = gw.screenToWorldOnPlane(s);
      EXPECT_NEAR(w.z, 0.0f, 1e-3f);
      EXPECT_EQ(gw.worldToScreen(w), s) << s.x << ", " << s.y;
    }
    // A world point comes back to within the pixel it lands on.
    for (Point3 p : {Point3(0, 0, 0), Point3(33.3f, -12.1f, 0), Point3(-250, 80, 0)}) {
      IPoint2 s = gw.worldToScreen(p);
      Point3 back = gw.screenToWorldOnPlane(s);
      // The bound is one pixel in world units, 4 at zoom 0.25. If pixels round to the nearest, the
      // error is up to half a pixel each way, and the tilt stretches one of them by 1 / cos 0.7,
      // about 1.31: together some 0.82 of a pixel. A much steeper view would need a wider bound.
      EXPECT_LE((back - p).Length(), 1.0f / v.zoom) << p.x << ", " << p.y;
    }
  }
}

TEST(GraphicsWindowView, ScreenPointsLandOnTheGivenPlane) {
  GraphicsWindow gw;
  gw.setView(RotateXMatrix(-0.5f), 2.0f, 640, 480);
  // The plane is both turned and moved off the origin, so neither its normal nor its position can
  // be left out of the result unnoticed.
  Matrix3 plane = RotateYMatrix(0.4f);
  plane.Translate(Point3(5, -3, 12));
  const IPoint2 s{400, 100};
  Point3 w = gw.screenToWorldOnPlane(s, &plane);
  // Row 2 is the plane's z axis and so its normal; a point is on the plane when its offset from
  // the plane's origin has no part along it.
  EXPECT_NEAR(DotProd(w - plane.GetTrans(), plane.GetRow(2)), 0.0f, 1e-3f);  // on the plane
  EXPECT_EQ(gw.worldToScreen(w), s);
}

TEST(GraphicsWindowView, AViewAlongThePlaneStillGivesAFinitePointOnIt) {
  GraphicsWindow gw;
  // The line of sight runs parallel to the plane, so there is no proper meeting point. Rounding in
  // kPi / 2 may leave a tiny slope instead of none. The test asks only for a finite point on the
  // plane, not for a particular one.
  gw.setView(RotateXMatrix(-kPi / 2), 1.0f, 640, 480);  // looking along the world XY plane
  Point3 w = gw.screenToWorldOnPlane(IPoint2{350, 100});
  EXPECT_TRUE(IsFinite(w));
  EXPECT_NEAR(w.z, 0.0f, 1e-4f);
}

// ---------------------------------------------------------------------------------------------
// ViewExp and colours

TEST(ViewExp, SnapPointGivesTheConstructionPlanePointUnderTheMouseWithoutSnapping) {
  ViewExp vp;
  EXPECT_TRUE(vp.IsAlive());
  vp.getGW()->setView(TransMatrix(Point3(-10, -20, 0)), 2.0f, 640, 480);
  // The start value is no pixel the test uses, so the check on out shows that SnapPoint wrote it.
  IPoint2 out{-1, -1};
  Point3 p = vp.SnapPoint(IPoint2{340, 200}, out);
  EXPECT_EQ(out, (IPoint2{340, 200}));
  // The view centres (10, 20). The mouse is 20 pixels right and 40 up, at zoom 2 that is 10 and 20
  // units, giving (20, 40).
  EXPECT_TRUE(Near(p, Point3(20, 40, 0), 1e-4f));
  Matrix3 raised = TransMatrix(Point3(0, 0, 6));
  // Looking straight down, a raised plane changes only z.
  EXPECT_TRUE(Near(vp.SnapPoint(IPoint2{340, 200}, out, &raised), Point3(20, 40, 6), 1e-4f));
  vp.SetAlive(false);
  EXPECT_FALSE(vp.IsAlive());
}

TEST(GetUIColor, SelectionIsWhiteSubSelectionRedAndTheRestGrey) {
  EXPECT_EQ(GetUIColor(UI_COLOR_SELECTION), (Color{1, 1, 1}));
  EXPECT_EQ(GetUIColor(UI_COLOR_SUBSELECTION), (Color{1, 0, 0}));
  // Ids with no colour of their own, negative ones included, fall back to grey.
  for (int other : {2, 57, -1}) EXPECT_EQ(GetUIColor(other), (Color{0.5f, 0.5f, 0.5f})) << other;
}

TEST(MeshBox, HoldsEveryVertexUnderTheTransform) {
  Mesh m;
  // Without vertices the box stays empty rather than becoming a point at the origin.
  EXPECT_TRUE(m.getBoundingBox().IsEmpty());
  m.verts = {{1, 2, 3}, {-1, 0, 5}};
  Box3 b = m.getBoundingBox();
  // Each axis is taken separately, so the corner (-1, 0, 3) mixes both vertices and is neither of
  // them.
  EXPECT_TRUE(Near(b.pmin, Point3(-1, 0, 3), 0));
  EXPECT_TRUE(Near(b.pmax, Point3(1, 2, 5), 0));
  Matrix3 tm = TransMatrix(Point3(10, 0, 0));
  // The transform moves the lowest x from -1 to 9.
  EXPECT_TRUE(Near(m.getBoundingBox(&tm).pmin, Point3(9, 0, 3), 0));
}

}  // namespace

namespace {

TEST(GraphicsWindowRecording, TakingTheRecordLeavesItEmpty) {
  GraphicsWindow gw;
  gw.marker(Point3(1, 2, 3), 0);
  const std::vector<Drawn> taken = gw.takeDrawn();
  // This stops the test on a wrong size, before taken[0] is read.
  ASSERT_EQ(taken.size(), 1u);
  // No transform was set, so the point comes back exactly as given.
  EXPECT_EQ(taken[0].points[0], Point3(1, 2, 3));
  EXPECT_TRUE(gw.drawn().empty());
}

}  // namespace
