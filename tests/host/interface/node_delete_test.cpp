// Deleting nodes as a user does: the notifications and their parameters, undo and redo that
// bring nodes back with their handles, objects, hierarchy, selection and the references held
// to them, discarded history, bad input, and handlers that change the scene meanwhile.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/host/interaction_test_util.h"

using interactiontest::Broadcasts;
using interactiontest::kNode;
using interactiontest::kNodes;
using scenetest::Near;

namespace {

class NodeDeleteTest : public interactiontest::InteractionTest {};

constexpr int kDeleteCodes[] = {NOTIFY_NODES_DELETE_SET, NOTIFY_NODES_PRE_DELETE, NOTIFY_NODE_PRE_DELETE,
                                NOTIFY_NODES_POST_DELETE};

TEST_F(NodeDeleteTest, BroadcastsTheSetThenEachNodeThenTheEnd) {
  INode* a = Node(L"A");
  INode* b = Node(L"B");
  Node(L"C");
  Broadcasts heard({kDeleteCodes, kDeleteCodes + 4});
  // Null, the root and a repeat are left out; the order of the table is kept.
  Tab<INode*> t = TabOf({b, nullptr, a, scene.GetRootNode(), b});
  EXPECT_EQ(ip.DeleteNodes(t), 2);

  ASSERT_EQ(heard.Codes(), (std::vector<int>{134, 70, 68, 68, 71}));
  const std::vector<std::wstring> set{L"B", L"A"};
  EXPECT_EQ(heard.heard[0].names, set);
  EXPECT_EQ(heard.heard[1].names, set);
  EXPECT_EQ(heard.heard[2].names, std::vector<std::wstring>{L"B"});
  EXPECT_EQ(heard.heard[3].names, std::vector<std::wstring>{L"A"});
  // A node is whole in the scene while its own notification runs; A still is when B's runs.
  EXPECT_EQ(heard.heard[2].inScene, std::vector<bool>{true});
  EXPECT_EQ(heard.heard[3].inScene, std::vector<bool>{true});
  EXPECT_EQ(scene.NodeCount(), 1);
  EXPECT_EQ(theHold.UndoNames(), std::vector<WStr>{WStr(L"Delete")});
  EXPECT_EQ(ip.RedrawCount(), 1);
}

TEST_F(NodeDeleteTest, UndoBringsTheNodeBackWithEverythingThatReferredToIt) {
  INode* top = Node(L"Top");
  INode* mid = Node(L"Mid", new CircleShape(5.0f));
  INode* leaf = Node(L"Leaf");
  INode* other = Node(L"Other");
  top->SetNodeTM(0, TransMatrix(Point3(10, 0, 0)));
  top->AttachChild(other);
  top->AttachChild(mid);
  mid->SetNodeTM(0, TransMatrix(Point3(10, 5, 0)));
  mid->AttachChild(leaf);
  leaf->SetNodeTM(0, TransMatrix(Point3(10, 5, 7)));
  mid->SetWireColor(0x123456);
  scene.SelectNode(mid);
  Object* circle = mid->GetObjectRef();
  const uint32_t handle = mid->GetHandle();
  block->SetValue(kNode, 0, mid);
  INode* listed[] = {mid, other, mid};
  block->Append(kNodes, 3, listed);
  scenetest::Recorder watcher(mid);
  theHold.Reset();

  Tab<INode*> t = TabOf({mid});
  ASSERT_EQ(ip.DeleteNodes(t), 1);
  auto gone = [&] {
    EXPECT_EQ(ip.GetINodeByHandle(handle), nullptr);
    EXPECT_EQ(scene.FindNode(WStr(L"Mid")), nullptr);
    EXPECT_EQ(BlockNodes(), (std::vector<INode*>{nullptr, nullptr, other, nullptr}));
    EXPECT_EQ(watcher.Ref(), nullptr);
    EXPECT_EQ(leaf->GetParentNode(), top);  // moved up, where it was in the world
    EXPECT_TRUE(Near(leaf->GetNodeTM(0).GetTrans(), Point3(10, 5, 7)));
    EXPECT_EQ(ip.GetSelNodeCount(), 0);
  };
  gone();
  EXPECT_EQ(watcher.Count(REFMSG_TARGET_DELETED), 1);

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(theHold.Undo());
    EXPECT_EQ(ip.GetINodeByHandle(handle), mid);
    EXPECT_EQ(mid->GetName(), WStr(L"Mid"));
    EXPECT_EQ(mid->GetObjectRef(), circle);
    EXPECT_EQ(mid->GetWireColor(), 0x123456u);
    EXPECT_EQ(mid->GetParentNode(), top);
    EXPECT_EQ(top->GetChildNode(1), mid);  // after Other, as before
    EXPECT_EQ(leaf->GetParentNode(), mid);
    EXPECT_TRUE(Near(mid->GetNodeTM(0).GetTrans(), Point3(10, 5, 0)));
    EXPECT_TRUE(Near(leaf->GetNodeTM(0).GetTrans(), Point3(10, 5, 7)));
    EXPECT_TRUE(mid->Selected());
    EXPECT_EQ(BlockNodes(), (std::vector<INode*>{mid, mid, other, mid}));
    EXPECT_EQ(watcher.Ref(), mid);
    EXPECT_EQ(scene.GetNode(1), mid);  // its place in creation order too
    ASSERT_TRUE(theHold.Redo());
    gone();
  }
}

