// The per-node setting writer: locked sizes, the shape-axis propagation and bad input.

#include <gtest/gtest.h>

#include "rollout_fixture.h"
#include "ui/node_setting_writer.h"

using uitest::RolloutFixture;

namespace {

// The base constructor has already opened the rollouts, which picking needs. A, B and C get tab
// indices 0, 1 and 2, and list positions match these until a test moves an entry. Size takes a tab
// index, not a position.
struct NodeSettingTest : RolloutFixture {
  NodeSettingTest() { AddByPicking({a, b, c}); }
  Point3 Size(int k) const {
    return {t->pblock2->GetFloat(pb_SizeX, 0, k), t->pblock2->GetFloat(pb_SizeY, 0, k),
            t->pblock2->GetFloat(pb_SizeZ, 0, k)};
  }
};

// With the lock on, a typed size is divided by the locked size of its axis and the other two are
// scaled by that factor. Typing X = 50 over a locked 100 gives 0.5, so 50 and 200 become 25 and
// 100. A locked zero gives no factor, so Y and Z take their locked 50 and 200.
TEST_F(NodeSettingTest, LockedSizesFollowTheTypedOne) {
  struct Case {
    Point3 locked;
    int control;
    float value;
    Point3 expected;
  };
  const Case cases[] = {
      {{100, 50, 200}, 1070, 50, {50, 25, 100}},
      {{100, 50, 200}, 1076, 400, {200, 100, 400}},
      {{0, 50, 200}, 1070, 30, {30, 50, 200}},  // no ratio from a zero: the locked values
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    ZR_param_values_tab& e = t->reader->nodes[1];
    // The sizes go into the element only, not the block, so the expected results depend on the
    // lock taking what the element holds.
    e.size = c.locked;
    ApplyNodeSetting(*t, 1131, 1.0f, 1);
    // The writer is given a list position, but the block is indexed by tab index; orders maps one
    // to the other.
    EXPECT_EQ(t->pblock2->GetInt(pb_LockScale, 0, t->reader->orders[1].tabIndex), 1);
    const size_t steps = theHold.UndoNames().size();
    ApplyNodeSetting(*t, c.control, c.value, 1);
    EXPECT_EQ(Size(t->reader->orders[1].tabIndex), c.expected);
    EXPECT_EQ(t->reader->nodes[1].size, c.expected);
    // Three axes are written, yet the user gets a single undo step.
    EXPECT_EQ(theHold.UndoNames().size(), steps + 1);
    // Unlocked again so that the next case switches the lock on anew, with its own sizes.
    ApplyNodeSetting(*t, 1131, 0.0f, 1);
  }
  // Unlocked, only the typed axis changes.
  ApplyNodeSetting(*t, 1073, 10.0f, 1);
  // X still has the 30 that the last case left.
  EXPECT_EQ(Size(1).y, 10.0f);
  EXPECT_EQ(Size(1).x, 30.0f);
}

// The combo change and its spreading to the other nodes are two undo steps. The axes go from 2, 2,
// 2 to 2, 0, 2 and then to 0, 0, 0, and undo passes through the same states backwards.
TEST_F(NodeSettingTest, SameShapeAxisGivesEveryNodeTheChosenAxis) {
  ASSERT_EQ(UserSetCheck(shapes(), 1096, true), UserResult::Done);
  ASSERT_EQ(UserClickListItem(shapes(), 1001, 1), UserResult::Done);
  ASSERT_EQ(UserSelectCombo(shapes(), 1090, 0), UserResult::Done);
  EXPECT_EQ(Ints(pb_shape_axis), (std::vector<int>{0, 0, 0}));
  for (int k = 0; k < 3; ++k) EXPECT_EQ(t->reader->nodes[k].shapeAxis, 0);
  const std::vector<WStr> names = theHold.UndoNames();
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names.back(), WStr(t->RolloutString(1163)));
  // Undo takes the propagation back, then the change itself.
  ASSERT_TRUE(theHold.Undo());
  EXPECT_EQ(Ints(pb_shape_axis), (std::vector<int>{2, 0, 2}));
  ASSERT_TRUE(theHold.Undo());
  EXPECT_EQ(Ints(pb_shape_axis), (std::vector<int>{2, 2, 2}));

  // Switching SameShapeAxis on later propagates the selected node's axis too.
  ASSERT_EQ(UserSetCheck(shapes(), 1096, false), UserResult::Done);
  // With the option off, only the selected entry B, at tab index 1, takes the new axis.
  ASSERT_EQ(UserSelectCombo(shapes(), 1090, 1), UserResult::Done);
  EXPECT_EQ(Ints(pb_shape_axis), (std::vector<int>{2, 1, 2}));
  ASSERT_EQ(UserSetCheck(shapes(), 1096, true), UserResult::Done);
  EXPECT_EQ(Ints(pb_shape_axis), (std::vector<int>{1, 1, 1}));
}

// Refused input must leave both the block and the undo history as they were; an empty step would
// already fail the count.
TEST_F(NodeSettingTest, BadInputChangesNothing) {
  const size_t steps = theHold.UndoNames().size();
  GetCOREInterface()->SetTime(160);
  ApplyNodeSetting(*t, 1100, 1.0f, 0);  // not a per-node control
  // The reader must be at the scene's new time even though the control was refused.
  EXPECT_EQ(t->reader->time, 160);
  // Control 1091 is valid here, so the position alone is at fault: three entries allow 0 to 2, and
  // 3 is the first past the end.
  ApplyNodeSetting(*t, 1091, 1.0f, 3);  // no such position
  ApplyNodeSetting(*t, 1091, 1.0f, -1);
  ApplyNodeSetting(*t, 5000, 1.0f, 0);
  EXPECT_EQ(theHold.UndoNames().size(), steps);
  EXPECT_EQ(Ints(pb_Reverse), (std::vector<int>{0, 0, 0}));
}

