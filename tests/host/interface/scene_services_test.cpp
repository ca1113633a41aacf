// The interface's scene services: unique names, object nodes, node properties, groups,
// the undoable selection, modifiers added to the selection, rendering, redraws, command
// modes and the main window.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/scene/derived_object.h"
#include "tests/host/interaction_test_util.h"

using interactiontest::Broadcasts;
using scenetest::Near;

namespace {

// Calls the scene services on the fixture's shared interface and checks the outcome in the scene
// itself. The tests build nodes with Node or LineNode, call a service, then read names, parents,
// transforms, the selection or counters, and several read the same state again after Undo and
// Redo. Broadcasts objects are set up ahead of the calls they are to hear. Order matters within a
// test, since later expectations rest on the undo steps, selection and command mode that earlier
// lines left behind.
class SceneServicesTest : public interactiontest::InteractionTest {};

TEST_F(SceneServicesTest, MakeNameUniqueAppendsOrCountsOn) {
  // The taken names leave gaps on purpose. Box with Box01 and Box09 in the scene becomes Box02,
  // the first free number and not one past the highest, while Nine99 grows a digit to Nine100.
  // Results are not added to the scene, so Box and Box01 can both end at Box02.
  for (const wchar_t* n : {L"Tressor01", L"Box", L"Box01", L"Box09", L"Line", L"Line01", L"Line02", L"Nine99"}) Node(n);
  const struct {
    const wchar_t* in;
    const wchar_t* out;
  } cases[] = {
      {L"Tressor01", L"Tressor02"}, {L"Box", L"Box02"},      {L"Box09", L"Box10"}, {L"Line", L"Line03"},
      {L"Nine99", L"Nine100"},      {L"Free", L"Free"},      {L"Box01", L"Box02"},
  };
  for (const auto& c : cases) {
    WStr name(c.in);
    ip.MakeNameUnique(name);
    // The message narrows the wide name one character at a time, which loses nothing because the
    // names in the table are ASCII.
    EXPECT_EQ(name.str(), std::wstring(c.out)) << "from " << std::string(c.in, c.in + wcslen(c.in));
  }
}

TEST_F(SceneServicesTest, CreateObjectNodeNamesTellsAndUndoes) {
  Broadcasts heard({NOTIFY_NODE_ADDED});
  // Both creations share one hold, so the single Undo below has to empty the scene and the single
  // Redo has to bring back two nodes.
  theHold.Begin();
  INode* a = ip.CreateObjectNode(new CircleShape(3.0f));
  INode* b = ip.CreateObjectNode(new CircleShape(3.0f));
  theHold.Accept(WStr(L"Create"));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetName(), WStr(L"Circle01"));
  EXPECT_EQ(b->GetName(), WStr(L"Circle02"));
  ASSERT_EQ(heard.heard.size(), 2u);
  EXPECT_EQ(heard.heard[0].names, std::vector<std::wstring>{L"Circle01"});

  EXPECT_EQ(ip.CreateObjectNode(nullptr), nullptr);
  EXPECT_EQ(ip.CreateObjectNode(a->GetObjectRef()), nullptr);  // a node owns it already

  // The handle is read while the node is in the scene. After Undo it must find nothing, and after
  // Redo it must give the same pointer again, so an undone node is kept and not rebuilt.
  const uint32_t ha = a->GetHandle();
  theHold.Undo();
  EXPECT_EQ(scene.NodeCount(), 0);
  EXPECT_EQ(ip.GetINodeByHandle(ha), nullptr);
  theHold.Redo();
  EXPECT_EQ(ip.GetINodeByHandle(ha), a);
  EXPECT_EQ(scene.NodeCount(), 2);
}

