// Scene: node deletion and the references it clears, handles, the hierarchy left behind by a
// deletion, selection, and what the scene deletes when it is cleared or destroyed.

#include "host/scene/scene.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "tests/host/scene_test_util.h"

using scenetest::Recorder;

namespace {

// Puts a scene through creating, linking, selecting and deleting nodes, then checks what is left
// in its lists and in references held from outside. Recorders play those outside references: they
// show whether a pointer was cleared and how often the deletion was announced. GoogleTest builds a
// new fixture for each test, so the scene starts out empty. The scene owns its nodes, so a node
// pointer kept past a deletion may be compared but not read.
class SceneTest : public ::testing::Test {
 protected:
  Scene scene;
};

// ---------------------------------------------------------------------------------------------
// Deleting nodes

TEST_F(SceneTest, DeletingANodeClearsEveryReferenceToItAndToItsObject) {
  auto* shape = new SplineShape();
  INode* node = scene.CreateNode(L"path", shape);
  // Read now, because the node cannot be asked for it after the deletion.
  const uint32_t handle = node->GetHandle();
  auto block = std::make_unique<Recorder>(node);  // as a parameter block holds a node
  Recorder onObject(shape);

  scene.DeleteNode(node);

  EXPECT_EQ(block->Ref(), nullptr);
  ASSERT_EQ(block->Count(REFMSG_TARGET_DELETED), 1);
  EXPECT_EQ(block->heard.back().target, node);  // only compared, never read
  EXPECT_EQ(onObject.Ref(), nullptr);
  EXPECT_EQ(onObject.Count(REFMSG_TARGET_DELETED), 1);
  EXPECT_EQ(scene.NodeCount(), 0);
  EXPECT_EQ(scene.GetINodeByHandle(handle), nullptr);
  EXPECT_EQ(scene.FindNode(L"path"), nullptr);
  block.reset();  // a dangling reference would be touched here
}

TEST_F(SceneTest, ADependentHearsOfTheDeletionWhileTheNodeIsStillWhole) {
  INode* node = scene.CreateNode(L"path", new SplineShape());
  // Copies what it needs while the message is being delivered, since the node can no longer be
  // read once DeleteNode returns.
  struct Asker : Recorder {
    using Recorder::Recorder;
    RefResult NotifyRefChanged(const Interval& i, ReferenceTarget* t, PartID& p, RefMessage m, bool pr) override {
      if (m == REFMSG_TARGET_DELETED) {
        auto* n = static_cast<INode*>(t);
        name = n->GetName();
        hadObject = n->GetObjectRef() != nullptr;
      }
      // Passing the message on keeps the recorder's own handling, which the override would
      // otherwise replace.
      return Recorder::NotifyRefChanged(i, t, p, m, pr);
    }
    WStr name;
    bool hadObject = false;
  };
  Asker asker(node);
  scene.DeleteNode(node);
  EXPECT_EQ(asker.name, WStr(L"path"));
  EXPECT_TRUE(asker.hadObject);
}

TEST_F(SceneTest, PointersTheSceneDoesNotOwnAreIgnored) {
  INode* kept = scene.CreateNode(L"kept", nullptr);
  INode* gone = scene.CreateNode(L"gone", nullptr);
  scene.DeleteNode(gone);
  Scene other;
  INode* foreign = other.CreateNode(L"foreign", nullptr);

  // The pointers are null, an already deleted node, the scene's own root and a node of another
  // scene. The deleted one can be recognised only by comparing addresses, so the scene must look a
  // pointer up before reading through it. The cast gives the list a single element type.
  for (INode* p : {static_cast<INode*>(nullptr), gone, scene.GetRootNode(), foreign}) {
    scene.DeleteNode(p);
    scene.SelectNode(p);
    scene.DeSelectNode(p);
  }
  EXPECT_EQ(scene.NodeCount(), 1);
  EXPECT_EQ(scene.GetNode(0), kept);
  EXPECT_EQ(scene.GetSelNodeCount(), 0);
  EXPECT_EQ(other.NodeCount(), 1);
  EXPECT_FALSE(foreign->Selected());
}

TEST_F(SceneTest, HandlesStayUniqueAndAreNeverReused) {
  std::set<uint32_t> seen;
  INode* a = scene.CreateNode(L"a", nullptr);
  INode* b = scene.CreateNode(L"b", nullptr);
  const uint32_t deleted = b->GetHandle();
  seen.insert(a->GetHandle());
  seen.insert(deleted);
  scene.DeleteNode(b);
  for (int i = 0; i < 3; ++i) {
    INode* n = scene.CreateNode(L"n", nullptr);
    // The set's insert reports false for a value it already holds, so a handle used before, even
    // by the deleted node, fails here.
    EXPECT_TRUE(seen.insert(n->GetHandle()).second);
    EXPECT_EQ(scene.GetINodeByHandle(n->GetHandle()), n);
  }
  scene.Clear();
  // Clearing the scene must not restart the numbering, or an old handle could find a new node.
  EXPECT_TRUE(seen.insert(scene.CreateNode(L"after clear", nullptr)->GetHandle()).second);
  EXPECT_EQ(seen.count(0), 0u);  // 0 is no node's handle
  EXPECT_EQ(scene.GetINodeByHandle(deleted), nullptr);
  EXPECT_EQ(scene.GetINodeByHandle(0), nullptr);
}

TEST_F(SceneTest, DeletedNodesLeaveTheirChildrenToTheirParentInPlace) {
  // top -> middle -> {leaf, leaf2}
  INode* top = scene.CreateNode(L"top", nullptr);
  INode* middle = scene.CreateNode(L"middle", nullptr);
  INode* leaf = scene.CreateNode(L"leaf", nullptr);
  INode* leaf2 = scene.CreateNode(L"leaf2", nullptr);
  // The three positions differ so that a leaf picking up an ancestor's offset would show: it must
  // stay at 1 and not move to 11, 101 or 111.
  top->SetNodeTM(0, TransMatrix(Point3(100, 0, 0)));
  middle->SetNodeTM(0, TransMatrix(Point3(10, 0, 0)));
  leaf->SetNodeTM(0, TransMatrix(Point3(1, 0, 0)));
  top->AttachChild(middle);
  middle->AttachChild(leaf);
  middle->AttachChild(leaf2);

  scene.DeleteNode(middle);
  EXPECT_EQ(leaf->GetParentNode(), top);
  EXPECT_EQ(leaf2->GetParentNode(), top);
  // Both leaves take the place of middle, so top goes from one child to two.
  EXPECT_EQ(top->NumberOfChildren(), 2);
  EXPECT_TRUE(leaf->GetNodeTM(0).GetTrans().Equals(Point3(1, 0, 0), 1e-4f));

  scene.DeleteNode(top);
  EXPECT_EQ(leaf->GetParentNode(), scene.GetRootNode());
  EXPECT_TRUE(leaf->GetNodeTM(0).GetTrans().Equals(Point3(1, 0, 0), 1e-4f));
  // With top gone as well, the leaves hang directly from the root, which is never deleted along
  // with its children.
  EXPECT_EQ(scene.GetRootNode()->NumberOfChildren(), 2);
}

TEST_F(SceneTest, ClearAndDestructionDeleteEveryNodeAndObject) {
  auto owned = std::make_unique<Scene>();
  auto* shape = new SplineShape();
  INode* parent = owned->CreateNode(L"p", shape);
  parent->AttachChild(owned->CreateNode(L"c", new CircleShape()));
  Recorder onNode(parent), onObject(shape);

  // Destroys the scene while the recorders still refer to its node and object, so their references
  // must be cleared during destruction.
  owned.reset();
  EXPECT_EQ(onNode.Ref(), nullptr);
  EXPECT_EQ(onObject.Ref(), nullptr);

  scene.CreateNode(L"x", new MeshObject());
  Recorder onX(scene.GetNode(0));
  scene.Clear();
  EXPECT_EQ(scene.NodeCount(), 0);
  EXPECT_EQ(onX.Count(REFMSG_TARGET_DELETED), 1);
  EXPECT_EQ(scene.GetRootNode()->NumberOfChildren(), 0);
}

// ---------------------------------------------------------------------------------------------
// Lookup and selection

TEST_F(SceneTest, LookupByIndexAndName) {
  INode* a = scene.CreateNode(L"twin", nullptr);
  INode* b = scene.CreateNode(L"twin", nullptr);
  // Names need not be unique, and the lookup returns the node created first.
  EXPECT_EQ(scene.FindNode(L"twin"), a);
  EXPECT_EQ(scene.FindNode(L"none"), nullptr);
  EXPECT_EQ(scene.GetNode(1), b);
  EXPECT_EQ(scene.GetNode(2), nullptr);
  EXPECT_EQ(scene.GetNode(-1), nullptr);
  b->SetName(L"renamed");
  EXPECT_EQ(scene.FindNode(L"renamed"), b);
}

TEST_F(SceneTest, SelectionKeepsItsOrderAndForgetsDeletedNodes) {
  INode* a = scene.CreateNode(L"a", nullptr);
  INode* b = scene.CreateNode(L"b", nullptr);
  INode* c = scene.CreateNode(L"c", nullptr);

  // Without a second argument the selection is replaced; false adds to it. The order is that of
  // selecting, so b comes before a although a was created first.
  scene.SelectNode(b);
  scene.SelectNode(a, false);
  scene.SelectNode(b, false);  // already selected: no second entry
  ASSERT_EQ(scene.GetSelNodeCount(), 2);
  EXPECT_EQ(scene.GetSelNode(0), b);
  EXPECT_EQ(scene.GetSelNode(1), a);
  EXPECT_EQ(scene.GetSelNode(2), nullptr);
  EXPECT_TRUE(a->Selected());
  EXPECT_FALSE(c->Selected());

  scene.SelectNode(c);  // clears the others
  EXPECT_EQ(scene.GetSelNodeCount(), 1);
  EXPECT_FALSE(a->Selected());
  EXPECT_FALSE(b->Selected());

  scene.SelectNode(a, false);
  // The deleted node must leave the selection too, or GetSelNode would hand out a pointer to a
  // node that no longer exists.
  scene.DeleteNode(c);
  ASSERT_EQ(scene.GetSelNodeCount(), 1);
  EXPECT_EQ(scene.GetSelNode(0), a);

  scene.DeSelectNode(a);
  EXPECT_FALSE(a->Selected());
  scene.SelectNode(b);
  scene.ClearNodeSelection();
  EXPECT_EQ(scene.GetSelNodeCount(), 0);
  EXPECT_FALSE(b->Selected());
}

}  // namespace
