// The Shapes rollout's node list driven through its buttons, list clicks and undo.

#include <gtest/gtest.h>

#include <stdexcept>

#include "host/scene/derived_object.h"
#include "host/windows/ui_services.h"
#include "rollout_fixture.h"
#include "ui/node_list.h"

using uitest::RolloutFixture;

namespace {

using NodeListTest = RolloutFixture;

TEST_F(NodeListTest, AddModeAppendsInClickOrderUntilARightClick) {
  ASSERT_EQ(UserClick(shapes(), 1003), UserResult::Done);
  EXPECT_TRUE(Checked(1003));
  for (INode* n : {a, b, c, a}) EXPECT_EQ(GetCOREInterface()->ClickNodeInViewport(n), PickClick::Picked);
  EXPECT_TRUE(Checked(1003));
  EXPECT_EQ(t->pickMode, 3);
  EXPECT_EQ(Nodes(), (std::vector<INode*>{a, b, c, a}));
  EXPECT_EQ(Items(), (std::vector<std::wstring>{L"A", L"B", L"C", L"A"}));
  EXPECT_EQ(Ints(pb_NodeOrder), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(Selected(), 3);
  EXPECT_EQ(ListSelection(), 3);
  EXPECT_TRUE(GetCOREInterface()->RightClickInViewport());
  EXPECT_FALSE(Checked(1003));
  EXPECT_EQ(t->pickMode, 0);
  EXPECT_FALSE(t->pickActive);
  // One undo step per pick; each undo takes the last one back, list included.
  ASSERT_TRUE(theHold.Undo());
  EXPECT_EQ(Nodes(), (std::vector<INode*>{a, b, c}));
  EXPECT_EQ(Items(), (std::vector<std::wstring>{L"A", L"B", L"C"}));
}

TEST_F(NodeListTest, MovingUpReordersTheListNotTheNodeList) {
  AddByPicking({a, b, c});
  const size_t steps = theHold.UndoNames().size();
  // The top entry cannot go up nor the bottom one down: no change, no step.
  ASSERT_EQ(UserClickListItem(shapes(), 1001, 2), UserResult::Done);
  EXPECT_EQ(UserClick(shapes(), 1008), UserResult::Done);
  EXPECT_EQ(theHold.UndoNames().size(), steps);
  UserClick(shapes(), 1007);
  UserClick(shapes(), 1007);
  EXPECT_EQ(Items(), (std::vector<std::wstring>{L"C", L"A", L"B"}));
  EXPECT_EQ(Nodes(), (std::vector<INode*>{a, b, c}));
  EXPECT_EQ(Ints(pb_NodeOrder), (std::vector<int>{1, 2, 0}));
  EXPECT_EQ(Selected(), 0);
  EXPECT_EQ(ListSelection(), 0);
  const size_t afterMoves = theHold.UndoNames().size();
  UserClick(shapes(), 1007);
  EXPECT_EQ(theHold.UndoNames().size(), afterMoves);

  ASSERT_TRUE(theHold.Undo());
  EXPECT_EQ(Items(), (std::vector<std::wstring>{L"A", L"C", L"B"}));
  EXPECT_EQ(Ints(pb_NodeOrder), (std::vector<int>{0, 2, 1}));
  EXPECT_EQ(Selected(), 1);
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(Items(), (std::vector<std::wstring>{L"C", L"A", L"B"}));
  EXPECT_EQ(Ints(pb_NodeOrder), (std::vector<int>{1, 2, 0}));
}

TEST_F(NodeListTest, ClickingAnItemSelectsItAsOneStep) {
  AddByPicking({a, b, c});
  const size_t steps = theHold.UndoNames().size();
  ASSERT_EQ(UserClickListItem(shapes(), 1001, 0), UserResult::Done);
  EXPECT_EQ(Selected(), 0);
  EXPECT_EQ(GetWindowToolTip(list()), L"A");
  EXPECT_EQ(theHold.UndoNames().size(), steps + 1);
  // A click on empty space deselects the item only in the view: the model keeps it.
  ASSERT_EQ(UserClickListItem(shapes(), 1001, -1), UserResult::Done);
  EXPECT_EQ(Selected(), 0);
  ASSERT_TRUE(theHold.Undo());
  EXPECT_EQ(Selected(), 2);
}

struct RemoveCase {
  const char* what;
  int nodes;      // A, B, C: the first `nodes` of them
  int select;     // list position selected before Remove
  std::vector<std::wstring> items;
  int selected;   // SelectedNodeIndex after
};

TEST_F(NodeListTest, RemovingEntries) {
  const RemoveCase cases[] = {
      {"the selected last entry", 3, 2, {L"A", L"B"}, 1},
      {"the selected middle entry", 3, 1, {L"A", L"C"}, 1},
      {"the only entry", 1, 0, {}, -1},
  };
  for (const RemoveCase& rc : cases) {
    SCOPED_TRACE(rc.what);
    t->pblock2->ZeroCount(pb_NodeList);
    for (int id = 113; id <= 132; ++id) {
      if (IsPerNodeParam(id)) t->pblock2->ZeroCount(id);
    }
    RebuildNodeList(*t);
    theHold.Reset();
    std::vector<INode*> all{a, b, c};
    AddByPicking(std::vector<INode*>(all.begin(), all.begin() + rc.nodes));
    if (rc.select != Selected()) {
      ASSERT_EQ(UserClickListItem(shapes(), 1001, rc.select), UserResult::Done);
    }
    const std::vector<std::wstring> before = Items();
    const std::vector<int> orderBefore = Ints(pb_NodeOrder);
    ASSERT_EQ(UserClick(shapes(), 1004), UserResult::Done);
    EXPECT_EQ(Items(), rc.items);
    EXPECT_EQ(Selected(), rc.selected);
    EXPECT_EQ(t->reader->nodes.Count(), rc.nodes - 1);
    for (int id = 113; id <= 132; ++id) {
      if (IsPerNodeParam(id)) {
        EXPECT_EQ(t->pblock2->Count(id), rc.nodes - 1) << id;
      }
    }
    ASSERT_TRUE(theHold.Undo());
    EXPECT_EQ(Items(), before);
    EXPECT_EQ(Ints(pb_NodeOrder), orderBefore);
    EXPECT_EQ(Selected(), rc.select);
  }
}

TEST_F(NodeListTest, RemovingAnEntryAboveTheSelectionKeepsItsNode) {
  AddByPicking({a, b, c});
  ASSERT_EQ(UserClickListItem(shapes(), 1001, 0), UserResult::Done);
  UserClick(shapes(), 1008);  // A B C -> B A C, A selected at 1
  ASSERT_EQ(Items(), (std::vector<std::wstring>{L"B", L"A", L"C"}));
  // Removing B (above A) by another route than the button: the list follows.
  t->pblock2->Delete(pb_NodeList, 1, 1);
  EXPECT_EQ(Items(), (std::vector<std::wstring>{L"A", L"C"}));
  EXPECT_EQ(Selected(), 0);
  EXPECT_EQ(t->reader->nodes[0].source.node, a);
}

TEST_F(NodeListTest, DisabledNodeIsMarkedInTheList) {
  AddByPicking({a, b});
  ASSERT_EQ(UserSetCheck(shapes(), 1148, true), UserResult::Done);
  EXPECT_EQ(Items(), (std::vector<std::wstring>{L"A", L"(disabled)B"}));
  EXPECT_EQ(Ints(pb_NodeDisabled), (std::vector<int>{0, 1}));
  // The mark survives a rebuild, and the check box shows the selected node's state.
  ASSERT_EQ(UserClickListItem(shapes(), 1001, 0), UserResult::Done);
  EXPECT_FALSE(Checked(1148));
  EXPECT_EQ(Items(), (std::vector<std::wstring>{L"A", L"(disabled)B"}));
  ASSERT_EQ(UserClickListItem(shapes(), 1001, 1), UserResult::Done);
  EXPECT_TRUE(Checked(1148));
}

TEST_F(NodeListTest, ReplaceSwapsTheSelectedEntryAndEnds) {
  AddByPicking({a, b});
  ASSERT_EQ(UserClickListItem(shapes(), 1001, 0), UserResult::Done);
  ASSERT_EQ(UserClick(shapes(), 1003), UserResult::Done);  // Add active
  ASSERT_EQ(UserClick(shapes(), 1005), UserResult::Done);  // ends Add, starts Replace
  EXPECT_FALSE(Checked(1003));
  EXPECT_TRUE(Checked(1005));
  EXPECT_EQ(GetCOREInterface()->ClickNodeInViewport(c), PickClick::Picked);
  EXPECT_EQ(Nodes(), (std::vector<INode*>{c, b}));
  EXPECT_EQ(Items(), (std::vector<std::wstring>{L"C", L"B"}));
  EXPECT_FALSE(Checked(1005));
  EXPECT_EQ(GetCOREInterface()->GetPickMode(), nullptr);
  ASSERT_TRUE(theHold.Undo());
  EXPECT_EQ(Nodes(), (std::vector<INode*>{a, b}));
  EXPECT_EQ(Items(), (std::vector<std::wstring>{L"A", L"B"}));
}

TEST_F(NodeListTest, ReplaceWithTwoItemsSelectedChangesNothing) {
  AddByPicking({a, b});
  LVITEMW all;
  all.stateMask = LVIS_SELECTED;
  all.state = LVIS_SELECTED;
  SendMessageW(list(), LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&all));
  const size_t steps = theHold.UndoNames().size();
  ASSERT_EQ(UserClick(shapes(), 1005), UserResult::Done);
  GetCOREInterface()->ClickNodeInViewport(c);
  EXPECT_EQ(Nodes(), (std::vector<INode*>{a, b}));
  EXPECT_EQ(theHold.UndoNames().size(), steps);
  EXPECT_TRUE(Checked(1005));  // the mode stays for another try
}

TEST_F(NodeListTest, UnusableNodesArePickedNeither) {
  INode* mesh = scene().CreateNode(WStr(L"Box"), new MeshObject());
  mesh->SetNodeTM(0, TransMatrix(Point3(0, -40, 0)));
  ASSERT_EQ(UserClick(shapes(), 1003), UserResult::Done);
  EXPECT_EQ(GetCOREInterface()->ClickNodeInViewport(mesh), PickClick::Missed);
  EXPECT_EQ(GetCOREInterface()->ClickNodeInViewport(own), PickClick::Missed);
  // A stack that cannot be evaluated (a transform on a mesh) is drawn as a marker, not picked.
  auto* stack = new DerivedObject(new MeshObject());
  stack->AddModifier(new XFormModifier());
  INode* broken = scene().CreateNode(WStr(L"Broken"), stack);
  broken->SetNodeTM(0, TransMatrix(Point3(0, -80, 0)));
  EXPECT_EQ(GetCOREInterface()->ClickNodeInViewport(broken), PickClick::Missed);
  EXPECT_EQ(t->pblock2->Count(pb_NodeList), 0);
  EXPECT_TRUE(Checked(1003));
}

TEST_F(NodeListTest, ObjectGoneWhilePickingLeavesNothingBehind) {
  ASSERT_EQ(UserClick(shapes(), 1003), UserResult::Done);
  GetCOREInterface()->ClickNodeInViewport(a);
  // The source node goes, then the object itself, while Add is still active.
  scene().DeleteNode(a);
  GetCOREInterface()->ClickNodeInViewport(b);
  EXPECT_EQ(Nodes().back(), b);
  t->EndEditParams(GetCOREInterface(), 0, nullptr);
  EXPECT_EQ(GetCOREInterface()->GetPickMode(), nullptr);
  ASSERT_EQ(UserClick(shapes(), 1003), UserResult::NoDialog);
  t->BeginEditParams(GetCOREInterface(), 0, nullptr);
  ASSERT_EQ(UserClick(shapes(), 1003), UserResult::Done);
  t->EndEditParams(GetCOREInterface(), 0, nullptr);
  scene().DeleteNode(own);
  EXPECT_EQ(GetCOREInterface()->GetPickMode(), nullptr);
  EXPECT_EQ(GetCOREInterface()->ClickNodeInViewport(c), PickClick::NoPickMode);
  t = nullptr;
}

}  // namespace

