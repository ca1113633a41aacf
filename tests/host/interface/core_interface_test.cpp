// Interface: time and its callbacks, the unit scale, node lookup, and the reset to a new
// scene.

#include "host/interface/core_interface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "host/core/hold.h"
#include "tests/host/scene_test_util.h"

using scenetest::Recorder;

namespace {

// Records the times it hears and runs an optional action on each.
class TimeWatcher : public TimeChangeCallback {
 public:
  void TimeChanged(TimeValue t) override {
    // The time is stored before the action runs, so if the action calls SetTime again, the later
    // time lands after this one in the list.
    times.push_back(t);
    if (onChange) onChange(t);
  }
  std::vector<TimeValue> times;
  std::function<void(TimeValue)> onChange;
};

class CoreInterfaceTest : public ::testing::Test {
 protected:
  // The member ip is bound before this body runs, so the reset must keep the same interface
  // object, or ip would dangle.
  CoreInterfaceTest() { ResetCOREInterface(); }
  ~CoreInterfaceTest() override { ResetCOREInterface(); }
  Interface& ip = *GetCOREInterface();
};

TEST_F(CoreInterfaceTest, SetTimeTellsEveryCallbackOnlyWhenTheTimeChanges) {
  TimeWatcher a, b;
  ip.RegisterTimeChangeCallback(&a);
  ip.RegisterTimeChangeCallback(&b);
  ip.RegisterTimeChangeCallback(&a);  // once is enough
  ip.RegisterTimeChangeCallback(nullptr);

  ip.SetTime(160);
  ip.SetTime(160);
  // Starting from 0, the three calls make two changes: 160 is heard, the repeat is not, and -80
  // shows that negative times are not clamped.
  ip.SetTime(-80);
  EXPECT_EQ(ip.GetTime(), -80);
  EXPECT_EQ(a.times, (std::vector<TimeValue>{160, -80}));
  EXPECT_EQ(b.times, a.times);

  ip.UnRegisterTimeChangeCallback(&a);
  ip.SetTime(0);
  EXPECT_EQ(a.times.size(), 2u);
  // The move from -80 to 0 is the third change for b, while a stays at two because its single
  // removal also undid the repeated registration.
  EXPECT_EQ(b.times.size(), 3u);
}

TEST_F(CoreInterfaceTest, CallbacksMayUnregisterThemselvesAndOthersDuringTheCall) {
  TimeWatcher self, victim, last;
  // The list of callbacks shrinks while SetTime is going through it; last must still be reached,
  // and reached once per change.
  self.onChange = [&](TimeValue) {
    ip.UnRegisterTimeChangeCallback(&self);
    ip.UnRegisterTimeChangeCallback(&victim);
  };
  ip.RegisterTimeChangeCallback(&self);
  ip.RegisterTimeChangeCallback(&victim);
  ip.RegisterTimeChangeCallback(&last);

  ip.SetTime(10);
  ip.SetTime(20);
  EXPECT_EQ(self.times, (std::vector<TimeValue>{10}));
  EXPECT_TRUE(victim.times.empty());  // unregistered before its turn
  EXPECT_EQ(last.times, (std::vector<TimeValue>{10, 20}));
}

TEST_F(CoreInterfaceTest, ACallbackThatMovesTheTimeOnLeavesNoOneWithTheOldTime) {
  TimeWatcher mover, other;
  mover.onChange = [&](TimeValue t) {
    // The test for 10 stops the recursion: the nested call brings 20 back here, and that sets
    // nothing further.
    if (t == 10) ip.SetTime(20);
  };
  ip.RegisterTimeChangeCallback(&mover);
  ip.RegisterTimeChangeCallback(&other);
  ip.SetTime(10);
  EXPECT_EQ(ip.GetTime(), 20);
  EXPECT_EQ(mover.times, (std::vector<TimeValue>{10, 20}));
  // The outer call for 10 must not go on to this callback once the time is 20, nor tell it 20
  // twice.
  EXPECT_EQ(other.times, (std::vector<TimeValue>{20}));
}

TEST_F(CoreInterfaceTest, UnitScaleTakesOnlyPositiveFiniteRatios) {
  EXPECT_EQ(ip.GetSystemUnitScale(0), 1.0);
  ip.SetSystemUnitScale(2.54);
  // The scale is already 2.54 rather than the default 1.0, so a bad value that reset the scale
  // would show up as well as one that was stored.
  for (double bad : {0.0, -1.0, double(NAN), double(INFINITY)}) ip.SetSystemUnitScale(bad);
  EXPECT_EQ(ip.GetSystemUnitScale(0), 2.54);
}

TEST_F(CoreInterfaceTest, NodesAreFoundByHandleInTheScene) {
  INode* n = ip.GetScene().CreateNode(L"n", new SplineShape());
  // Copied now because the node can't be read once it is deleted.
  const uint32_t handle = n->GetHandle();
  EXPECT_EQ(ip.GetINodeByHandle(handle), n);
  ip.GetScene().DeleteNode(n);
  EXPECT_EQ(ip.GetINodeByHandle(handle), nullptr);
}

TEST_F(CoreInterfaceTest, ResetGivesANewEmptySceneWithDefaults) {
  // An empty step, there only to give the hold something to record before the reset.
  struct Step : RestoreObj {
    void Restore(int) override {}
    void Redo() override {}
  };
  Interface* before = GetCOREInterface();
  Scene* scene = &ip.GetScene();
  INode* n = ip.GetScene().CreateNode(L"n", new SplineShape());
  const uint32_t handle = n->GetHandle();
  Recorder block(n);
  TimeWatcher watcher;
  ip.RegisterTimeChangeCallback(&watcher);
  ip.SetTime(50);
  ip.SetSystemUnitScale(3.0);
  theHold.Begin();
  theHold.Put(new Step());
  theHold.Accept(L"step");

  ResetCOREInterface();
  EXPECT_EQ(GetCOREInterface(), before);
  EXPECT_EQ(&ip.GetScene(), scene);
  EXPECT_EQ(ip.GetScene().NodeCount(), 0);
  EXPECT_EQ(ip.GetINodeByHandle(handle), nullptr);
  EXPECT_EQ(block.Ref(), nullptr);
  EXPECT_EQ(ip.GetTime(), 0);
  EXPECT_EQ(ip.GetSystemUnitScale(0), 1.0);
  EXPECT_TRUE(theHold.UndoNames().empty());
  ip.SetTime(100);
  // Neither the return to 0 nor the move to 100 is heard, so the reset drops registrations without
  // telling them.
  EXPECT_EQ(watcher.times, (std::vector<TimeValue>{50}));
  // Handles are not reused across a reset, so an old handle can't find a new node.
  EXPECT_NE(ip.GetScene().CreateNode(L"again", nullptr)->GetHandle(), handle);
}

}  // namespace
