// theHold: recording levels, named steps, grouping, suspension, and what the code that runs
// during undo and redo sees and may do.

#include "host/core/hold.h"

#include <gtest/gtest.h>

#include "host/core/broadcast.h"
#include "host/core/hold_guard.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// What a restore object saw of the hold while it ran.
struct Seen {
  std::string what;  // "restore" or "redo"
  bool restoring;
  int isUndo;        // as Restoring reported it
  int isUndoArg;     // as passed to Restore (-1 for redo)
  bool redoing;
  bool replaying;      // Replaying
  bool undoOrRedo;     // ReplayingUndoOrRedo
  bool holding;
};

int liveRestores = 0;

// A value whose changes are undoable the usual way: Set records the old value while the
// hold is holding. Its restore objects put the value back through Set as well, so anything
// the hold records during replay would show up as an extra step.
struct Cell {
  int value = 0;
  std::vector<Seen> seen;
  bool nestedStepDuringReplay = false;  // replay opens and accepts a step of its own

  void Set(int v);
};

class CellRestore : public RestoreObj {
 public:
  CellRestore(Cell* cell, int before) : cell_(cell), before_(before) { ++liveRestores; }
  ~CellRestore() override { --liveRestores; }

  void Restore(int isUndo) override {
    Note("restore", isUndo);
    if (isUndo) after_ = cell_->value;
    Replay(before_);
  }
  void Redo() override {
    Note("redo", -1);
    Replay(after_);
  }

 private:
  void Note(const char* what, int arg) {
    int flag = -1;
    bool restoring = theHold.Restoring(flag);
    cell_->seen.push_back(
        Seen{what, restoring, flag, arg, theHold.Redoing(), theHold.Replaying(), theHold.ReplayingUndoOrRedo(),
             theHold.Holding()});
  }
  void Replay(int v) {
    if (cell_->nestedStepDuringReplay) {
      theHold.Begin();
      cell_->Set(v);
      theHold.Accept(L"during replay");
      EXPECT_FALSE(theHold.Undo()) << "no undo while one runs";
      EXPECT_FALSE(theHold.Redo()) << "no redo while an undo or redo runs";
    } else {
      cell_->Set(v);
    }
  }
  Cell* cell_;
  int before_, after_ = 0;
};

void Cell::Set(int v) {
  if (theHold.Holding()) theHold.Put(new CellRestore(this, value));
  value = v;
}

using Names = std::vector<WStr>;

class HoldTest : public ::testing::Test {
 protected:
  void SetUp() override { theHold.Reset(); }
  void TearDown() override {
    theHold.Reset();
    EXPECT_EQ(liveRestores, 0) << "every restore object is deleted";
  }
  // One named step that sets the cell to v.
  void Step(const wchar_t* name, int v) {
    theHold.Begin();
    cell.Set(v);
    theHold.Accept(name);
  }
  Cell cell;
};

TEST_F(HoldTest, HoldingOnlyBetweenBeginAndTheEnd) {
  EXPECT_FALSE(theHold.Holding());
  cell.Set(1);  // not recorded
  EXPECT_EQ(liveRestores, 0);
  theHold.Put(new CellRestore(&cell, 5));  // not holding: deleted at once
  EXPECT_EQ(liveRestores, 0);
  theHold.Begin();
  EXPECT_TRUE(theHold.Holding());
  theHold.Accept(L"empty");
  EXPECT_FALSE(theHold.Holding());
  EXPECT_TRUE(theHold.UndoNames().empty());
  EXPECT_FALSE(theHold.Undo());
  EXPECT_FALSE(theHold.Redo());
  EXPECT_EQ(cell.value, 1);
}

TEST_F(HoldTest, UndoAndRedoReplayStepsInOrder) {
  Step(L"a", 1);
  Step(L"b", 2);
  Step(L"c", 3);
  EXPECT_EQ(theHold.UndoNames(), (Names{L"a", L"b", L"c"}));
  EXPECT_TRUE(theHold.RedoNames().empty());

  ASSERT_TRUE(theHold.Undo());
  EXPECT_EQ(cell.value, 2);
  ASSERT_TRUE(theHold.Undo());
  EXPECT_EQ(cell.value, 1);
  EXPECT_EQ(theHold.UndoNames(), (Names{L"a"}));
  EXPECT_EQ(theHold.RedoNames(), (Names{L"c", L"b"})) << "the next to redo last";

  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(cell.value, 2);
  EXPECT_EQ(theHold.UndoNames(), (Names{L"a", L"b"}));
  EXPECT_EQ(theHold.RedoNames(), (Names{L"c"}));

  ASSERT_TRUE(theHold.Undo());
  ASSERT_TRUE(theHold.Undo());
  EXPECT_EQ(cell.value, 0);
  EXPECT_FALSE(theHold.Undo());
  EXPECT_EQ(cell.value, 0);
  for (int expected : {1, 2, 3}) {
    ASSERT_TRUE(theHold.Redo());
    EXPECT_EQ(cell.value, expected);
  }
  EXPECT_FALSE(theHold.Redo());
  EXPECT_EQ(theHold.UndoNames(), (Names{L"a", L"b", L"c"}));
}