namespace {

TEST_F(NodeListTest, SelectButtonSwapsTheObjectForTheSelectedSource) {
  AddByPicking({a, b});
  ASSERT_EQ(UserClickListItem(shapes(), 1001, 0), UserResult::Done);
  // Only while the object alone is selected.
  GetCOREInterface()->ClearNodeSelection();
  UserClick(shapes(), 1006);
  EXPECT_EQ(GetCOREInterface()->GetSelNodeCount(), 0);
  GetCOREInterface()->SelectNode(own);
  const size_t steps = theHold.UndoNames().size();
  ASSERT_EQ(UserClick(shapes(), 1006), UserResult::Done);
  ASSERT_EQ(GetCOREInterface()->GetSelNodeCount(), 1);
  EXPECT_EQ(GetCOREInterface()->GetSelNode(0), a);
  EXPECT_EQ(theHold.UndoNames().size(), steps + 1);
  EXPECT_EQ(GetWindowToolTip(GetDlgItem(shapes(), 1006)), L"select mesh");
  ASSERT_TRUE(theHold.Undo());
  EXPECT_EQ(GetCOREInterface()->GetSelNode(0), own);
}

}  // namespace

namespace {

TEST_F(NodeListTest, DeletingTheObjectsNodeWhilePickingEndsThePick) {
  ASSERT_EQ(UserClick(shapes(), 1003), UserResult::Done);
  Tab<INode*> doomed;
  doomed.Append(own);
  GetCOREInterface()->DeleteNodes(doomed);
  EXPECT_FALSE(t->pickActive);
  EXPECT_EQ(GetCOREInterface()->GetPickMode(), nullptr);
  EXPECT_EQ(GetCOREInterface()->ClickNodeInViewport(a), PickClick::NoPickMode);
}

}  // namespace

