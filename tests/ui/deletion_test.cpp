// Deleting listed nodes from the scene: the entries go inside the deletion's undo step and
// the user is told once.

#include <gtest/gtest.h>

#include "host/windows/ui_services.h"
#include "rollout_fixture.h"

using uitest::RolloutFixture;

namespace {

// Copies the nodes into the Tab that DeleteNodes takes and hands back its result, which the tests
// expect to be the number of nodes deleted.
struct DeletionTest : RolloutFixture {
  int Delete(std::vector<INode*> nodes) {
    Tab<INode*> tab;
    for (INode* n : nodes) tab.Append(n);
    return GetCOREInterface()->DeleteNodes(tab);
  }
};

TEST_F(DeletionTest, ANodeListedTwiceLosesBothEntriesAndUndoBringsThemBack) {
  AddByPicking({a, b, a});
  // Drops earlier messages, so that those taken below come from the deletion alone.
  ResetMessageBoxes();
  ASSERT_EQ(Delete({a}), 1);
  EXPECT_EQ(Nodes(), (std::vector<INode*>{b}));
  EXPECT_EQ(Items(), (std::vector<std::wstring>{L"B"}));
  // The per-node tables must shrink together with the node list: three entries less the two of A
  // leave one.
  EXPECT_EQ(t->pblock2->Count(pb_NodeOrder), 1);
  const std::vector<ShownMessage> shown = TakeShownMessages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, L"Warning!");
  EXPECT_NE(shown[0].text.find(L"A from Tressor01\n"), std::wstring::npos);
  EXPECT_FALSE(t->undo.bracketOpen);

  // A single undo has to restore both entries, at positions 0 and 2, along with their order
  // values.
  ASSERT_TRUE(theHold.Undo());
  ASSERT_EQ(t->pblock2->Count(pb_NodeList), 3);
  EXPECT_EQ(Items(), (std::vector<std::wstring>{L"A", L"B", L"A"}));
  EXPECT_EQ(Ints(pb_NodeOrder), (std::vector<int>{0, 1, 2}));
  // Edits record again after the deletion.
  const size_t steps = theHold.UndoNames().size();
  // Selecting another item records one step, which makes it a cheap probe that recording is on
  // again.
  ASSERT_EQ(UserClickListItem(shapes(), 1001, 0), UserResult::Done);
  EXPECT_EQ(theHold.UndoNames().size(), steps + 1);
}

// B is listed by both objects, while P is held by the single path parameter of the first. The
// three lost references give three lines but only one message box.
TEST_F(DeletionTest, TwoObjectsReportInOneMessageAndThePathIsCleared) {
  INode* otherNode = nullptr;
  Tressor* other = NewTressor(L"Tressor02", &otherNode);
  plugintest::PluginFixture::Append(other, b);
  AddByPicking({b});
  INode* path = SplineNode(L"P", {plugintest::Poly({{0, 0, 0}, {100, 0, 0}})});
  t->pblock2->SetValue(pb_path, 0, path);
  ResetMessageBoxes();
  ASSERT_EQ(Delete({b, path}), 2);
  EXPECT_EQ(t->pblock2->Count(pb_NodeList), 0);
  EXPECT_EQ(other->pblock2->Count(pb_NodeList), 0);
  EXPECT_EQ(t->pblock2->GetINode(pb_path), nullptr);
  const std::vector<ShownMessage> shown = TakeShownMessages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].text.find(L"B from Tressor01\n"), std::wstring::npos);
  EXPECT_NE(shown[0].text.find(L"B from Tressor02\n"), std::wstring::npos);
  EXPECT_NE(shown[0].text.find(L"P from Tressor01\n"), std::wstring::npos);
}

TEST_F(DeletionTest, DeletingTheObjectWhilePickingLeavesNoPickMode) {
  AddByPicking({a});
  // Add mode is entered and not ended by a right click, so it is still active when the edit ends.
  ASSERT_EQ(UserClick(shapes(), 1003), UserResult::Done);
  ResetMessageBoxes();
  t->EndEditParams(GetCOREInterface(), 0, nullptr);
  ASSERT_EQ(Delete({a, own}), 2);
  EXPECT_TRUE(TakeShownMessages().empty());  // the object's own lines are dropped
  EXPECT_EQ(GetCOREInterface()->ClickNodeInViewport(b), PickClick::NoPickMode);
}

}  // namespace