TEST_F(SceneServicesTest, CopyPropertiesTakesTheDisplaySettings) {
  INode* from = Node(L"From");
  INode* to = Node(L"To");
  from->SetWireColor(0x00FF8800);
  from->Hide(true);
  from->SetRenderable(false);
  to->CopyProperties(from);
  EXPECT_EQ(to->GetWireColor(), 0x00FF8800u);
  EXPECT_TRUE(to->IsHidden());
  EXPECT_FALSE(to->Renderable());
  Scene elsewhere;
  // A node of another scene is not a valid source. Its colour 1 differs from 0x00FF8800, so a copy
  // that went through would show in the last check.
  INode* foreign = elsewhere.CreateNode(WStr(L"F"), nullptr);
  foreign->SetWireColor(1);
  to->CopyProperties(foreign);
  to->CopyProperties(nullptr);
  EXPECT_EQ(to->GetWireColor(), 0x00FF8800u);
}

TEST_F(SceneServicesTest, GroupsHoldTheirMembersAndUndoBothWays) {
  INode* p = Node(L"P");
  INode* a = Node(L"A");
  INode* b = Node(L"B");
  INode* kid = Node(L"Kid");
  a->SetNodeTM(0, TransMatrix(Point3(0, 0, 0)));
  b->SetNodeTM(0, TransMatrix(Point3(20, 10, 0)));
  b->AttachChild(kid);
  p->AttachChild(a);
  p->AttachChild(b);
  // Leaves the grouping as the first step on the stack, so that the Undo further down cannot take
  // back part of the set-up.
  theHold.Reset();

  Tab<INode*> t = TabOf({a, b, kid, nullptr});  // Kid travels with B
  WStr name(L"Pieces_group");
  // No hold is opened around this call, yet one Undo below takes back the head, the parents, the
  // member flags and the selection together.
  INode* head = ip.GroupNodes(&t, &name, true);
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->GetName(), name);
  EXPECT_TRUE(head->IsGroupHead());
  EXPECT_EQ(head->GetObjectRef(), nullptr);
  EXPECT_EQ(head->GetParentNode(), p);
  // The head stands midway between A and B: (0 + 20) / 2 = 10 and (0 + 10) / 2 = 5. Moving A and B
  // under it must not shift them in the world, which the check of B's position below covers.
  EXPECT_TRUE(Near(head->GetNodeTM(0).GetTrans(), Point3(10, 5, 0)));
  EXPECT_EQ(a->GetParentNode(), head);
  EXPECT_EQ(b->GetParentNode(), head);
  EXPECT_EQ(kid->GetParentNode(), b);
  EXPECT_TRUE(a->IsGroupMember() && b->IsGroupMember());
  EXPECT_TRUE(Near(b->GetNodeTM(0).GetTrans(), Point3(20, 10, 0)));
  EXPECT_EQ(SelectedNames(), std::vector<std::wstring>{L"Pieces_group"});

  theHold.Undo();
  EXPECT_EQ(scene.FindNode(name), nullptr);
  EXPECT_EQ(a->GetParentNode(), p);
  EXPECT_FALSE(a->IsGroupMember());
  EXPECT_TRUE(SelectedNames().empty());
  theHold.Redo();
  EXPECT_EQ(scene.FindNode(name), head);
  EXPECT_EQ(b->GetParentNode(), head);
  EXPECT_TRUE(b->IsGroupMember());

  Broadcasts heard({NOTIFY_NODES_PRE_DELETE});
  Tab<INode*> heads = TabOf({head, a});  // A is no head: left alone
  ip.UngroupNodes(&heads);
  EXPECT_EQ(scene.FindNode(name), nullptr);
  EXPECT_EQ(a->GetParentNode(), p);
  EXPECT_FALSE(b->IsGroupMember());
  EXPECT_TRUE(Near(b->GetNodeTM(0).GetTrans(), Point3(20, 10, 0)));
  ASSERT_EQ(heard.heard.size(), 1u);  // the head is deleted as a user deletes
  EXPECT_EQ(heard.heard[0].names, std::vector<std::wstring>{L"Pieces_group"});
  theHold.Undo();
  EXPECT_EQ(scene.FindNode(name), head);
  EXPECT_EQ(a->GetParentNode(), head);
  EXPECT_TRUE(a->IsGroupMember());
}

