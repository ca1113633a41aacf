// The per-node table: block tables kept as long as NodeList, the list order, shared
// settings, the alignment grid and the post-evaluation transform.

#include <cmath>

#include "params_fixture.h"

using namespace paramstest;

namespace {

using NodeTable = ParamsFixture;

// Nodes are appended to the block's list, and SyncNodes brings the per-node tables, the list order
// and the cached entries in snap into line with it. The tests change block values between syncs
// and compare both sides. A value written to the block has to be followed by a sync or refresh
// before snap->nodes is read, and shapes are read after EvaluatingRefresh. Block tables are
// indexed by row, snap->nodes by list position.
const int kPerNode[] = {113, 114, 115, 116, 117, 118, 119, 120, 121, 122,
                        124, 125, 126, 127, 128, 129, 130, 131, 132};

// A 20 x 10 rectangle centred on (50, 0, 0).
Spline3D Rect() { return OpenPoly({{40, -5, 0}, {60, -5, 0}, {60, 5, 0}, {40, 5, 0}}, true); }

TEST_F(NodeTable, TablesFollowNodeListAndNewEntriesTakeDefaults) {
  for (int i = 0; i < 3; ++i) AppendSource(SplineNode("N", {Rect()}));
  snap->SyncNodes(0);
  for (int id : kPerNode) {
    EXPECT_EQ(block->Count(id), 3) << id;
  }
  EXPECT_EQ(snap->nodes.Count(), 3);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(block->GetInt(pb_PivotType, 0, k), 1);
    EXPECT_EQ(block->GetInt(pb_PivotPosition, 0, k), 4);
    EXPECT_EQ(block->GetFloat(pb_PivotVertex, 0, k), 1.0f);
    EXPECT_EQ(block->GetInt(pb_NodeOrder, 0, k), k);  // a new entry takes its own index
    EXPECT_EQ(block->GetInt(pb_shape_axis, 0, k), 2);
    EXPECT_EQ(snap->nodes[k].size, Point3(100, 100, 100));
  }
  EXPECT_EQ(snap->current.selectedNode, 2);  // an out-of-range selection moves to the last
  EXPECT_EQ(block->GetInt(pb_SelectedNodeIndex), 2);
}

TEST_F(NodeTable, SamePivotCopiesTheFirstNodesPivotIntoTheNewOne) {
  for (bool same : {true, false}) {
    // Emptying the list and syncing drops the old rows, so the second pass starts from defaults
    // and not from the pivots set in the first.
    block->ZeroCount(pb_NodeList);
    snap->SyncNodes(0);
    AppendSource(SplineNode("A", {Rect()}));
    AppendSource(SplineNode("B", {Rect()}));
    snap->SyncNodes(0);
    // Row 0 gets a type, position and vertex that all differ from the defaults 1, 4 and 1.0, so a
    // copy cannot be mistaken for a fresh entry.
    block->SetValue(pb_PivotType, 0, 2, 0);
    block->SetValue(pb_PivotPosition, 0, 7, 0);
    block->SetValue(pb_PivotVertex, 0, 3.5f, 0);
    block->SetValue(pb_SamePivot, 0, same ? 1 : 0);
    // Brings the flag in before C is appended, so the next sync adds only the one new row.
    snap->Refresh(0);
    AppendSource(SplineNode("C", {Rect()}));
    snap->SyncNodes(0);
    EXPECT_EQ(block->GetInt(pb_PivotType, 0, 2), same ? 2 : 1);
    EXPECT_EQ(block->GetInt(pb_PivotPosition, 0, 2), same ? 7 : 4);
    EXPECT_EQ(block->GetFloat(pb_PivotVertex, 0, 2), same ? 3.5f : 1.0f);
    EXPECT_EQ(block->GetInt(pb_PivotType, 0, 1), 1);  // existing entries are left alone
  }
}

