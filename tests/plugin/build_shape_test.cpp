// Shape building through the host's evaluation: the skip check, the display shapes, the
// sorted copy table, the kept path and the interpolation settings.

#include "host/scene/simple_spline.h"
#include "plugin_fixture.h"

using namespace plugintest;

namespace {

const Spline3D kSquare = Poly({{-5, -5, 0}, {5, -5, 0}, {5, 5, 0}, {-5, 5, 0}}, true);

struct Scene2 : PluginFixture {
  INode* node = nullptr;
  Tressor* t = nullptr;
  INode* a = nullptr;
  INode* b = nullptr;
  INode* path = nullptr;

  void SetUp() override {
    t = NewTressor(L"T", &node);
    a = SplineNode(L"A", {kSquare});
    b = SplineNode(L"B", {kSquare, Poly({{0, 0, 0}, {3, 0, 0}})}, Point3(40, 0, 0));
    path = SplineNode(L"P", {Poly({{0, 0, 0}, {100, 0, 0}, {100, 100, 0}})});
    Append(t, a);
    Append(t, b);
    t->pblock2->SetValue(pb_path, 0, path);
    t->pblock2->SetValue(pb_Density, 0, 400.0f);  // a spacing of 25
  }
};

TEST_F(Scene2, EvaluationBuildsTheFlowAndTheDisplayShapes) {
  const BezierShape& out = Evaluate(node);
  // Path 200 long, two shapes: keys of A (1), 7 morphs of 2 pairs, keys of B (2).
  EXPECT_EQ(out.SplineCount(), 1 + 7 * 2 + 2);
  EXPECT_EQ(t->shapeOrders.Count(), out.SplineCount());
  EXPECT_EQ(t->pathBounds.SplineCount(), 1);  // the path, beside the output
  EXPECT_EQ(t->evalInstant, Interval(0, 0));
  EXPECT_EQ(t->ObjectValidity(960), Interval(0, 0));
  // The last source is selected after the appends: its keys are red, the first's green.
  EXPECT_EQ(t->pblock2->GetInt(pb_SelectedNodeIndex), 1);
  EXPECT_EQ(t->selectedCopies.SplineCount(), 2);
  EXPECT_EQ(t->keyCopies.SplineCount(), 1);
  EXPECT_EQ(t->pathShape, nullptr);  // a path node is in use
  EXPECT_FALSE(t->reader->evaluating);
}

TEST_F(Scene2, AnEvaluationWithoutChangesIsSkipped) {
  // The first build settles the list order and the selection in the block, which asks for
  // one more build; from then on nothing changes.
  Evaluate(node);
  const BezierShape& first = Evaluate(node);
  const Spline3D firstSpline = *first.GetSpline(3);
  const Spline3D* kept = first.GetSpline(3);
  Evaluate(node, 480);
  EXPECT_EQ(t->shape.GetSpline(3), kept);  // not rebuilt
  EXPECT_EQ(*t->shape.GetSpline(3), firstSpline);
  EXPECT_EQ(t->ObjectValidity(0), Interval(480, 480));
  // An edit of a parameter rebuilds.
  t->pblock2->SetValue(pb_Density, 0, 200.0f);
  EXPECT_EQ(Evaluate(node).SplineCount(), 1 + 3 * 2 + 2);
}

TEST_F(Scene2, AnEditedSourceRebuildsThroughItsWatcher) {
  const int before = Evaluate(node).GetSpline(0)->KnotCount();
  auto* shape = static_cast<SplineShape*>(a->GetObjectRef());
  shape->shape.GetSpline(0)->AddKnot(SplineKnot(KTYPE_CORNER, LTYPE_CURVE, {-5, 0, 0}, {-5, 0, 0}, {-5, 0, 0}));
  shape->NotifyGeometryChanged();
  EXPECT_EQ(Evaluate(node).GetSpline(0)->KnotCount(), before + 1);
}

// Node parameters set by a script rebuild at once: the path, and a source replaced in place.
TEST_F(Scene2, SettingNodeParametersRebuilds) {
  const int before = Evaluate(node).SplineCount();
  INode* shorter = SplineNode(L"Q", {Poly({{0, 0, 0}, {100, 0, 0}})});
  t->pblock2->SetValue(pb_path, 0, shorter);
  EXPECT_LT(Evaluate(node).SplineCount(), before);  // 100 long instead of 200

  INode* triangle = SplineNode(L"C", {Poly({{0, 0, 0}, {6, 0, 0}, {3, 5, 0}}, true)});
  t->pblock2->SetValue(pb_NodeList, 0, triangle, 0);
  EXPECT_EQ(Evaluate(node).GetSpline(0)->KnotCount(), 3);  // the first key copy is the triangle
}

TEST_F(Scene2, ShapeOrdersAreSortedBySectionThenOrder) {
  Evaluate(node);
  for (int i = 1; i < t->shapeOrders.Count(); ++i) {
    const ZR_Shape_Orders &p = t->shapeOrders[i - 1], &q = t->shapeOrders[i];
    EXPECT_TRUE(p.sectionIndex < q.sectionIndex || (p.sectionIndex == q.sectionIndex && p.order <= q.order)) << i;
  }
  EXPECT_LT(t->shapeOrders[0].order, 0);  // the keys first
  std::vector<bool> seen(static_cast<size_t>(t->shape.SplineCount()), false);
  for (const ZR_Shape_Orders& e : t->shapeOrders) seen[static_cast<size_t>(e.copyIndex)] = true;
  for (bool s : seen) EXPECT_TRUE(s);
  EXPECT_TRUE(t->shapeOrders[0].axisTurn.Equals(RotateYMatrix(1.5707964f), 1e-6f));
}

TEST_F(Scene2, FlowOffKeepsOnlyThePath) {
  t->pblock2->SetValue(pb_Flow_Off, 0, 1);
  const BezierShape& out = Evaluate(node);
  EXPECT_EQ(out.SplineCount(), 0);
  EXPECT_EQ(t->shapeOrders.Count(), 0);
  EXPECT_EQ(t->pathBounds.SplineCount(), 1);
}

TEST_F(Scene2, WithoutAPathNodeTheGeneratedPathIsKept) {
  t->pblock2->SetValue(pb_path, 0, static_cast<INode*>(nullptr));
  Evaluate(node);
  ASSERT_NE(t->pathShape, nullptr);
  ASSERT_EQ(t->pathShape->shape.SplineCount(), 1);
  EXPECT_NEAR(t->pathShape->shape.GetSpline(0)->SplineLength(), 40.0f, 1e-3f);  // A to B
  t->pblock2->SetValue(pb_Curvature, 0, 2.0f);
  Evaluate(node);
  EXPECT_EQ(t->pathShape->shape.SplineCount(), 1);
}

TEST_F(Scene2, AdaptiveInterpolationGivesStepsMinusOne) {
  t->ipblock->SetValue(SPL_ADAPTIVE, 0, 1);
  t->rebuildPending = true;
  const BezierShape& out = Evaluate(node);
  EXPECT_EQ(out.interp.steps, -1);
  EXPECT_EQ(t->keyCopies.interp.steps, -1);
  EXPECT_EQ(t->selectedCopies.interp.steps, -1);
}

TEST_F(Scene2, ANewObjectWithoutSourcesStaysEmpty) {
  INode* other = nullptr;
  Tressor* empty = NewTressor(L"E", &other);
  EXPECT_EQ(Evaluate(other).SplineCount(), 0);
  EXPECT_FALSE(empty->ValidForDisplay(0));
}

TEST_F(Scene2, ACloneEvaluatesToTheSameShapeAtOnce) {
  t->iconSize = 3.5f;
  const BezierShape& out = Evaluate(node);
  RemapDir remap;
  auto* copy = static_cast<Tressor*>(remap.CloneRef(t));
  ASSERT_NE(copy, nullptr);
  INode* copyNode = scene().CreateNode(WStr(L"T2"), copy);
  EXPECT_TRUE(copy->readyForDisplay);
  EXPECT_EQ(copy->iconSize, 3.5f);
  EXPECT_NE(copy->pblock2, t->pblock2);
  EXPECT_EQ(copy->pblock2->GetINode(pb_path), path);
  const BezierShape& cloned = Evaluate(copyNode);
  ASSERT_EQ(cloned.SplineCount(), out.SplineCount());
  for (int i = 0; i < out.SplineCount(); ++i) EXPECT_EQ(*cloned.GetSpline(i), *out.GetSpline(i)) << i;
}

TEST_F(Scene2, DeletingASourceNodeLeavesNothingDangling) {
  Evaluate(node);
  scene().DeleteNode(a);
  EXPECT_EQ(t->pblock2->GetINode(pb_NodeList, 0, 0), nullptr);
  const BezierShape& out = Evaluate(node);  // the sanitizer build proves no stale read
  EXPECT_EQ(out.SplineCount(), 0);  // one shape left: no section
  scene().DeleteNode(path);
  Evaluate(node);
}

}  // namespace