namespace {

// Watches a parameter block and, when armed, fails at the block's next change with a fault.
struct Tripwire : ReferenceMaker {
  explicit Tripwire(ReferenceTarget* block) { ReplaceReference(0, block); }
  ~Tripwire() override { DeleteAllRefsFromMe(); }
  RefResult NotifyRefChanged(const Interval&, ReferenceTarget*, PartID&, RefMessage m, bool) override {
    if (armed && m == REFMSG_CHANGE) throw std::runtime_error("a fault in the middle of an edit");
    return REF_SUCCEED;
  }
  bool armed = false;
};

// A fault in the middle of an edit cancels the edit's step: what it changed is put back, no
// hold is left open, and the next edit records a step of its own.
TEST_F(NodeListTest, AFaultInTheMiddleOfAnEditLeavesNoStepOpen) {
  AddByPicking({a, b, c});
  ASSERT_EQ(UserClickListItem(shapes(), 1001, 1), UserResult::Done);
  const std::vector<int> order = Ints(pb_NodeOrder);
  const size_t steps = theHold.UndoNames().size();
  Tripwire tripwire(t->pblock2);
  tripwire.armed = true;
  EXPECT_THROW(MoveSelectedNode(*t, -1), std::runtime_error);
  tripwire.armed = false;
  EXPECT_EQ(theHold.Depth(), 0u);
  EXPECT_EQ(theHold.SuperDepth(), 0u);
  EXPECT_EQ(t->undo.holdDepth, 0u);
  EXPECT_EQ(t->undo.superDepth, 0u);
  EXPECT_EQ(Ints(pb_NodeOrder), order);
  EXPECT_EQ(theHold.UndoNames().size(), steps);

  // The next redraw reads the block again; the move then goes through as one step.
  own->EvalWorldState(GetCOREInterface()->GetTime());
  UserClick(shapes(), 1007);
  EXPECT_EQ(Items(), (std::vector<std::wstring>{L"B", L"A", L"C"}));
  EXPECT_EQ(theHold.UndoNames().size(), steps + 1);
}

}  // namespace