TEST_F(NodeTable, ListOrderFromNodeOrderIsRenumberedWithoutAnUndoStep) {
  INode* n[3] = {SplineNode("A", {Rect()}), SplineNode("B", {Rect()}), SplineNode("C", {Rect()})};
  for (INode* x : n) AppendSource(x);
  snap->SyncNodes(0);
  // Sorting 5, 2, 9 puts B first, then A, then C. Renumbering turns the values into 1, 0, 2.
  block->SetValue(pb_NodeOrder, 0, 5, 0);
  block->SetValue(pb_NodeOrder, 0, 2, 1);
  block->SetValue(pb_NodeOrder, 0, 9, 2);
  // The sync runs inside an open hold, where any recorded change would leave a named step. The
  // empty list afterwards shows that the renumbering was not recorded.
  theHold.Begin();
  snap->SyncNodes(0);
  theHold.Accept(WStr(L"sync"));
  EXPECT_TRUE(theHold.UndoNames().empty());
  ASSERT_EQ(snap->orders.Count(), 3);
  // orders maps a list position to a table row, while pb_NodeOrder maps a row to its position.
  // Both read 1, 0, 2 here because swapping two entries is its own inverse.
  EXPECT_EQ(snap->orders[0].tabIndex, 1);
  EXPECT_EQ(snap->orders[1].tabIndex, 0);
  EXPECT_EQ(snap->orders[2].tabIndex, 2);
  EXPECT_EQ(block->GetInt(pb_NodeOrder, 0, 0), 1);
  EXPECT_EQ(block->GetInt(pb_NodeOrder, 0, 1), 0);
  EXPECT_EQ(block->GetInt(pb_NodeOrder, 0, 2), 2);
  // Element k describes the node at list position k.
  EvaluatingRefresh();
  EXPECT_EQ(snap->nodes[0].source.node, n[1]);
  EXPECT_EQ(snap->nodes[1].source.node, n[0]);
}

TEST_F(NodeTable, RemovingEveryNodeLeavesNoSelection) {
  AppendSource(SplineNode("A", {Rect()}));
  snap->SyncNodes(0);
  EXPECT_EQ(block->GetInt(pb_SelectedNodeIndex), 0);
  // With the selection already at -1, this checks that syncing an empty list leaves it there and
  // does not clamp it to a row.
  block->SetValue(pb_SelectedNodeIndex, 0, -1);
  block->ZeroCount(pb_NodeList);
  snap->SyncNodes(0);
  EXPECT_EQ(snap->current.selectedNode, -1);
  EXPECT_EQ(block->GetInt(pb_SelectedNodeIndex), -1);
  EXPECT_EQ(snap->nodes.Count(), 0);
}

TEST_F(NodeTable, NothingIsSynchronisedDuringReplay) {
  struct Replay : RestoreObj {
    TR_ParamReader* snap;
    IParamBlock2* block;
    // Starts at -1 so that the expected 0 also proves that Restore ran.
    int seenCount = -1;
    void Restore(int) override {
      // Outside a replay, four list entries would make the next sync grow the other tables to four
      // rows.
      block->SetCount(pb_NodeList, 4);  // a table change seen while undoing
      snap->SyncNodes(0);
      seenCount = block->Count(pb_SizeX);
    }
    void Redo() override {}
  };
  auto* r = new Replay();
  r->snap = snap.get();
  r->block = block.get();
  theHold.Begin();
  // The hold takes the object over and keeps the undone step, which is why r can still be read
  // after Undo.
  theHold.Put(r);
  theHold.Accept(WStr(L"step"));
  theHold.Undo();
  EXPECT_EQ(r->seenCount, 0);  // the per-node tables were not resized
}

struct GridCase {
  int pivotPosition;
  Point3 offset;  // of the 20 x 10 rectangle, centred first
};

TEST_F(NodeTable, AlignmentGridOnAShapeInTheGridPlane) {
  // Positions 0 to 8 form a grid of three columns along Y and three rows along Z. Position 8 is
  // column 2, row 2: half the width of 10 gives +5, and half the height of 4 gives -2. Position 9
  // lies outside the grid and gives no offset.
  const GridCase cases[] = {{4, {0, 0, 0}}, {8, {0, 5, -2}}, {0, {0, -5, 2}}, {2, {0, 5, 2}}, {9, {0, 0, 0}}};
  ParamsFixture& f = *this;
  auto yz = OpenPoly({{0, -5, -2}, {0, 5, -2}, {0, 5, 2}, {0, -5, 2}}, true);  // 10 x 4 in YZ
  f.AppendSource(SplineNode("A", {yz}));
  snap->SyncNodes(0);
  block->SetValue(pb_PivotType, 0, 0, 0);
  block->SetValue(pb_shape_axis, 0, 0, 0);
  for (const GridCase& c : cases) {
    block->SetValue(pb_PivotPosition, 0, c.pivotPosition, 0);
    EvaluatingRefresh();
    EXPECT_EQ(snap->nodes[0].alignOffset, c.offset) << c.pivotPosition;
    Box3 b;
    SourceShape(0).GetBoundingBox(b);
    // The shape is centred and then moved, so its box centre equals the offset. Offsets from
    // earlier cases must not add up.
    EXPECT_TRUE(b.Center().Equals(c.offset, 1e-5f)) << c.pivotPosition;
  }
}