// Each replayed step is announced before and after, with the value as it stands then; a
// call with nothing to replay announces nothing.
TEST_F(HoldTest, ReplaysAreAnnounced) {
  struct Heard {
    Cell* cell;
    std::vector<std::pair<int, int>> codes;  // code, value of the cell then
  } heard{&cell, {}};
  auto proc = [](void* param, NotifyInfo* info) {
    auto* h = static_cast<Heard*>(param);
    h->codes.emplace_back(info->intcode, h->cell->value);
  };
  for (int code : {NOTIFY_PRE_UNDO, NOTIFY_POST_UNDO, NOTIFY_PRE_REDO, NOTIFY_POST_REDO})
    RegisterNotification(proc, &heard, code);
  Step(L"a", 1);
  ASSERT_TRUE(theHold.Undo());
  ASSERT_TRUE(theHold.Redo());
  EXPECT_FALSE(theHold.Redo());
  UnRegisterNotification(proc, &heard);
  const std::vector<std::pair<int, int>> expected{
      {NOTIFY_PRE_UNDO, 1}, {NOTIFY_POST_UNDO, 0}, {NOTIFY_PRE_REDO, 0}, {NOTIFY_POST_REDO, 1}};
  EXPECT_EQ(heard.codes, expected);
}

TEST_F(HoldTest, NewStepClearsRedoButAnEmptyOneDoesNot) {
  Step(L"a", 1);
  Step(L"b", 2);
  ASSERT_TRUE(theHold.Undo());
  theHold.Begin();
  theHold.Accept(L"nothing");
  EXPECT_EQ(theHold.RedoNames(), (Names{L"b"}));
  Step(L"d", 4);
  EXPECT_TRUE(theHold.RedoNames().empty());
  EXPECT_FALSE(theHold.Redo());
  EXPECT_EQ(theHold.UndoNames(), (Names{L"a", L"d"}));
  ASSERT_TRUE(theHold.Undo());
  EXPECT_EQ(cell.value, 1);
}

TEST_F(HoldTest, NestedLevelsJoinTheirParent) {
  theHold.Begin();
  cell.Set(1);
  theHold.Begin();
  cell.Set(2);
  theHold.Accept(L"inner");
  EXPECT_TRUE(theHold.Holding());
  EXPECT_TRUE(theHold.UndoNames().empty()) << "an inner Accept makes no step of its own";
  cell.Set(3);
  theHold.Accept(L"outer");
  EXPECT_EQ(theHold.UndoNames(), (Names{L"outer"}));
  ASSERT_TRUE(theHold.Undo());
  EXPECT_EQ(cell.value, 0);
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(cell.value, 3);

  // An inner Cancel restores the inner changes only; the outer level goes on.
  theHold.Begin();
  cell.Set(4);
  theHold.Begin();
  cell.Set(5);
  theHold.Cancel();
  EXPECT_EQ(cell.value, 4);
  EXPECT_TRUE(theHold.Holding());
  theHold.Accept(L"outer2");
  EXPECT_EQ(theHold.UndoNames(), (Names{L"outer", L"outer2"}));
  ASSERT_TRUE(theHold.Undo());
  EXPECT_EQ(cell.value, 3);

  // Nested levels with nothing recorded make no step.
  theHold.Begin();
  theHold.Begin();
  theHold.Accept(L"inner");
  theHold.Accept(L"outer3");
  EXPECT_EQ(theHold.UndoNames(), (Names{L"outer"}));
}

TEST_F(HoldTest, CancelRestoresAndRecordsNothing) {
  cell.value = 7;
  theHold.Begin();
  cell.Set(1);
  cell.Set(2);
  theHold.Cancel();
  EXPECT_EQ(cell.value, 7);
  EXPECT_FALSE(theHold.Holding());
  EXPECT_TRUE(theHold.UndoNames().empty());
  EXPECT_TRUE(theHold.RedoNames().empty());
  ASSERT_EQ(cell.seen.size(), 2u);
  for (const Seen& s : cell.seen) {
    EXPECT_EQ(s.what, "restore");
    EXPECT_TRUE(s.restoring);
    EXPECT_EQ(s.isUndo, 0) << "a cancel is no undo";
    EXPECT_EQ(s.isUndoArg, 0);
    EXPECT_FALSE(s.redoing);
    EXPECT_TRUE(s.replaying) << "a cancel plays back what was recorded";
    EXPECT_FALSE(s.undoOrRedo) << "but it is no undo or redo";
    EXPECT_FALSE(s.holding);
  }
  EXPECT_EQ(liveRestores, 0) << "cancelled restore objects are deleted";
}

