// The rollouts' undo bracket on the host's hold, and the usable-node test.

#include <gtest/gtest.h>

#include <exception>
#include <new>

#include "host/core/hold.h"
#include "host/interface/core_interface.h"
#include "host/scene/derived_object.h"
#include "host/scene/evaluation_error.h"
#include "host/scene/node.h"
#include "ui/node_usable.h"
#include "ui/undo_bracket.h"

namespace {

// Records a change of one int, and what the replay test said while it was put back.
struct IntChange : RestoreObj {
  IntChange(int& v, int to, bool* replaying) : v_(v), before_(v), after_(to), replaying_(replaying) { v_ = to; }
  void Restore(int) override {
    if (replaying_) *replaying_ = theHold.ReplayingUndoOrRedo();
    v_ = before_;
  }
  void Redo() override {
    if (replaying_) *replaying_ = theHold.ReplayingUndoOrRedo();
    v_ = after_;
  }
  int& v_;
  int before_, after_;
  bool* replaying_;
};

struct Bracket : ::testing::Test {
  Bracket() { ResetCOREInterface(); }
  ~Bracket() override { ResetCOREInterface(); }
  UndoBracket b;
  int value = 0;
  void Change(int to, bool* replaying = nullptr) { theHold.Put(new IntChange(value, to, replaying)); }
};

TEST_F(Bracket, NestedSuperHoldsCloseTogether) {
  BeginUndo(b, true);
  Change(1);
  BeginUndo(b, true);
  Change(2);
  EXPECT_EQ(b.superDepth, 2u);
  EXPECT_EQ(b.holdDepth, 2u);
  AcceptUndo(b, WStr(L"inner"));  // only the inner plain hold
  EXPECT_EQ(b.superDepth, 2u);
  EXPECT_EQ(b.holdDepth, 1u);
  EXPECT_TRUE(theHold.UndoNames().empty());
  AcceptUndo(b, WStr(L"outer"));  // the outer plain hold and the super-hold
  EXPECT_EQ(b.superDepth, 0u);
  EXPECT_EQ(b.holdDepth, 0u);
  ASSERT_EQ(theHold.UndoNames().size(), 1u);
  EXPECT_EQ(theHold.UndoNames()[0], WStr(L"outer"));
  EXPECT_TRUE(theHold.Undo());
  EXPECT_EQ(value, 0);  // one step undoes both changes
}

TEST_F(Bracket, ASuperHoldFirstAcceptsAPlainHoldStillOpen) {
  BeginUndo(b, false);
  Change(1);
  BeginUndo(b, true);
  EXPECT_EQ(b.holdDepth, 1u);  // the plain one was accepted, the new one opened
  Change(2);
  AcceptUndo(b, WStr(L"step"));
  EXPECT_EQ(theHold.UndoNames().size(), 2u);
  EXPECT_TRUE(theHold.Undo());
  EXPECT_EQ(value, 1);
}

TEST_F(Bracket, CancelWithoutAHoldAndBeginWhileTheBracketIsOpenDoNothing) {
  CancelUndo(b);
  EXPECT_EQ(b.holdDepth, 0u);
  b.bracketOpen = true;
  BeginUndo(b, true);
  EXPECT_EQ(b.holdDepth, 0u);
  EXPECT_EQ(b.superDepth, 0u);
  EXPECT_FALSE(theHold.Holding());
  b.bracketOpen = false;
  BeginUndo(b, false);
  Change(3);
  CancelUndo(b);
  EXPECT_EQ(value, 0);
  EXPECT_FALSE(theHold.Holding());
}

TEST_F(Bracket, ReplaysAreSeenOnlyForUndoAndRedo) {
  bool replaying = false;
  BeginUndo(b, false);
  Change(1, &replaying);
  CancelUndo(b);  // a cancel restores, but it is no replay
  EXPECT_FALSE(replaying);
  EXPECT_FALSE(theHold.ReplayingUndoOrRedo());

  BeginUndo(b, false);
  Change(2, &replaying);
  AcceptUndo(b, WStr(L"two"));
  EXPECT_TRUE(theHold.Undo());
  EXPECT_TRUE(replaying);
  replaying = false;
  EXPECT_TRUE(theHold.Redo());
  EXPECT_TRUE(replaying);
  EXPECT_FALSE(theHold.ReplayingUndoOrRedo());
}

// An object whose evaluation raises `failure`.
struct Throwing : Object {
  std::exception_ptr failure;
  explicit Throwing(std::exception_ptr e) : failure(std::move(e)) {}
  ObjectState Eval(TimeValue) override { std::rethrow_exception(failure); }
};

TEST(NodeUsable, NodesWithAnObjectToEvaluate) {
  ResetCOREInterface();
  Scene& scene = GetCOREInterface()->GetScene();
  EXPECT_FALSE(IsNodeUsable(nullptr));
  EXPECT_TRUE(IsNodeUsable(scene.CreateNode(WStr(L"box"), new MeshObject())));
  EXPECT_FALSE(IsNodeUsable(scene.CreateNode(WStr(L"empty"), nullptr)));
  auto* stack = new DerivedObject(new MeshObject());
  stack->AddModifier(new XFormModifier());
  EXPECT_FALSE(IsNodeUsable(scene.CreateNode(WStr(L"transformed box"), stack)));
  EXPECT_FALSE(IsNodeUsable(scene.CreateNode(WStr(L"broken"), new Throwing(std::make_exception_ptr(EvaluationError("broken"))))));
  // Faults are not evaluation failures: they pass on.
  INode* index = scene.CreateNode(WStr(L"index fault"), new Throwing(std::make_exception_ptr(TabIndexError())));
  EXPECT_THROW(IsNodeUsable(index), TabIndexError);
  INode* memory = scene.CreateNode(WStr(L"out of memory"), new Throwing(std::make_exception_ptr(std::bad_alloc())));
  EXPECT_THROW(IsNodeUsable(memory), std::bad_alloc);
  ResetCOREInterface();
}

}  // namespace