TEST_F(SceneServicesTest, GroupingNothingGivesNoHead) {
  Scene elsewhere;
  // None of the three entries can be grouped: a null, the scene's own root and a node of a
  // different scene. The checks below also require that the refused calls leave no undo step.
  Tab<INode*> bad = TabOf({nullptr, scene.GetRootNode(), elsewhere.CreateNode(WStr(L"F"), nullptr)});
  EXPECT_EQ(ip.GroupNodes(&bad), nullptr);
  EXPECT_EQ(ip.GroupNodes(), nullptr);  // an empty selection
  ip.UngroupNodes();
  EXPECT_EQ(scene.NodeCount(), 0);
  EXPECT_TRUE(theHold.UndoNames().empty());
  // From the selection, with a made-up unique name.
  Node(L"Group01");
  // Group01 is already taken, so the made-up name has to move on to Group02.
  scene.SelectNode(Node(L"A"));
  INode* head = ip.GroupNodes();
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->GetName(), WStr(L"Group02"));
}

TEST_F(SceneServicesTest, SelectionChangesAreUndoSteps) {
  INode* a = Node(L"A");
  INode* b = Node(L"B");
  theHold.Begin();
  ip.SelectNode(a);
  ip.SelectNode(b, false);
  theHold.Accept(WStr(L"Select"));
  EXPECT_EQ(SelectedNames(), (std::vector<std::wstring>{L"A", L"B"}));
  theHold.Begin();
  ip.DeSelectNode(a);
  Tab<INode*> t = TabOf({a, nullptr});
  ip.SelectNodeTab(t, true, false);
  ip.SelectNode(a, false);  // already selected: no change, nothing recorded
  theHold.Accept(WStr(L"Reselect"));
  // The order of selection counts. A was deselected and then added again, so it now stands behind
  // B, and the first Undo has to restore the order as well as the members.
  EXPECT_EQ(SelectedNames(), (std::vector<std::wstring>{L"B", L"A"}));
  ip.SelectNode(nullptr);
  ip.DeSelectNode(nullptr);

  theHold.Undo();
  EXPECT_EQ(SelectedNames(), (std::vector<std::wstring>{L"A", L"B"}));
  theHold.Undo();
  EXPECT_TRUE(SelectedNames().empty());
  theHold.Redo();
  EXPECT_EQ(SelectedNames(), (std::vector<std::wstring>{L"A", L"B"}));

  // A selected node deleted meanwhile is left out of a later undo.
  theHold.Begin();
  ip.ClearNodeSelection(false);
  theHold.Accept(WStr(L"Clear"));
  // Deleted outside a hold, so the deletion is no step of its own and the Undo below takes back
  // the clearing. That step still names A, which must be skipped.
  scene.DeleteNode(a);
  theHold.Undo();
  EXPECT_EQ(SelectedNames(), std::vector<std::wstring>{L"B"});
  const int redraws = ip.RedrawCount();
  ip.ClearNodeSelection();
  EXPECT_EQ(ip.RedrawCount(), redraws + 1);
}

