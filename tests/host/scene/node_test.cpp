// INode: notification through the node, the node-handle query, transforms and the object
// offset, ownership of the object, and the hierarchy.

#include "host/scene/node.h"

#include <gtest/gtest.h>

#include <numbers>

#include "host/scene/derived_object.h"
#include "host/scene/scene.h"
#include "tests/host/scene_test_util.h"

using scenetest::Line;
using scenetest::Near;
using scenetest::Recorder;

namespace {

// A quarter turn in radians. Points are multiplied on the left of matrices in these tests, and
// this turn about Z takes +X to +Y.
constexpr float kHalfPi = std::numbers::pi_v<float> / 2.0f;

// The part argument carries no part bits here: it smuggles the address of the local variable
// through the message, and the node that answers writes its handle there before the call returns.
// A result of 0 means nobody wrote an answer.
uint32_t AskNodeHandle(ReferenceTarget& obj) {
  uint32_t handle = 0;
  obj.NotifyDependents(FOREVER, reinterpret_cast<PartID>(&handle), REFMSG_GET_NODE_HANDLE);
  return handle;
}

class NodeTest : public ::testing::Test {
 protected:
  // Members are initialised in declaration order, so scene and shape must stay declared ahead of
  // node, whose initialiser uses both. The shape is handed to the node, so the fixture does not
  // delete it.
  NodeTest() : shape(Line(Point3(0, 0, 0), Point3(1, 0, 0))), node(scene.CreateNode(L"path", shape)) {}
  Scene scene;
  SplineShape* shape;
  INode* node;
};

// ---------------------------------------------------------------------------------------------
// Messages through the node

TEST_F(NodeTest, AnEditedShapeReachesTheNodesDependentsWithTheNodeAsTarget) {
  Recorder watcher(node);
  // The watcher is already listening, so the single message expected below also shows that moving
  // a knot is silent and only the explicit notification is heard.
  shape->shape.GetSpline(0)->SetKnotPoint(1, Point3(5, 0, 0));
  shape->NotifyGeometryChanged();

  ASSERT_EQ(watcher.heard.size(), 1u);
  EXPECT_EQ(watcher.heard[0].message, REFMSG_CHANGE);
  EXPECT_EQ(watcher.heard[0].part, PART_GEOM | PART_TOPO);
  // Dependents see the node, not the shape, as the object that changed, while the part bits arrive
  // as the shape sent them.
  EXPECT_EQ(watcher.heard[0].target, node);
}

TEST_F(NodeTest, SetNodeTMTellsDependentsThatOnlyTheTransformChanged) {
  Recorder watcher(node);
  node->SetNodeTM(0, TransMatrix(Point3(3, 0, 0)));
  ASSERT_EQ(watcher.heard.size(), 1u);
  EXPECT_EQ(watcher.heard[0].message, REFMSG_CHANGE);
  EXPECT_EQ(watcher.heard[0].part, PART_TM);
  EXPECT_EQ(node->GetNodeTM(0).GetTrans(), Point3(3, 0, 0));
}

TEST_F(NodeTest, EveryOffsetSetterTellsDependentsOfAGeometryChange) {
  Recorder watcher(node);
  node->SetObjOffsetPos(Point3(1, 2, 3));
  node->SetObjOffsetRot(QFromAngAxis(kHalfPi, Point3::ZAxis));
  node->SetObjOffsetScale(Point3(2, 2, 2));
  // One message per setter: changes are not merged, even though all three report the same part.
  ASSERT_EQ(watcher.heard.size(), 3u);
  for (const auto& h : watcher.heard) {
    EXPECT_EQ(h.message, REFMSG_CHANGE);
    EXPECT_EQ(h.part, PART_GEOM);
    EXPECT_EQ(h.target, node);
  }
}

// The recorders form two branches under the node: middle with behind hanging off it, and sibling
// alone. REF_STOP from middle must silence behind (0 messages) but not sibling; REF_SUCCEED lets
// the message travel on (1 message).
TEST_F(NodeTest, AnsweringRefStopEndsTheMessageOnThatBranchOnly) {
  struct Case {
    RefResult middleAnswers;
    size_t behindHears;
  };
  for (const Case& c : {Case{REF_STOP, 0u}, Case{REF_SUCCEED, 1u}}) {
    SCOPED_TRACE(c.middleAnswers);
    // Constructed inside the loop so that each case counts from empty lists.
    Recorder middle(node, c.middleAnswers);
    Recorder behind(&middle);
    Recorder sibling(node);
    shape->NotifyGeometryChanged();
    EXPECT_EQ(middle.heard.size(), 1u);
    EXPECT_EQ(sibling.heard.size(), 1u);
    EXPECT_EQ(behind.heard.size(), c.behindHears);
  }
}

TEST_F(NodeTest, TheHandleQueryIsAnsweredByTheNodeHoldingTheObject) {
  auto* other = new SplineShape();
  INode* second = scene.CreateNode(L"second", other);
  Recorder behindFirst(node);
  // Were the two handles equal, the comparisons below would pass even if the wrong node answered.
  ASSERT_NE(node->GetHandle(), second->GetHandle());

  EXPECT_EQ(AskNodeHandle(*shape), node->GetHandle());
  EXPECT_EQ(AskNodeHandle(*other), second->GetHandle());
  EXPECT_TRUE(behindFirst.heard.empty());  // the node answers and passes nothing on
}

// The base object is not held by the node directly, so the query has to climb from base through
// the derived object before it reaches the holder.
TEST_F(NodeTest, TheHandleQueryPassesThroughAModifierStack) {
  auto* base = new SplineShape();
  auto* stack = new DerivedObject(base);
  stack->AddModifier(new XFormModifier());
  INode* holder = scene.CreateNode(L"stacked", stack);
  EXPECT_EQ(AskNodeHandle(*base), holder->GetHandle());
}

// ---------------------------------------------------------------------------------------------
// Transforms

TEST_F(NodeTest, ObjectTMIsTheOffsetFollowedByTheNodeTM) {
  // The expected order is offset scale, offset rotation, offset position, then node transform. In
  // the fourth case (1,0,0) scales to (3,0,0), turns to (0,3,0) and moves to (0,3,1); rotating
  // first would give (0,1,1). In the third, (1+1)*2 gives 4, where an unscaled offset would give
  // 3.
  struct Case {
    const char* name;
    Matrix3 nodeTM;
    Point3 pos;
    Quat rot;
    Point3 scale;
    Point3 in, out;
  };
  const Quat quarterZ = QFromAngAxis(kHalfPi, Point3::ZAxis);
  const Case cases[] = {
      {"translation offset", TransMatrix(Point3(10, 0, 0)), Point3(1, 0, 0), Quat(), Point3(1, 1, 1), Point3(0, 1, 0),
       Point3(11, 1, 0)},
      {"rotated offset", TransMatrix(Point3(0, 10, 0)), Point3(0, 0, 5), quarterZ, Point3(1, 1, 1), Point3(1, 0, 0),
       Point3(0, 11, 5)},
      {"scaled node scales the offset too", ScaleMatrix(Point3(2, 2, 2)), Point3(1, 0, 0), Quat(), Point3(1, 1, 1),
       Point3(1, 0, 0), Point3(4, 0, 0)},
      {"offset scales before it rotates", Matrix3(), Point3(0, 0, 1), quarterZ, Point3(3, 1, 1), Point3(1, 0, 0),
       Point3(0, 3, 1)},
      {"rotated node turns the offset position", RotateZMatrix(kHalfPi), Point3(1, 0, 0), Quat(), Point3(1, 1, 1),
       Point3(0, 0, 0), Point3(0, 1, 0)},
  };
  // All cases share one node, so each sets the transform and all three offset parts; skipping one
  // would leak the previous case's value.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    node->SetNodeTM(0, c.nodeTM);
    node->SetObjOffsetPos(c.pos);
    node->SetObjOffsetRot(c.rot);
    node->SetObjOffsetScale(c.scale);
    EXPECT_TRUE(Near(c.in * node->GetObjectTM(0), c.out));
    EXPECT_EQ(node->GetNodeTM(0), c.nodeTM);  // the offset never moves the node
  }
}