TEST_F(NodeDeleteTest, DiscardedHistoryDestroysTheKeptNodeCleanly) {
  // The sanitizer build checks that nothing dangles or leaks here.
  INode* a = Node(L"A", new CircleShape(2.0f));
  block->SetValue(kNode, 0, a);
  scenetest::Recorder watcher(a);
  Tab<INode*> t = TabOf({a});
  ip.DeleteNodes(t);
  theHold.Reset();
  EXPECT_EQ(watcher.Ref(), nullptr);
  EXPECT_EQ(block->GetINode(kNode), nullptr);
  EXPECT_FALSE(theHold.Undo());

  // Undone, then the redo discarded by a new step: the scene owns the node again.
  INode* b = Node(L"B");
  Tab<INode*> tb = TabOf({b});
  ip.DeleteNodes(tb);
  theHold.Undo();
  theHold.Begin();
  b->SetNodeTM(0, TransMatrix(Point3(1, 2, 3)));
  theHold.Accept(WStr(L"Move"));
  EXPECT_EQ(scene.FindNode(WStr(L"B")), b);
  // An earlier step about the node still works after it came back.
  theHold.Undo();
  EXPECT_TRUE(Near(b->GetNodeTM(0).GetTrans(), Point3()));
}

TEST_F(NodeDeleteTest, AParentAndItsChildComeBackInEitherOrder) {
  for (bool childFirst : {false, true}) {
    SCOPED_TRACE(childFirst);
    ResetCOREInterface();
    INode* p = Node(L"P");
    INode* c = Node(L"C");
    p->SetNodeTM(0, TransMatrix(Point3(5, 0, 0)));
    p->AttachChild(c);
    c->SetNodeTM(0, TransMatrix(Point3(5, 3, 0)));
    Tab<INode*> t = childFirst ? TabOf({c, p}) : TabOf({p, c});
    ASSERT_EQ(ip.DeleteNodes(t), 2);
    EXPECT_EQ(scene.NodeCount(), 0);
    ASSERT_TRUE(theHold.Undo());
    EXPECT_EQ(c->GetParentNode(), p);
    EXPECT_EQ(p->GetParentNode(), scene.GetRootNode());
    EXPECT_TRUE(Near(c->GetNodeTM(0).GetTrans(), Point3(5, 3, 0)));
  }
}

TEST_F(NodeDeleteTest, ChildrenKeepTheirLocalTransformWhenAsked) {
  INode* p = Node(L"P");
  INode* c = Node(L"C");
  p->SetNodeTM(0, TransMatrix(Point3(5, 0, 0)));
  p->AttachChild(c);
  c->SetNodeTM(0, TransMatrix(Point3(5, 3, 0)));
  scenetest::Recorder watcher(c);
  Tab<INode*> t = TabOf({p});
  ip.DeleteNodes(t, false);
  EXPECT_EQ(c->GetParentNode(), scene.GetRootNode());
  EXPECT_TRUE(Near(c->GetNodeTM(0).GetTrans(), Point3(0, 3, 0)));
  EXPECT_GE(watcher.Count(REFMSG_CHANGE), 1);  // its dependents hear that it moved
  theHold.Undo();
  EXPECT_TRUE(Near(c->GetNodeTM(0).GetTrans(), Point3(5, 3, 0)));
}