TEST_F(SceneServicesTest, AModifierAddedToTheSelectionIsSharedAndOutlivesOneStack) {
  INode* plain = LineNode(L"Plain", Point3(0, 0, 0), Point3(10, 0, 0));
  INode* stacked = Node(L"Stacked", new DerivedObject(scenetest::Line(Point3(0, 0, 0), Point3(0, 10, 0))));
  Node(L"Empty");  // no object: skipped
  EXPECT_FALSE(ip.AddModifier(nullptr));
  auto* lift = new XFormModifier(TransMatrix(Point3(0, 0, 5)));
  // A refused modifier stays with the caller, which is why the same object can be offered again
  // below once nodes are selected.
  EXPECT_FALSE(ip.AddModifier(lift));  // nothing selected: still ours
  for (int i = 0; i < scene.NodeCount(); ++i) scene.SelectNode(scene.GetNode(i), false);
  ASSERT_TRUE(ip.AddModifier(lift));

  // Plain began with a bare shape, so adding the modifier has to wrap it in a DerivedObject.
  // Stacked already had one. Both must then hold the same modifier object and not copies.
  auto* d1 = dynamic_cast<DerivedObject*>(plain->GetObjectRef());
  auto* d2 = dynamic_cast<DerivedObject*>(stacked->GetObjectRef());
  ASSERT_NE(d1, nullptr);
  ASSERT_NE(d2, nullptr);
  EXPECT_EQ(d1->GetModifier(0), lift);
  EXPECT_EQ(d2->GetModifier(0), lift);
  auto* out = dynamic_cast<SplineShape*>(plain->EvalWorldState(0).obj);
  ASSERT_NE(out, nullptr);
  // The line's second knot, (10, 0, 0), is lifted by the modifier's offset (0, 0, 5) to (10, 0,
  // 5).
  EXPECT_TRUE(Near(out->shape.GetSpline(0)->GetKnotPoint(1), Point3(10, 0, 5)));

  scene.DeleteNode(plain);  // the other stack keeps the modifier (the sanitizer checks it)
  EXPECT_EQ(d2->GetModifier(0), lift);
  auto* out2 = dynamic_cast<SplineShape*>(stacked->EvalWorldState(0).obj);
  ASSERT_NE(out2, nullptr);
  EXPECT_TRUE(Near(out2->shape.GetSpline(0)->GetKnotPoint(1), Point3(0, 10, 5)));
}

TEST_F(SceneServicesTest, RenderFrameTellsTheFramesTime) {
  Broadcasts heard({NOTIFY_PRE_RENDERFRAME});
  auto* broken = new DerivedObject(new MeshObject());  // a transform on a mesh: renders nothing
  broken->AddModifier(new XFormModifier());
  scene.CreateNode(WStr(L"broken"), broken);
  ip.RenderFrame(480);
  ASSERT_EQ(heard.heard.size(), 1u);
  EXPECT_EQ(heard.heard[0].renderTime, 480);
  EXPECT_EQ(ip.RenderCount(), 1);
}

TEST_F(SceneServicesTest, RedrawsCommandModesAndTheMainWindow) {
  ip.RedrawViews(160);
  ip.RedrawViews(320, REDRAW_INTERACTIVE);
  EXPECT_EQ(ip.RedrawCount(), 2);
  EXPECT_EQ(ip.LastRedrawTime(), 320);

  // Counts its own entries and exits. Setting the mode that is already active must not enter it
  // again, so two calls in a row leave entered at 1.
  struct Mode : BasicCommandMode {
    using BasicCommandMode::BasicCommandMode;
    void EnterMode() override { ++entered; }
    void ExitMode() override { ++exited; }
    int entered = 0, exited = 0;
  } create(CID_OBJCREATE);
  EXPECT_EQ(ip.GetCommandMode()->ID(), CID_OBJSELECT);
  ip.SetCommandMode(&create);
  ip.SetCommandMode(&create);
  // The literal pins the value of CID_OBJCREATE, the ID this mode was made with.
  EXPECT_EQ(ip.GetCommandMode()->ID(), 600);
  EXPECT_EQ(create.entered, 1);
  ip.SetCommandMode(nullptr);
  EXPECT_EQ(create.exited, 1);
  EXPECT_EQ(ip.GetCommandMode()->ID(), CID_OBJSELECT);

  EXPECT_EQ(ip.GetMAXHWnd(), nullptr);
  HWND main = reinterpret_cast<HWND>(&create);  // any opaque value the window model gives
  ip.SetMAXHWnd(main);
  EXPECT_EQ(ip.GetMAXHWnd(), main);
  ip.SetMAXHWnd(nullptr);

  // The mode is made active again so that the reset has one to leave: exited goes from 1 to 2. The
  // mode is a local object, so the interface must let go of it before the test ends.
  ip.SetCommandMode(&create);
  ResetCOREInterface();
  EXPECT_EQ(create.exited, 2);
  EXPECT_EQ(ip.RedrawCount(), 0);
  EXPECT_EQ(ip.GetCommandMode()->ID(), CID_OBJSELECT);
}

}  // namespace
