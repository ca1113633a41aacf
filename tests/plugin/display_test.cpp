// Display, picking, bounding boxes and creation with the mouse, through a viewport.

#include "host/base/memory_budget.h"
#include "host/graphics/graphics_window.h"
#include "host/graphics/hit_region.h"
#include "host/graphics/viewport.h"
#include "plugin/create_callback.h"
#include "plugin_fixture.h"

using namespace plugintest;

namespace {

using Display = PluginFixture;

// A closed square of side 10 in the plane z = 0, centred on the origin, so a source node's
// position is also the centre of its shape.
const Spline3D kSquare = Poly({{-5, -5, 0}, {5, -5, 0}, {5, 5, 0}, {-5, 5, 0}}, true);

// Counts the items of one kind in the window's drawing record. A null colour counts them in
// whatever colour; otherwise the colour must match exactly.
int Count(const GraphicsWindow& gw, Drawn::Kind kind, const Color* color = nullptr) {
  int n = 0;
  for (const Drawn& d : gw.drawn())
    if (d.kind == kind && (color == nullptr || d.color == *color)) ++n;
  return n;
}

// The screen point of a world point in the default top view.
IPoint2 Screen(ViewExp& vp, Point3 p) { return vp.getGW()->worldToScreen(p); }

TEST_F(Display, AnEmptyObjectShowsItsIconAndIsPickedThere) {
  INode* node = nullptr;
  Tressor* t = NewTressor(L"T", &node);
  t->iconSize = 2.0f;
  ViewExp vp;
  // No source was appended, so this evaluation gives no copies and the icon is what is left to
  // draw.
  Evaluate(node);
  t->Display(0, node, &vp, 0);
  const GraphicsWindow& gw = *vp.getGW();
  EXPECT_EQ(Count(gw, Drawn::Segments), 2);  // the two outlines of the icon
  EXPECT_EQ(Count(gw, Drawn::Marker), 1);
  // A click on the icon's T bar picks the object; one far away does not.
  IPoint2 onIcon = Screen(vp, Point3(-30.0f * 2.0f / 3.0f, 65.2f * 2.0f / 3.0f, 0));
  // The point tested is given in the icon's own units and scaled by the icon size over 3: with
  // size 2, x is -30 * 2 / 3 = -20 and y is 65.2 * 2 / 3, about 43.5.
  EXPECT_TRUE(t->HitTest(0, node, POINT_RGN, 0, 0, &onIcon, &vp));
  IPoint2 far = Screen(vp, Point3(200, -200, 0));
  EXPECT_FALSE(t->HitTest(0, node, POINT_RGN, 0, 0, &far, &vp));
  EXPECT_EQ(vp.getGW()->getRndLimits(), GW_ILLUM | GW_Z_BUFFER);  // restored
}

TEST_F(Display, CopiesHideTheIconButItsPlaceStillPicks) {
  INode* node = nullptr;
  Tressor* t = NewTressor(L"T", &node);
  t->iconSize = 2.0f;
  // Moves the object away from the origin, so a hit test that left out the node's transform would
  // miss the icon's place, now 50 further along x.
  node->SetNodeTM(0, TransMatrix(Point3(50, 0, 0)));
  Append(t, SplineNode(L"A", {kSquare}));
  Append(t, SplineNode(L"B", {kSquare}, Point3(100, 0, 0)));
  t->pblock2->SetValue(pb_path, 0, SplineNode(L"P", {Poly({{0, 100, 0}, {100, 100, 0}})}));
  // A density of 200 spaces the copies 50 apart, which leaves room for one morph between the keys
  // on this path of length 100.
  t->pblock2->SetValue(pb_Density, 0, 200.0f);
  Evaluate(node);
  // With no copies the icon would be drawn, and the checks below would be about another case.
  ASSERT_GT(t->shape.SplineCount(), 0);
  ViewExp vp;
  t->Display(0, node, &vp, 0);
  const GraphicsWindow& gw = *vp.getGW();
  // Segments and markers are what the icon is drawn with, so zero of both means that it is hidden.
  EXPECT_EQ(Count(gw, Drawn::Segments), 0);
  EXPECT_EQ(Count(gw, Drawn::Marker), 0);
  // Cyan is the path, red the key copies of the selected source and green those of the other one.
  // Appending selects the last source, so B is red and A is green.
  const Color cyan{0, 1, 1}, green{0, 1, 0}, red{1, 0, 0};
  EXPECT_EQ(Count(gw, Drawn::Polyline, &cyan), 1);
  EXPECT_EQ(Count(gw, Drawn::Polyline, &green), t->keyCopies.SplineCount());
  EXPECT_EQ(Count(gw, Drawn::Polyline, &red), t->selectedCopies.SplineCount());
  // The path overlay lies where the path node's shape is, in the object's frame.
  IPoint2 onIcon = Screen(vp, Point3(50 - 30.0f * 2.0f / 3.0f, 65.2f * 2.0f / 3.0f, 0));
  // The icon was not drawn, yet a click at x = 50 - 20 = 30 must still pick the object.
  EXPECT_TRUE(t->HitTest(0, node, POINT_RGN, 0, 0, &onIcon, &vp));
  // A copy is picked where it was drawn.
  const Drawn* copy = nullptr;
  // Keeps the last green polyline; the null check after the loop guards the read of its first
  // point.
  for (const Drawn& d : gw.drawn())
    if (d.kind == Drawn::Polyline && d.color == green) copy = &d;
  ASSERT_NE(copy, nullptr);
  IPoint2 onCopy = Screen(vp, copy->points[0]);
  EXPECT_TRUE(t->HitTest(0, node, POINT_RGN, 0, 0, &onCopy, &vp));
}

// A rebuild that makes nothing (the memory budget refuses it) leaves nothing of the last
// output that picks the object where its copies were.
TEST_F(Display, NoCopyPicksOnceARebuildMadeNothing) {
  INode* node = nullptr;
  Tressor* t = NewTressor(L"T", &node);
  t->iconSize = 0.0f;  // the icon's place, which always picks, stays off the copies
  Append(t, SplineNode(L"A", {kSquare}));
  Append(t, SplineNode(L"B", {kSquare}, Point3(100, 0, 0)));
  t->pblock2->SetValue(pb_path, 0, SplineNode(L"P", {Poly({{0, 100, 0}, {100, 100, 0}})}));
  Evaluate(node);
  ASSERT_GT(t->shape.SplineCount(), 0);
  ViewExp vp;
  // Taken now because the knot goes with the output in the rebuild below. The node has not been
  // moved, so the knot's own coordinates serve as world coordinates.
  IPoint2 onCopy = Screen(vp, t->shape.GetSpline(0)->GetKnotPoint(0));
  // Shows that the click does pick while the copy exists; without this the final miss would prove
  // nothing.
  EXPECT_TRUE(t->HitTest(0, node, POINT_RGN, 0, 0, &onCopy, &vp));

  // The budget is shared by the whole program. A limit of one byte makes the next build fail.
  TheMemoryBudget().SetLimit(1);
  t->pblock2->SetValue(pb_Density, 0, 20.0f);  // asks for a rebuild
  Evaluate(node);
  // Restored before the ASSERT below, which would leave the test on failure and pass the tiny
  // limit on to later tests.
  TheMemoryBudget().SetLimit(DefaultMemoryLimit());
  ASSERT_TRUE(t->buildRefusal.has_value());
  EXPECT_EQ(t->shape.SplineCount(), 0);
  EXPECT_FALSE(t->HitTest(0, node, POINT_RGN, 0, 0, &onCopy, &vp));
}

TEST_F(Display, RenderMeshesForTheCopiesLinesForThePath) {
  INode* node = nullptr;
  Tressor* t = NewTressor(L"T", &node);
  // No path node is set in this test, so the cyan line counted below is the path generated between
  // the two sources.
  Append(t, SplineNode(L"A", {kSquare}));
  Append(t, SplineNode(L"B", {kSquare}, Point3(100, 0, 0)));
  t->render.displayRenderMesh = true;
  t->render.thickness = 2.0f;
  t->render.sides = 6;
  Evaluate(node);
  ViewExp vp;
  t->Display(0, node, &vp, 0);
  const Color cyan{0, 1, 1}, green{0, 1, 0}, red{1, 0, 0};
  EXPECT_EQ(Count(*vp.getGW(), Drawn::Polyline, &cyan), 1);
  // Adds green and red, so the check does not depend on which source is selected.
  EXPECT_GE(Count(*vp.getGW(), Drawn::Mesh, &green) + Count(*vp.getGW(), Drawn::Mesh, &red), 1);
  // The mesh takes the place of the outline: a copy must not be drawn both ways.
  EXPECT_EQ(Count(*vp.getGW(), Drawn::Polyline, &green), 0);
}

TEST_F(Display, BoundingBoxes) {
  INode* node = nullptr;
  Tressor* t = NewTressor(L"T", &node);
  t->iconSize = 2.0f;
  node->SetNodeTM(0, TransMatrix(Point3(10, 20, 0)));
  ViewExp vp;
  Evaluate(node);
  Box3 local, world, deform;
  t->GetLocalBoundBox(0, node, &vp, local);
  // With size 2 the icon's box spans 36 to each side in x and 0 to 42 in y, so 18 and 21 for each
  // unit of size.
  EXPECT_EQ(local.pmin, Point3(-36, 0, 0));
  EXPECT_EQ(local.pmax, Point3(36, 42, 0));
  t->GetWorldBoundBox(0, node, &vp, world);
  // The local corner (-36, 0) moved by the node's (10, 20) gives (-26, 20).
  EXPECT_EQ(world.pmin, Point3(-26, 20, 0));
  // Takes no node, so its box stays in the object's own frame like the local one.
  t->GetDeformBBox(0, deform);
  EXPECT_EQ(deform.pmax, Point3(36, 42, 0));
  vp.SetAlive(false);
  // The box still holds the result of the earlier call, so being empty now shows that a view no
  // longer alive clears it.
  t->GetWorldBoundBox(0, node, &vp, world);
  EXPECT_TRUE(world.IsEmpty());
  t->iconSize = 0.0f;
  // Accepts a null view. With no icon and no copies the box shrinks to the single point at the
  // origin rather than becoming empty.
  t->GetLocalBoundBox(0, node, nullptr, local);
  EXPECT_EQ(local.pmin, Point3());
  EXPECT_EQ(local.pmax, Point3());
}

using Create = PluginFixture;

// A drag in world coordinates and the icon size it must give.
struct DragCase {
  const char* name;
  Point3 press, release;
  float iconSize;
};

TEST_F(Create, PressDragReleaseSizesTheIcon) {
  // Two drags of different length reach the same size of 0.4: 53.1 along x, from 10 to 63.1, and
  // 8.40469 along y. The second one goes to negative y and still gives a positive size.
  const DragCase cases[] = {
      {"no movement", {0, 0, 0}, {0, 0, 0}, 0.0f},
      {"53.1 along x", {10, 10, 0}, {63.1f, 10, 0}, 0.4f},
      {"8.40469 along y", {0, 0, 0}, {0, -8.40469f, 0}, 0.4f},
  };
  for (const DragCase& c : cases) {
    INode* node = nullptr;
    Tressor* t = NewTressor(L"T", &node);
    // Starts from zero, so a size found at the end comes from the drag.
    t->iconSize = 0.0f;
    ViewExp vp;
    CreateMouseCallBack* cb = t->GetCreateMouseCallBack();
    Matrix3 tm;
    // The first press starts the creation and places the object: the matrix passed in comes back
    // with the pressed point as its translation.
    EXPECT_EQ(cb->proc(&vp, MOUSE_POINT, 0, 0, Screen(vp, c.press), tm), CREATE_CONTINUE);
    EXPECT_TRUE(t->creating);
    EXPECT_TRUE(t->readyForDisplay);
    EXPECT_TRUE(tm.GetTrans().Equals(c.press, 1e-4f)) << c.name;
    EXPECT_EQ(cb->proc(&vp, MOUSE_MOVE, 1, 0, Screen(vp, c.release), tm), CREATE_CONTINUE);
    EXPECT_EQ(cb->proc(&vp, MOUSE_POINT, 1, 0, Screen(vp, c.release), tm), CREATE_CONTINUE);
    EXPECT_NEAR(t->iconSize, c.iconSize, 0.02f) << c.name;  // screen pixels round the drag
    // The second point fixes the size but does not end the creation; the move that follows it
    // does, and the block is checked only after that.
    EXPECT_EQ(cb->proc(&vp, MOUSE_MOVE, 2, 0, Screen(vp, c.release), tm), CREATE_STOP);
    EXPECT_FALSE(t->creating);
    EXPECT_EQ(t->pblock2->GetInt(pb_Reserved_101), 1);
    EXPECT_EQ(t->pblock2->GetInt(pb_Reserved_102), 1);
    EXPECT_EQ(t->pblock2->GetInt(pb_Reserved_103), 0);
    EXPECT_EQ(t->pblock2->GetFloat(pb_IconSize), t->iconSize) << c.name;
  }
}

TEST_F(Create, AbortLeavesTheParametersAlone) {
  INode* node = nullptr;
  Tressor* t = NewTressor(L"T", &node);
  ViewExp vp;
  CreateMouseCallBack* cb = t->GetCreateMouseCallBack();
  Matrix3 tm;
  cb->proc(&vp, MOUSE_POINT, 0, 0, IPoint2{320, 240}, tm);
  // An abort after the first press leaves in the block the values checked below, where a finished
  // drag would have written 1 and the icon size.
  EXPECT_EQ(cb->proc(&vp, MOUSE_ABORT, 1, 0, IPoint2{400, 240}, tm), CREATE_ABORT);
  EXPECT_EQ(t->pblock2->GetInt(pb_Reserved_101), -2);
  EXPECT_EQ(t->pblock2->GetFloat(pb_IconSize), -1.0f);
  vp.SetAlive(false);
  // A view that is no longer alive stops the creation at its first press.
  EXPECT_EQ(cb->proc(&vp, MOUSE_POINT, 0, 0, IPoint2{0, 0}, tm), CREATE_STOP);
}

TEST_F(Create, TheCallbackForgetsADeletedObject) {
  // Created straight from the class description and never given to a node, so the test can delete
  // it itself.
  auto* t = static_cast<Tressor*>(LibClassDesc(0)->Create(false));
  CreateMouseCallBack* cb = t->GetCreateMouseCallBack();
  delete t;
  ViewExp vp;
  Matrix3 tm;
  // The callback outlives the object it was asked from, so it has to notice the deletion and stop
  // instead of using the old pointer.
  EXPECT_EQ(cb->proc(&vp, MOUSE_POINT, 0, 0, IPoint2{0, 0}, tm), CREATE_STOP);
}

}  // namespace
