// The refresh: every parameter read at a time, the density conversion, change detection.

#include <cmath>
#include <functional>
#include <limits>

#include "params/notify_mgr.h"
#include "params_fixture.h"

using namespace paramstest;

namespace {

using Refresh = ParamsFixture;

// Each global parameter is written to the block, then a single refresh has to carry them all into
// the snapshot. Values differ where the type leaves room, so many mix-ups between two fields would
// show; the on/off switches can't tell each other apart this way.
TEST_F(Refresh, ReadsEveryGlobalParameterAtTheTime) {
  block->SetValue(pb_Orientation_Type, 0, 1);
  block->SetValue(pb_IconSize, 0, 7.5f);
  block->SetValue(pb_Filling, 0, 3);
  block->SetValue(pb_Modulation_Type, 0, 2);
  block->SetValue(pb_Reserved_103, 0, 1);
  block->SetValue(pb_Count, 0, 12);
  // The one parameter here with keys, so it shows that the refresh reads at the time it is given:
  // at 2400 of 4800 ticks the value is 1 + (3 - 1) * 0.5 = 2, whereas a read at time 0 would give
  // 1.
  block->SetKey(pb_Curvature, 0, 1.0f);
  block->SetKey(pb_Curvature, 4800, 3.0f);
  block->SetValue(pb_Amplitude, 0, 40.0f);
  block->SetValue(pb_Modulation_Frequency, 0, 2.0f);
  block->SetValue(pb_Modulation_X, 0, 10.0f);
  block->SetValue(pb_Modulation_Y, 0, 20.0f);
  block->SetValue(pb_Modulation_Z, 0, 30.0f);
  block->SetValue(pb_Modulation_Amplitude, 0, -5.0f);
  block->SetValue(pb_path_axis, 0, 1);
  block->SetValue(pb_Limit_Start, 0, 10.0f);
  block->SetValue(pb_Limit_End, 0, 90.0f);
  block->SetValue(pb_Modulation_On, 0, 1);
  block->SetValue(pb_Transform_Sources, 0, 0);
  block->SetValue(pb_Exact_Spacing, 0, 0);
  block->SetValue(pb_No_Gaps, 0, 1);
  block->SetValue(pb_Flow_Off, 0, 1);
  block->SetValue(pb_Reserved_94, 0, 4.0f);
  block->SetValue(pb_Phase, 0, 0.25f);
  block->SetValue(pb_LinkToSpline, 0, 1);
  block->SetValue(pb_Reserved_101, 0, 1);
  block->SetValue(pb_Reserved_102, 0, 1);
  block->SetValue(pb_SameShapeAxis, 0, 1);
  block->SetValue(pb_SamePivot, 0, 1);

  snap->Refresh(2400);
  const ZR_flow_values& v = snap->current;
  EXPECT_EQ(v.time, 2400);
  EXPECT_EQ(snap->time, 2400);
  // The validity covers just the refreshed instant, so the snapshot doesn't claim to hold at any
  // other time.
  EXPECT_EQ(snap->validity, Interval(2400, 2400));
  EXPECT_EQ(v.orientationType, 1);
  EXPECT_EQ(v.iconSize, 7.5f);
  EXPECT_EQ(v.filling, 3);
  EXPECT_EQ(v.modulationType, 2);
  EXPECT_EQ(v.reserved103, 1);
  EXPECT_EQ(v.count, 12);
  EXPECT_FLOAT_EQ(v.curvature, 2.0f);  // half-way between the keys
  EXPECT_EQ(v.amplitude, 40.0f);
  EXPECT_EQ(v.modulationFrequency, 2.0f);
  // Three separate float parameters come back as one point; the distinct values pin the order X,
  // Y, Z.
  EXPECT_EQ(v.modulationScale, Point3(10, 20, 30));
  EXPECT_EQ(v.modulationAmplitude, -5.0f);
  EXPECT_EQ(v.pathAxis, 1);
  EXPECT_EQ(v.limitStart, 10.0f);
  EXPECT_EQ(v.limitEnd, 90.0f);
  EXPECT_EQ(v.modulationOn, 1);
  EXPECT_EQ(v.transformSources, 0);
  EXPECT_EQ(v.exactSpacing, 0);
  EXPECT_EQ(v.noGaps, 1);
  EXPECT_EQ(v.flowOff, 1);
  EXPECT_EQ(v.reserved94, 4.0f);
  EXPECT_EQ(v.phase, 0.25f);
  EXPECT_EQ(v.linkToSpline, 1);
  EXPECT_EQ(v.reserved101, 1);
  EXPECT_EQ(v.reserved102, 1);
  EXPECT_EQ(v.sameShapeAxis, 1);
  EXPECT_EQ(v.samePivot, 1);
  // No path node was set on the block, so the path record must stay empty.
  EXPECT_EQ(v.path.node, nullptr);
}

// One row of the conversion: a positive density gives 10000 / (density * unitScale), so 100 at
// scale 2 gives 50. Zero and negative densities come through unchanged, which also keeps zero out
// of the division.
struct DensityCase {
  float density;
  double unitScale;
  float spacing;
};

TEST_F(Refresh, DensityBecomesASpacing) {
  const DensityCase cases[] = {{0.0f, 1.0, 0.0f}, {100.0f, 1.0, 100.0f}, {1.0f, 1.0, 10000.0f},
                               {100.0f, 2.0, 50.0f}, {-4.0f, 1.0, -4.0f}};
  for (const DensityCase& c : cases) {
    // The scale belongs to the core interface, not to the block, so it carries over from one row
    // to the next. Every row therefore names its own, and the last one leaves it at 1.
    GetCOREInterface()->SetSystemUnitScale(c.unitScale);
    block->SetValue(pb_Density, 0, c.density);
    snap->Refresh(0);
    EXPECT_FLOAT_EQ(snap->current.spacing, c.spacing) << c.density << " at scale " << c.unitScale;
  }
}

// An edit made to the block between two refreshes, and whether the second refresh must report it.
struct ChangeCase {
  const char* name;
  std::function<void(IParamBlock2&)> edit;
  bool changed;
};

// The rows with false matter as much as the others: they pin edits that the comparison ignores,
// either because of the parameter or because the difference is tiny. The block is not reset
// between rows, so edits pile up and a new row must differ from what earlier ones left behind.
TEST_F(Refresh, ChangeDetection) {
  block->SetCount(pb_NodeList, 1);  // one per-node element to compare
  const ChangeCase cases[] = {
      {"nothing", [](IParamBlock2&) {}, false},
      {"Curvature", [](IParamBlock2& b) { b.SetValue(pb_Curvature, 0, 5.0f); }, true},
      {"Count", [](IParamBlock2& b) { b.SetValue(pb_Count, 0, 4); }, true},
      {"Orientation_Type", [](IParamBlock2& b) { b.SetValue(pb_Orientation_Type, 0, 0); }, true},
      {"Density", [](IParamBlock2& b) { b.SetValue(pb_Density, 0, 3.0f); }, true},
      {"Modulation_On alone", [](IParamBlock2& b) { b.SetValue(pb_Modulation_On, 0, 1); }, false},
      {"path_axis alone", [](IParamBlock2& b) { b.SetValue(pb_path_axis, 0, 0); }, false},
      {"a Distribution switch", [](IParamBlock2& b) { b.SetValue(pb_No_Gaps, 0, 1); }, false},
      {"Filling", [](IParamBlock2& b) { b.SetValue(pb_Filling, 0, 9); }, false},
      {"Modulation_X by 1e-7", [](IParamBlock2& b) { b.SetValue(pb_Modulation_X, 0, b.GetFloat(pb_Modulation_X) - 1e-7f); }, false},
      {"Modulation_X by 1e-5", [](IParamBlock2& b) { b.SetValue(pb_Modulation_X, 0, b.GetFloat(pb_Modulation_X) - 1e-5f); }, true},
      {"a node's size", [](IParamBlock2& b) { b.SetValue(pb_SizeY, 0, 50.0f, 0); }, true},
      {"a node's rotation by 1e-7", [](IParamBlock2& b) { b.SetValue(pb_RotationZ, 0, 1e-7f, 0); }, false},
      {"a node's pivot vertex", [](IParamBlock2& b) { b.SetValue(pb_PivotVertex, 0, 1.5f, 0); }, true},
      {"a node's axis", [](IParamBlock2& b) { b.SetValue(pb_shape_axis, 0, 0, 0); }, false},
      {"a second node", [](IParamBlock2& b) { b.SetCount(pb_NodeList, 2); }, true},
  };
  for (const ChangeCase& c : cases) {
    // The first refresh absorbs the previous row's edit and may report it; the second sees no
    // edit, so the flag must drop. Without this pair a leftover change could pass for the row's
    // own.
    snap->Refresh(0);
    snap->Refresh(0);
    ASSERT_FALSE(snap->changed) << "settled before " << c.name;
    c.edit(*block);
    snap->Refresh(0);
    EXPECT_EQ(snap->changed, c.changed) << c.name;
  }
}

// NaN is unequal even to itself, so each refresh reports a change though nothing was edited. A
// test of the form |a - b| > tolerance would be false for NaN and would miss it.
TEST_F(Refresh, ANaNAmplitudeIsAlwaysAChange) {
  block->SetValue(pb_Amplitude, 0, std::numeric_limits<float>::quiet_NaN());
  for (int i = 0; i < 3; ++i) {
    snap->Refresh(0);
    EXPECT_TRUE(snap->changed);
    EXPECT_TRUE(std::isnan(snap->current.amplitude));
  }
}

TEST_F(Refresh, OutsideShapeBuildingNoShapeIsMadeOrReplaced) {
  INode* a = SplineNode("A", {OpenPoly({{0, 0, 0}, {10, 0, 0}})});
  AppendSource(a);
  block->SetValue(pb_path, 0, SplineNode("P", {OpenPoly({{0, 0, 0}, {0, 50, 0}})}));
  // Source and path nodes are already set, yet a plain refresh must leave the shape and watcher
  // pointers null.
  snap->Refresh(0);
  EXPECT_EQ(snap->nodes[0].source.shape, nullptr);
  EXPECT_EQ(snap->nodes[0].source.watcher, nullptr);
  EXPECT_EQ(snap->current.path.shape, nullptr);

  EvaluatingRefresh();
  Object* shape = snap->nodes[0].source.shape;
  ZR_NotifyMgr* watcher = snap->nodes[0].source.watcher;
  Object* path = snap->current.path.shape;
  ASSERT_NE(shape, nullptr);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(snap->current.path.valid, 1);
  // Plain refreshes after an evaluation must keep the very same objects, hence the comparison of
  // pointers rather than of contents.
  for (int i = 0; i < 3; ++i) snap->Refresh(0);
  EXPECT_EQ(snap->nodes[0].source.shape, shape);
  EXPECT_EQ(snap->nodes[0].source.watcher, watcher);
  EXPECT_EQ(snap->current.path.shape, path);
}

TEST_F(Refresh, ADeletedPathNodeLeavesNoDanglingPointer) {
  INode* p = SplineNode("P", {OpenPoly({{0, 0, 0}, {0, 50, 0}})});
  block->SetValue(pb_path, 0, p);
  Listener listener;
  // The listener refers to the block, so it hears of the change when the block loses its node.
  listener.ReplaceReference(0, block.get());
  EvaluatingRefresh();
  ASSERT_NE(snap->current.path.watcher, nullptr);
  // Counted after the evaluation, so that only what the deletion sends can raise it.
  const int before = listener.changes;
  scene().DeleteNode(p);
  EXPECT_EQ(block->GetINode(pb_path), nullptr);
  EXPECT_GT(listener.changes, before);
  // Checked before the next evaluation, while the record still holds the old watcher: it outlives
  // the node and must have cleared its own pointer.
  EXPECT_EQ(snap->current.path.watcher->node, nullptr);
  EvaluatingRefresh();  // the snapshot lets go of the old path (sanitizer build)
  EXPECT_EQ(snap->current.path.shape, nullptr);
  EXPECT_EQ(snap->current.path.valid, 0);
}

}  // namespace