// Every per-node control writes its own parameter, at the node's tab index only, and its own
// field of the node's element, as one undo step that undo takes back.
TEST_F(NodeSettingTest, EveryControlWritesItsOwnSetting) {
  // Moving C to the top makes its position 0 differ from its tab index 2. A writer that confused
  // the two would change A's values and be caught.
  ASSERT_EQ(UserClickListItem(shapes(), 1001, 2), UserResult::Done);
  UserClick(shapes(), 1007);
  UserClick(shapes(), 1007);  // C A B: C, tab index 2, at position 0
  const int k = t->reader->orders[0].tabIndex;
  ASSERT_EQ(k, 2);
  ApplyNodeSetting(*t, 1131, 0.0f, 0);  // unlocked: a size changes alone
  using Field = float (*)(const ZR_param_values_tab&);
  // The field is read as a float so that integer and float settings share one table. The values
  // used are exactly representable, so plain equality holds.
  struct Case {
    int control;
    int param;
    float value;
    bool isFloat;
    Field field;
  };
  const Case cases[] = {
      {1070, pb_SizeX, 55.0f, true, [](const ZR_param_values_tab& e) { return e.size.x; }},
      {1073, pb_SizeY, 56.0f, true, [](const ZR_param_values_tab& e) { return e.size.y; }},
      {1076, pb_SizeZ, 57.0f, true, [](const ZR_param_values_tab& e) { return e.size.z; }},
      {1019, pb_OffsetX, 1.5f, true, [](const ZR_param_values_tab& e) { return e.offset.x; }},
      {1022, pb_OffsetY, 2.5f, true, [](const ZR_param_values_tab& e) { return e.offset.y; }},
      {1025, pb_OffsetZ, 3.5f, true, [](const ZR_param_values_tab& e) { return e.offset.z; }},
      {1029, pb_RotationX, 10.0f, true, [](const ZR_param_values_tab& e) { return e.rotation.x; }},
      {1032, pb_RotationY, 20.0f, true, [](const ZR_param_values_tab& e) { return e.rotation.y; }},
      {1035, pb_RotationZ, 30.0f, true, [](const ZR_param_values_tab& e) { return e.rotation.z; }},
      {1145, pb_PivotVertex, 3.0f, true, [](const ZR_param_values_tab& e) { return e.pivotVertex; }},
      {1080, pb_PivotPosition, 7.0f, false, [](const ZR_param_values_tab& e) { return float(e.pivotPosition); }},
      {1152, pb_PivotType, 2.0f, false, [](const ZR_param_values_tab& e) { return float(e.pivotType); }},
      {1090, pb_shape_axis, 0.0f, false, [](const ZR_param_values_tab& e) { return float(e.shapeAxis); }},
      {1091, pb_Reverse, 1.0f, false, [](const ZR_param_values_tab& e) { return float(e.reverse); }},
      {1148, pb_NodeDisabled, 1.0f, false, [](const ZR_param_values_tab& e) { return float(e.disabled); }},
      {1092, pb_Reserved_124, 1.0f, false, [](const ZR_param_values_tab& e) { return float(e.reserved124); }},
      {1131, pb_LockScale, 1.0f, false, [](const ZR_param_values_tab& e) { return float(e.lockScale); }},
  };
  const auto read = [&](const Case& c, int tab) {
    return c.isFloat ? t->pblock2->GetFloat(c.param, 0, tab) : static_cast<float>(t->pblock2->GetInt(c.param, 0, tab));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    const float before[3] = {read(c, 0), read(c, 1), read(c, 2)};
    // A value equal to the current one would let a write that does nothing pass.
    ASSERT_NE(before[k], c.value);
    const size_t steps = theHold.UndoNames().size();
    ApplyNodeSetting(*t, c.control, c.value, 0);
    // Only C's slot may change; the other two must keep what was read before the write.
    for (int tab = 0; tab < 3; ++tab) EXPECT_EQ(read(c, tab), tab == k ? c.value : before[tab]) << tab;
    EXPECT_EQ(c.field(t->reader->nodes[0]), c.value);
    ASSERT_EQ(theHold.UndoNames().size(), steps + 1);
    EXPECT_EQ(theHold.UndoNames().back(), WStr(t->RolloutString(1163)));
    // Besides checking undo, this gives each case the same starting state, so a size or the lock
    // set by one cannot affect the next.
    ASSERT_TRUE(theHold.Undo());
    EXPECT_EQ(read(c, k), before[k]);
  }
}

TEST_F(NodeSettingTest, ReverseIsWrittenAtTheNodesTabIndex) {
  ASSERT_EQ(UserClickListItem(shapes(), 1001, 2), UserResult::Done);
  UserClick(shapes(), 1007);
  UserClick(shapes(), 1007);  // C A B, C selected at position 0
  ASSERT_EQ(UserSetCheck(shapes(), 1091, true), UserResult::Done);
  // C is first in the list but keeps tab index 2, so its flag lands in the last slot of the table
  // and in the first element of the reader.
  EXPECT_EQ(Ints(pb_Reverse), (std::vector<int>{0, 0, 1}));
  EXPECT_EQ(t->reader->nodes[0].reverse, 1);
  ASSERT_TRUE(theHold.Undo());
  EXPECT_EQ(Ints(pb_Reverse), (std::vector<int>{0, 0, 0}));
}

}  // namespace