TEST_F(HoldTest, SuperAcceptGroupsStepsIntoOneNamedStep) {
  Step(L"before", 1);
  theHold.SuperBegin();
  Step(L"a", 2);
  Step(L"b", 3);
  theHold.SuperAccept(L"group");
  EXPECT_EQ(theHold.UndoNames(), (Names{L"before", L"group"}));

  // The grouped step undoes both, the later one first.
  ASSERT_TRUE(theHold.Undo());
  EXPECT_EQ(cell.value, 1);
  EXPECT_EQ(theHold.RedoNames(), (Names{L"group"}));
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(cell.value, 3);
  ASSERT_TRUE(theHold.Undo());
  ASSERT_TRUE(theHold.Undo());
  EXPECT_EQ(cell.value, 0);

  // A group with nothing accepted in it makes no step.
  theHold.Reset();
  theHold.SuperBegin();
  theHold.Begin();
  theHold.Accept(L"empty");
  theHold.SuperAccept(L"group");
  EXPECT_TRUE(theHold.UndoNames().empty());
}

TEST_F(HoldTest, SuperCancelUndoesTheStepsSinceSuperBegin) {
  Step(L"before", 1);
  theHold.SuperBegin();
  Step(L"a", 2);
  Step(L"b", 3);
  cell.seen.clear();
  theHold.SuperCancel();
  EXPECT_EQ(cell.value, 1);
  EXPECT_EQ(theHold.UndoNames(), (Names{L"before"}));
  EXPECT_TRUE(theHold.RedoNames().empty()) << "cancelled steps cannot be redone";
  ASSERT_EQ(cell.seen.size(), 2u);
  for (const Seen& s : cell.seen) {
    EXPECT_TRUE(s.restoring);
    EXPECT_EQ(s.isUndo, 0);
    EXPECT_FALSE(s.holding);
  }
  ASSERT_TRUE(theHold.Undo());
  EXPECT_EQ(cell.value, 0);
}

TEST_F(HoldTest, SuspendStopsRecording) {
  theHold.Begin();
  theHold.Suspend();
  EXPECT_FALSE(theHold.Holding());
  cell.Set(1);
  theHold.Suspend();
  theHold.Resume();
  EXPECT_FALSE(theHold.Holding()) << "suspensions nest";
  cell.Set(2);
  theHold.Resume();
  EXPECT_TRUE(theHold.Holding());
  cell.Set(3);
  theHold.Resume();  // one Resume too many changes nothing
  theHold.Suspend();
  EXPECT_FALSE(theHold.Holding());
  theHold.Resume();
  theHold.Accept(L"step");
  ASSERT_TRUE(theHold.Undo());
  EXPECT_EQ(cell.value, 2) << "only the change made while not suspended is undone";
}

TEST_F(HoldTest, ReplayIsVisibleToTheCodeItRunsAndRecordsNothing) {
  Step(L"a", 1);
  Step(L"b", 2);
  cell.nestedStepDuringReplay = true;
  cell.seen.clear();

  ASSERT_TRUE(theHold.Undo());
  EXPECT_EQ(cell.value, 1);
  ASSERT_EQ(cell.seen.size(), 1u);
  const Seen u = cell.seen[0];
  EXPECT_EQ(u.what, "restore");
  EXPECT_TRUE(u.restoring);
  EXPECT_EQ(u.isUndo, 1);
  EXPECT_EQ(u.isUndoArg, 1);
  EXPECT_FALSE(u.redoing);
  EXPECT_TRUE(u.replaying);
  EXPECT_TRUE(u.undoOrRedo);
  EXPECT_FALSE(u.holding);
  EXPECT_EQ(theHold.UndoNames(), (Names{L"a"})) << "nothing recorded while undoing";
  EXPECT_EQ(theHold.RedoNames(), (Names{L"b"}));

  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(cell.value, 2);
  ASSERT_EQ(cell.seen.size(), 2u);
  const Seen r = cell.seen[1];
  EXPECT_EQ(r.what, "redo");
  int isUndo = -1;
  EXPECT_FALSE(r.restoring);
  EXPECT_TRUE(r.redoing);
  EXPECT_TRUE(r.replaying);
  EXPECT_TRUE(r.undoOrRedo);
  EXPECT_FALSE(r.holding);
  EXPECT_EQ(theHold.UndoNames(), (Names{L"a", L"b"})) << "nothing recorded while redoing";
  EXPECT_TRUE(theHold.RedoNames().empty());

  // Afterwards the flags are down again and recording works.
  EXPECT_FALSE(theHold.Restoring(isUndo));
  EXPECT_EQ(isUndo, 0);
  EXPECT_FALSE(theHold.Redoing());
  EXPECT_FALSE(theHold.Replaying());
  EXPECT_FALSE(theHold.ReplayingUndoOrRedo());
  cell.nestedStepDuringReplay = false;
  Step(L"c", 3);
  EXPECT_EQ(theHold.UndoNames(), (Names{L"a", L"b", L"c"}));
}