TEST_F(NodeTest, WithoutAnOffsetTheObjectTMIsExactlyTheNodeTM) {
  Matrix3 tm = RotateXMatrix(0.3f) * TransMatrix(Point3(0.1f, 7.3f, -2.2f));
  node->SetNodeTM(0, tm);
  // Compared exactly rather than with Near: an unset offset must add no rounding of its own to the
  // matrix.
  EXPECT_EQ(node->GetObjectTM(0), tm);
}

TEST_F(NodeTest, ChildrenFollowTheirParentAndAreTold) {
  INode* child = scene.CreateNode(L"child", nullptr);
  node->SetNodeTM(0, TransMatrix(Point3(10, 0, 0)));
  child->SetNodeTM(0, TransMatrix(Point3(1, 0, 0)));
  node->AttachChild(child);
  EXPECT_TRUE(Near(child->GetNodeTM(0).GetTrans(), Point3(1, 0, 0)));  // attaching keeps it in place

  // Attached only after the setup moves, so the one message counted below comes from the parent's
  // move alone.
  Recorder watcher(child);
  // The rotation comes first in the product, so the parent turns about its own origin: the child's
  // (-9,0,0) becomes (0,-9,0), and adding (10,5,0) gives (10,-4,0).
  node->SetNodeTM(0, RotateZMatrix(kHalfPi) * TransMatrix(Point3(10, 5, 0)));
  // The child sat 9 units behind its parent along -X; it turns and moves with it.
  EXPECT_TRUE(Near(child->GetNodeTM(0).GetTrans(), Point3(10, -4, 0)));
  ASSERT_EQ(watcher.heard.size(), 1u);
  EXPECT_EQ(watcher.heard[0].part, PART_TM);

  // Placing the child in the world works through the parent's transform.
  child->SetNodeTM(0, TransMatrix(Point3(-3, 2, 1)));
  // The parent is still turned and displaced, so this world position corresponds to (-3,13,1)
  // relative to it.
  EXPECT_TRUE(Near(child->GetNodeTM(0).GetTrans(), Point3(-3, 2, 1)));

  child->Detach();
  EXPECT_EQ(child->GetParentNode(), scene.GetRootNode());
  EXPECT_TRUE(Near(child->GetNodeTM(0).GetTrans(), Point3(-3, 2, 1)));  // detaching too
  // Moving the former parent shows that the link is really cut.
  node->SetNodeTM(0, Matrix3());
  EXPECT_TRUE(Near(child->GetNodeTM(0).GetTrans(), Point3(-3, 2, 1)));
}