TEST_F(NodeDeleteTest, WithoutHoldingTheNodeIsDestroyedAtOnce) {
  INode* a = Node(L"A");
  block->SetValue(kNode, 0, a);
  theHold.Reset();
  theHold.Suspend();
  Tab<INode*> t = TabOf({a});
  EXPECT_EQ(ip.DeleteNodes(t), 1);
  theHold.Resume();
  EXPECT_EQ(block->GetINode(kNode), nullptr);
  EXPECT_TRUE(theHold.UndoNames().empty());
}

TEST_F(NodeDeleteTest, BadNodesDeleteNothingAndTellNoOne) {
  Scene elsewhere;
  INode* foreign = elsewhere.CreateNode(WStr(L"F"), nullptr);
  INode* stale = Node(L"Stale");
  scene.DeleteNode(stale);  // only its address is looked at from here on
  Broadcasts heard({kDeleteCodes, kDeleteCodes + 4});
  Tab<INode*> t = TabOf({nullptr, scene.GetRootNode(), foreign, stale});
  EXPECT_EQ(ip.DeleteNodes(t), 0);
  Tab<INode*> empty;
  EXPECT_EQ(ip.DeleteNodes(empty), 0);
  EXPECT_FALSE(foreign->Delete(0, true));
  EXPECT_FALSE(scene.GetRootNode()->Delete(0, true));
  EXPECT_TRUE(heard.heard.empty());
  EXPECT_TRUE(theHold.UndoNames().empty());
  EXPECT_EQ(elsewhere.NodeCount(), 1);
}

TEST_F(NodeDeleteTest, SceneDeleteNodeStaysQuiet) {
  INode* a = Node(L"A");
  Broadcasts heard({kDeleteCodes, kDeleteCodes + 4});
  scene.DeleteNode(a);
  EXPECT_TRUE(heard.heard.empty());
  EXPECT_TRUE(theHold.UndoNames().empty());
}

TEST_F(NodeDeleteTest, NodeDeleteJoinsTheCallersStep) {
  INode* a = Node(L"A");
  INode* b = Node(L"B");
  Broadcasts heard({kDeleteCodes, kDeleteCodes + 4});
  theHold.Begin();
  EXPECT_TRUE(a->Delete(0, true));
  EXPECT_TRUE(b->Delete(0, true));
  theHold.Accept(WStr(L"Tool"));
  EXPECT_EQ(heard.Codes(), (std::vector<int>{134, 70, 68, 71, 134, 70, 68, 71}));
  EXPECT_EQ(theHold.UndoNames(), std::vector<WStr>{WStr(L"Tool")});
  theHold.Undo();
  EXPECT_EQ(scene.NodeCount(), 2);

  // A cancelled step puts the node back as well.
  theHold.Begin();
  a->Delete(0, true);
  theHold.Cancel();
  EXPECT_EQ(scene.FindNode(WStr(L"A")), a);
}

// A handler that deletes a node of the set before the host reaches it.
struct Meddler {
  static void Proc(void* param, NotifyInfo*) {
    auto* self = static_cast<Meddler*>(param);
    if (self->victim != nullptr) GetCOREInterface()->GetScene().DeleteNode(self->victim);
    self->victim = nullptr;
  }
  INode* victim = nullptr;
};

TEST_F(NodeDeleteTest, ANodeAHandlerDeletesIsSkipped) {
  INode* a = Node(L"A");
  INode* b = Node(L"B");
  Meddler meddler{b};
  RegisterNotification(&Meddler::Proc, &meddler, NOTIFY_NODES_PRE_DELETE);
  Tab<INode*> t = TabOf({a, b});
  EXPECT_EQ(ip.DeleteNodes(t), 1);
  UnRegisterNotification(&Meddler::Proc, &meddler);
  EXPECT_EQ(scene.NodeCount(), 0);
  theHold.Undo();
  EXPECT_EQ(scene.FindNode(WStr(L"A")), a);
}

}  // namespace