TEST_F(HoldTest, UndoInsideAnOpenLevelStillRecordsNothing) {
  // A replay that happens while a level is open must not leave its changes in that level.
  Step(L"a", 1);
  theHold.Begin();
  ASSERT_TRUE(theHold.Undo());
  EXPECT_EQ(cell.value, 0);
  theHold.Accept(L"open");
  EXPECT_TRUE(theHold.UndoNames().empty());
  EXPECT_EQ(theHold.RedoNames(), (Names{L"a"}));
}

// What a scope opens on the hold, and whether it throws before closing it.
struct GuardCase {
  const char* what;
  bool callerLevel;  // a level of the caller's is open before the scope
  bool super, nested, suspend, fails;
  int value;    // the cell afterwards
  Names steps;  // the undo steps afterwards
};

TEST_F(HoldTest, AGuardPutsBackWhatAFailingScopeLeftOpen) {
  const GuardCase cases[] = {
      {"a plain step that closes", false, false, false, false, false, 2, {L"before", L"scope"}},
      {"a plain step that fails", false, false, false, false, true, 1, {L"before"}},
      {"a failing step inside a caller's level", true, false, false, false, true, 1, {L"before"}},
      {"a group with a nested level that fails", false, true, true, false, true, 1, {L"before"}},
      {"a suspended scope that fails", false, false, false, true, true, 1, {L"before"}},
      {"a suspended group that closes", false, true, true, true, false, 2, {L"before", L"scope"}},
  };
  for (const GuardCase& c : cases) {
    theHold.Reset();
    cell.value = 0;
    Step(L"before", 1);
    if (c.callerLevel) theHold.Begin();  // left open by the guard
    try {
      HoldGuard guard;
      if (c.super) theHold.SuperBegin();
      theHold.Begin();
      cell.Set(2);
      if (c.super) {
        theHold.Accept(L"inner");
        theHold.Begin();
      }
      if (c.nested) theHold.Begin();
      cell.Set(2);
      HoldSuspension suspension;
      if (!c.suspend) suspension.Resume();
      if (c.fails) throw std::runtime_error(c.what);
      if (c.nested) theHold.Accept(L"nested");
      theHold.Accept(L"scope");
      if (c.super) theHold.SuperAccept(L"scope");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(theHold.Suspended()) << c.what;
    EXPECT_EQ(theHold.Depth(), c.callerLevel ? 1u : 0u) << c.what;
    EXPECT_EQ(theHold.SuperDepth(), 0u) << c.what;
    if (c.callerLevel) theHold.Accept(L"caller");  // nothing of the scope is left in it
    EXPECT_EQ(cell.value, c.value) << c.what;
    EXPECT_EQ(theHold.UndoNames(), c.steps) << c.what;
  }
}

TEST_F(HoldTest, ResetForgetsStepsLevelsAndSuspension) {
  Step(L"a", 1);
  Step(L"b", 2);
  ASSERT_TRUE(theHold.Undo());
  theHold.SuperBegin();
  theHold.Begin();
  cell.Set(5);
  theHold.Suspend();

  theHold.Reset();
  EXPECT_EQ(liveRestores, 0);
  EXPECT_FALSE(theHold.Holding());
  EXPECT_TRUE(theHold.UndoNames().empty());
  EXPECT_TRUE(theHold.RedoNames().empty());
  EXPECT_FALSE(theHold.Undo());
  EXPECT_FALSE(theHold.Redo());

  theHold.Begin();
  EXPECT_TRUE(theHold.Holding()) << "no suspension left over";
  cell.Set(6);
  theHold.Accept(L"after");
  theHold.SuperAccept(L"stale group");  // the group was forgotten with the rest
  EXPECT_EQ(theHold.UndoNames(), (Names{L"after"}));
  ASSERT_TRUE(theHold.Undo());
  EXPECT_EQ(cell.value, 5);
}

}  // namespace