// ---------------------------------------------------------------------------------------------
// Hierarchy

TEST_F(NodeTest, AttachChildMovesANodeBetweenParentsAndRefusesLoops) {
  INode* a = scene.CreateNode(L"a", nullptr);
  INode* b = scene.CreateNode(L"b", nullptr);
  EXPECT_EQ(a->GetParentNode(), scene.GetRootNode());

  // Gives b a parent first, so that the next call is a move and must also remove b from a's
  // children.
  a->AttachChild(b);
  node->AttachChild(b);
  EXPECT_EQ(b->GetParentNode(), node);
  EXPECT_EQ(a->NumberOfChildren(), 0);
  ASSERT_EQ(node->NumberOfChildren(), 1);
  EXPECT_EQ(node->GetChildNode(0), b);
  // An index past the last child yields null.
  EXPECT_EQ(node->GetChildNode(1), nullptr);

  // Three attachments that would close a loop: an ancestor, the node itself and the root. Each
  // leaves the hierarchy as it was.
  b->AttachChild(node);  // node is above b
  b->AttachChild(b);
  b->AttachChild(scene.GetRootNode());
  EXPECT_EQ(node->GetParentNode(), scene.GetRootNode());
  EXPECT_EQ(b->GetParentNode(), node);
  EXPECT_EQ(b->NumberOfChildren(), 0);

  // A node from another scene is not adopted either; it keeps its own root as parent.
  Scene elsewhere;
  INode* stranger = elsewhere.CreateNode(L"stranger", nullptr);
  node->AttachChild(stranger);
  EXPECT_EQ(stranger->GetParentNode(), elsewhere.GetRootNode());
}

// ---------------------------------------------------------------------------------------------
// The object

TEST_F(NodeTest, ReplacingTheObjectDeletesTheOldOne) {
  // Watches the old shape directly to observe its deletion: the recorder hears one
  // REFMSG_TARGET_DELETED and its reference becomes null. The fixture's shape pointer must not be
  // dereferenced after the replacement.
  Recorder onOld(shape);
  auto* circle = new CircleShape(2.0f);
  EXPECT_TRUE(node->SetObjectRef(circle));
  EXPECT_EQ(node->GetObjectRef(), circle);
  EXPECT_EQ(onOld.Ref(), nullptr);
  EXPECT_EQ(onOld.Count(REFMSG_TARGET_DELETED), 1);

  // The new object's messages pass through the node; the old one is gone from its refs.
  Recorder watcher(node);
  circle->SetRadius(3.0f);
  ASSERT_EQ(watcher.heard.size(), 1u);
  EXPECT_EQ(watcher.heard[0].target, node);
  EXPECT_EQ(node->NumRefs(), 1);
  EXPECT_EQ(node->GetReference(0), circle);
}

TEST_F(NodeTest, AnObjectThatDependsOnItsNodeIsRefusedAndStaysTheCallers) {
  // An object that refers to the node it would be placed in, as a parameter block may.
  class Watching : public SplineShape {
   public:
    // Runs in the constructor body, after node_ has received its null initialiser, so the stored
    // reference is not overwritten.
    explicit Watching(INode* n) { ReplaceReference(0, n); }
    int NumRefs() override { return 1; }
    ReferenceTarget* GetReference(int i) override { return i == 0 ? node_ : nullptr; }

   protected:
    void SetReference(int i, ReferenceTarget* t) override {
      if (i == 0) node_ = t;
    }

   private:
    ReferenceTarget* node_ = nullptr;
  };
  Watching watching(node);
  // Accepting it would close a reference cycle, node to object to node. The refusal returns false
  // and keeps the current object in place.
  EXPECT_FALSE(node->SetObjectRef(&watching));
  EXPECT_EQ(node->GetObjectRef(), shape);
  // `watching` lives on the stack: had the node taken it, the sanitizer would see it deleted.
}

TEST_F(NodeTest, EvalWorldStateIsTheObjectsEvaluation) {
  EXPECT_EQ(node->EvalWorldState(0).obj, shape);
  // Null is a valid argument and empties the node, whose evaluation then yields a state with a
  // null obj.
  node->SetObjectRef(nullptr);
  EXPECT_EQ(node->EvalWorldState(0).obj, nullptr);
}

}  // namespace