TEST_F(NodeTable, RotationAndOffsetApplyOnlyWhenSourcesCarryThem) {
  AppendSource(SplineNode("A", {Rect()}));
  snap->SyncNodes(0);
  block->SetValue(pb_PivotType, 0, 0, 0);
  block->SetValue(pb_shape_axis, 0, 0, 0);
  block->SetValue(pb_RotationX, 0, 90.0f, 0);  // shape axis 0: order YZX, so about Y by 90
  // A percentage of the largest extent: 50 of 20 gives the 10 expected below.
  block->SetValue(pb_OffsetY, 0, 50.0f, 0);
  // The switch goes on and then off, so the second pass also shows that the first turn and shift
  // did not stick to the shape.
  for (int carried : {1, 0}) {
    block->SetValue(pb_Transform_Sources, 0, carried);
    EvaluatingRefresh();
    const ZR_param_values_tab& e = snap->nodes[0];
    // The offset is computed either way: half the largest extent (20) along the second axis.
    EXPECT_TRUE(e.offsetVector.Equals(Point3(0, 10, 0), 1e-4f)) << carried;
    Box3 b;
    SourceShape(0).GetBoundingBox(b);
    if (carried) {
      EXPECT_NEAR(b.Width().x, 0.0f, 1e-4f);  // turned a quarter about Y: the X extent went to Z
      EXPECT_NEAR(b.Width().z, 20.0f, 1e-4f);
      EXPECT_NEAR(b.Center().y, 10.0f, 1e-4f);
    } else {
      EXPECT_NEAR(b.Width().x, 20.0f, 1e-4f);
      EXPECT_NEAR(b.Center().y, 0.0f, 1e-4f);
    }
  }
}

TEST_F(NodeTable, AxisOneIsAQuarterTurnAboutZ) {
  AppendSource(SplineNode("A", {Rect()}));
  snap->SyncNodes(0);
  block->SetValue(pb_shape_axis, 0, 1, 0);
  snap->SyncNodes(0);
  // A turn of 90 degrees has the half angle 45, whose sine and cosine are both 0.7071, in z and w.
  EXPECT_TRUE(snap->nodes[0].axisRotation.Equals(Quat(0, 0, 0.70710678f, 0.70710678f), 1e-6f));
  block->SetValue(pb_shape_axis, 0, 7, 0);  // outside 0..2: nothing changes
  snap->SyncNodes(0);
  EXPECT_TRUE(snap->nodes[0].axisRotation.Equals(Quat(0, 0, 0.70710678f, 0.70710678f), 1e-6f));
}

TEST_F(NodeTable, CopySettingToAllNodesSkipsAnimatedFloats) {
  for (int i = 0; i < 3; ++i) AppendSource(SplineNode("N", {Rect()}));
  snap->SyncNodes(0);
  block->SetValue(pb_PivotVertex, 0, 2.5f, 1);
  // Two keys give row 2 a controller, and overwriting that row with a constant would lose its
  // animation.
  block->SetKey(pb_PivotVertex, 0, 1.0f, 2);
  block->SetKey(pb_PivotVertex, 4800, 4.0f, 2);
  snap->CopySettingToAllNodes(pb_PivotVertex, 1);
  EXPECT_EQ(block->GetFloat(pb_PivotVertex, 0, 0), 2.5f);
  EXPECT_NE(block->GetController(pb_PivotVertex, 2), nullptr);  // keeps its animation
  // The copy updates the cached entries itself, with no sync in between.
  EXPECT_EQ(snap->nodes[0].pivotVertex, 2.5f);

  // An integer setting has no animated rows here, so all three take the value from row 1.
  block->SetValue(pb_shape_axis, 0, 1, 1);
  snap->CopySettingToAllNodes(pb_shape_axis, 1);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(block->GetInt(pb_shape_axis, 0, k), 1);
    EXPECT_EQ(snap->nodes[k].shapeAxis, 1);
  }
  snap->CopySettingToAllNodes(pb_shape_axis, 7);  // outside the table: nothing
}

}  // namespace
