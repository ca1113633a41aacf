// Parameter maps in the command panel: opened and closed through the class descriptor,
// controls that show the block's values through the dimension, a person's edits written
// through the block inside undo steps, and the user dialog procedure's messages and life.

#include "host/windows/param_map.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "host/core/hold.h"
#include "host/interface/core_interface.h"
#include "host/registry/class_desc.h"
#include "host/windows/custom_controls.h"
#include "host/windows/user_actions.h"
#include "tests/host/ui_test_util.h"

namespace {

// One fixture ties a four-parameter block description, its owner and a block to a class
// descriptor, and the tests drive that set from both ends: block calls are checked through control
// states, and simulated input through block values and the undo list. Open() has to run before a
// test uses map or dialog, which are null until then and go stale once editing ends. The hold, the
// current time and the rollup window are shared by the whole process, so the fixture resets the
// first two and ends editing around each test.
enum : ParamID { kWidth = 1, kOn = 2, kMode = 3, kLoose = 4 };

// Shown values are twice the stored ones.
class Doubling : public ParamDimension {
 public:
  // Stored to shown, with UnConvert as the exact inverse: a stored 10 shows as 20, and a typed 8
  // is stored as 4. A factor of two is exact in floating point, so the tests can compare results
  // with EXPECT_EQ.
  float Convert(float v) override { return v * 2.0f; }
  float UnConvert(float v) override { return v / 2.0f; }
};
// Parameter definitions keep only a pointer to this object, so it lives at namespace scope and
// outlasts every descriptor built from them.
Doubling doubling;

// Create returns null because the tests build the block and its owner by hand; the descriptor is
// used only to open, close and invalidate the rollouts.
class TestDesc : public ClassDesc2 {
 public:
  int IsPublic() override { return 1; }
  ReferenceTarget* Create(bool) override { return nullptr; }
  const wchar_t* ClassName() override { return L"MapTest"; }
  SClass_ID SuperClassID() override { return SHAPE_CLASS_ID; }
  Class_ID ClassID() override { return Class_ID(1, 2); }
  const wchar_t* Category() override { return L""; }
  HINSTANCE HInstance() override { return uitest::Module(); }
};

std::vector<ParamDef> Params() {
  ParamDef width;
  width.id = kWidth;
  width.internalName = L"width";
  width.type = TYPE_FLOAT;
  width.flags = P_ANIMATABLE;
  width.localNameID = 2;
  width.def.f = 10.0f;
  // The range is in stored units. The spinner must show it converted, so 50 here becomes a maximum
  // of 100 there.
  width.hasRange = true;
  width.rangeMin.f = 0.0f;
  width.rangeMax.f = 50.0f;
  // Map 0, with the edit box 30 and the spinner 31 acting on one value; 0.5 is the spinner's step
  // scale.
  width.ui = ParamUIDesc{0, CTRL_SPINNER, {30, 31}, 0.5f, {}};
  width.dim = &doubling;
  ParamDef on;
  on.id = kOn;
  on.internalName = L"on";
  on.type = TYPE_BOOL;
  on.localNameID = 3;
  on.ui = ParamUIDesc{0, CTRL_CHECKBOX, {32}, 0.0f, {}};
  ParamDef mode;
  mode.id = kMode;
  mode.internalName = L"mode";
  mode.type = TYPE_INT;
  mode.localNameID = 4;
  // A default other than zero lets the tests tell a restored value from an empty one.
  mode.def.i = 1;
  // The three string ids fill the combo box in this order, and the block stores the position in
  // the list: 2 selects the item shown as "Third".
  mode.ui = ParamUIDesc{0, CTRL_INT_COMBO, {33}, 0.0f, {5, 6, 7}};
  ParamDef loose;  // bound to another map: this rollout leaves it alone
  loose.id = kLoose;
  loose.internalName = L"loose";
  loose.type = TYPE_BOOL;
  // Control 34 exists in the same dialog, so the tests can check that map 0 does not touch it.
  loose.ui = ParamUIDesc{1, CTRL_CHECKBOX, {34}, 0.0f, {}};
  return {width, on, mode, loose};
}

// A snapshot taken while the message is handled, because by the end of the test the block has
// moved on and the dialog may be gone.
struct Seen {
  UINT msg;
  WPARAM wParam;
  LONG_PTR userData;
  int modeInBlock;
};

// Results go to a vector and a counter owned by the test, reached through pointers, since the
// procedure deletes itself and cannot be asked anything afterwards. The vector and counter must
// outlive it.
class RecordingProc : public ParamMap2UserDlgProc {
 public:
  RecordingProc(std::vector<Seen>* seen, int* deleted) : seen_(seen), deleted_(deleted) {}
  INT_PTR DlgProc(TimeValue, IParamMap2* map, HWND hwnd, UINT msg, WPARAM wParam, LPARAM) override {
    // The map can outlive its block, so a missing block is recorded as -1, which is none of the
    // choices 0 to 2.
    IParamBlock2* b = map->GetParamBlock();
    seen_->push_back(Seen{msg, wParam, GetWindowLongPtrW(hwnd, GWLP_USERDATA), b ? b->GetInt(kMode) : -1});
    return msg == WM_INITDIALOG ? TRUE : FALSE;
  }
  void DeleteThis() override {
    // Counted before the delete, because deleted_ is a member and cannot be read once the object
    // is gone.
    ++*deleted_;
    delete this;
  }

 private:
  std::vector<Seen>* seen_;
  int* deleted_;
};

class ParamMapTest : public ::testing::Test {
 protected:
  ParamMapTest()
      : desc(0, L"maptest", 0, nullptr, P_AUTO_CONSTRUCT | P_AUTO_UI, 1, 0, {{0, 201, 1, 0, 0, nullptr}}, Params()),
        block(new IParamBlock2(&desc, &owner)) {
    classDesc.AddParamBlockDesc(&desc);
    // BeginEditParams is handed the owner and not the block, so the two are tied together before
    // any test opens the rollouts.
    owner.ReplaceReference(0, block.get());
    theHold.Reset();
    GetCOREInterface()->SetTime(0);
  }
  ~ParamMapTest() override {
    // The destructor body runs before the members are destroyed, so the rollouts close while the
    // description, owner and block still exist. Tests that already closed them come through here
    // again, so a repeated close has to be harmless.
    classDesc.EndEditParams(nullptr, &owner, 0, nullptr);
    theHold.Reset();
    GetCOREInterface()->SetTime(0);
  }
  // Fetches the map after BeginEditParams, since the block has one only while the rollouts are
  // open. A failed assertion here leaves this helper but not the calling test, which then goes on
  // with a null dialog.
  void Open() {
    classDesc.BeginEditParams(GetCOREInterface(), &owner, 0, nullptr);
    map = block->GetMap(0);
    ASSERT_NE(map, nullptr);
    dialog = map->GetHWnd();
  }
  // Dereferences the optional state unchecked, so the id must belong to a control of the open
  // dialog.
  ControlState State(int id) const { return *ReadControlState(GetDlgItem(dialog, id)); }
  static size_t Steps() { return theHold.UndoNames().size(); }

  // Declaration order matters: the block is built from the addresses of desc and owner, and being
  // declared after them it is destroyed first.
  TestDesc classDesc;
  ParamBlockDesc2 desc;
  ReferenceMaker owner;
  std::unique_ptr<IParamBlock2> block;
  IParamMap2* map = nullptr;
  HWND dialog = nullptr;
  std::vector<Seen> seen;
  int deleted = 0;
};

TEST_F(ParamMapTest, OpeningMakesAPanelThatShowsTheBlock) {
  IRollupWindow* rollup = GetCommandPanelRollup();
  const int panels = rollup->GetNumPanels();
  // Both values differ from their defaults and are set before opening, so the controls can only be
  // right if opening reads the block.
  block->SetValue(kOn, 0, 1);
  block->SetValue(kMode, 0, 2);
  Open();
  EXPECT_EQ(rollup->GetNumPanels(), panels + 1);
  EXPECT_EQ(rollup->GetPanelTitle(rollup->GetPanelIndex(dialog)), L"Bound rollout");
  EXPECT_EQ(map->GetIRollup(), rollup);
  EXPECT_EQ(map->GetParamBlock(), block.get());
  EXPECT_EQ(classDesc.EditedObject(), &owner);
  EXPECT_EQ(GetWindowLongPtrW(dialog, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(map));

  EXPECT_EQ(State(31).value, 20.0);  // 10 shown doubled
  EXPECT_EQ(State(30).text, L"20.0");
  EXPECT_EQ(State(32).checked, true);
  EXPECT_EQ(State(33).items, (std::vector<std::wstring>{L"First", L"Second", L"Third"}));
  EXPECT_EQ(State(33).selected, 2);
  EXPECT_EQ(State(34).checked, false);  // another map's control
  ISpinnerControl* s = GetISpinner(GetDlgItem(dialog, 31));
  EXPECT_EQ(s->GetMax(), 100.0f);  // the range, shown doubled
  // The scale is passed on as given, unlike the range, which goes through the dimension.
  EXPECT_EQ(s->GetScale(), 0.5f);
  ReleaseISpinner(s);

  // Opening again changes nothing; closing removes the panel.
  classDesc.BeginEditParams(nullptr, &owner, 0, nullptr);
  EXPECT_EQ(block->GetMap(0), map);
  classDesc.EndEditParams(nullptr, &owner, 0, nullptr);
  EXPECT_EQ(block->GetMap(0), nullptr);
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_EQ(rollup->GetNumPanels(), panels);
  EXPECT_EQ(classDesc.EditedObject(), nullptr);
}

// Each edit arrives in shown units and is stored through UnConvert: 30 becomes 15 and the typed 8
// becomes 4. The undo names are the display names, such as "Switch" for the parameter whose
// internal name is "on".
TEST_F(ParamMapTest, APersonsEditsGoThroughTheBlockAsOneUndoStepEach) {
  Open();
  ASSERT_EQ(UserSetSpinner(dialog, 31, 30.0f), UserResult::Done);
  EXPECT_EQ(block->GetFloat(kWidth), 15.0f);  // unconverted
  ASSERT_EQ(UserSetCheck(dialog, 32, true), UserResult::Done);
  EXPECT_EQ(block->GetInt(kOn), 1);
  ASSERT_EQ(UserSelectCombo(dialog, 33, 0), UserResult::Done);
  EXPECT_EQ(block->GetInt(kMode), 0);
  ASSERT_EQ(UserTypeText(dialog, 30, L"8"), UserResult::Done);
  EXPECT_EQ(block->GetFloat(kWidth), 4.0f);
  EXPECT_EQ(theHold.UndoNames(), (std::vector<WStr>{L"Width", L"Switch", L"Mode", L"Width"}));

  // Undo puts the values back, and the controls follow the block.
  theHold.Undo();
  // The first undo took back the typed width, 4 to 15, and this one the combo choice, 0 to 1. The
  // spinner edit stays, so 15 is shown as 30.
  theHold.Undo();
  EXPECT_EQ(block->GetInt(kMode), 1);
  EXPECT_EQ(State(33).selected, 1);
  EXPECT_EQ(State(31).value, 30.0);

  // A spinner above its range is held at the limit.
  UserSetSpinner(dialog, 31, 1000.0f);
  // Unclamped, 1000 would be stored as 500. The limit is 50, which the spinner shows as 100.
  EXPECT_EQ(block->GetFloat(kWidth), 50.0f);
}

TEST_F(ParamMapTest, ADragIsOneStepAndACancelledDragLeavesNothing) {
  Open();
  // The intermediate values 22 and 24 are part of the same step; only the last, 26, remains,
  // stored as 13.
  ASSERT_EQ(UserDragSpinner(dialog, 31, {22.0f, 24.0f, 26.0f}), UserResult::Done);
  EXPECT_EQ(block->GetFloat(kWidth), 13.0f);
  EXPECT_EQ(Steps(), 1u);
  // The last argument ends the drag as cancelled. Its values would have been stored as 20 and 30,
  // but the block returns to 13 and the earlier drag's step stays the only one.
  ASSERT_EQ(UserDragSpinner(dialog, 31, {40.0f, 60.0f}, false), UserResult::Done);
  EXPECT_EQ(block->GetFloat(kWidth), 13.0f);
  EXPECT_EQ(State(31).value, 26.0);
  EXPECT_EQ(Steps(), 1u);
  EXPECT_FALSE(theHold.Holding());
}

// An accessor with a fault: it throws after the value was stored (and recorded).
class FaultyAccessor : public PBAccessor {
 public:
  void Set(PB2Value&, ReferenceMaker*, ParamID, int, TimeValue) override {
    if (armed) throw TabIndexError();
  }
  // Off while the rollouts open, so that the exception can come only from the edit under test.
  bool armed = false;
};

TEST_F(ParamMapTest, ASetThatFailsIsCancelledAndPassesOn) {
  FaultyAccessor faulty;
  // Changes the live description in place, for every parameter, so whichever control is used
  // reaches the throwing Set.
  for (ParamDef& d : desc.params) d.accessor = &faulty;
  Open();
  faulty.armed = true;
  struct Case {
    const char* what;
    std::function<void()> edit;
  };
  const Case cases[] = {
      {"a check box", [&] { UserSetCheck(dialog, 32, true); }},
      {"a combo box", [&] { UserSelectCombo(dialog, 33, 2); }},
      {"a typed value", [&] { UserTypeText(dialog, 30, L"8"); }},
      {"a drag", [&] { UserDragSpinner(dialog, 31, {22.0f, 24.0f}); }},
  };
  // Every failed edit must restore the defaults, which is what lets the cases share one dialog and
  // makes their order irrelevant.
  for (const Case& c : cases) {
    EXPECT_THROW(c.edit(), TabIndexError) << c.what;
    EXPECT_EQ(theHold.Depth(), 0u) << c.what;  // no step left open, none accepted
    EXPECT_TRUE(theHold.UndoNames().empty()) << c.what;
    EXPECT_EQ(block->GetInt(kOn), 0) << c.what;  // what the set stored is put back
    EXPECT_EQ(block->GetInt(kMode), 1) << c.what;
    EXPECT_EQ(block->GetFloat(kWidth), 10.0f) << c.what;
  }
  // The next drag is a step of its own again.
  faulty.armed = false;
  ASSERT_EQ(UserDragSpinner(dialog, 31, {22.0f, 24.0f}), UserResult::Done);
  EXPECT_EQ(theHold.UndoNames(), (std::vector<WStr>{L"Width"}));
  // The accessor is a local, destroyed before the fixture's destructor closes the rollouts, so the
  // description must drop its pointers here.
  for (ParamDef& d : desc.params) d.accessor = nullptr;
}

TEST_F(ParamMapTest, ChangesFromElsewhereAndTimeChangesShowInTheControls) {
  Open();
  block->SetValue(kMode, 0, 0);
  EXPECT_EQ(State(33).selected, 0);
  // Keys of 10 at time 0 and 20 at time 100 show as 40 at the second key. Halfway, the stored
  // value is 15 and shows as 30. The brackets appear only when the current time is on a key.
  block->SetKey(kWidth, 0, 10.0f);
  block->SetKey(kWidth, 100, 20.0f);
  GetCOREInterface()->SetTime(100);
  EXPECT_EQ(State(31).value, 40.0);
  ISpinnerControl* s = GetISpinner(GetDlgItem(dialog, 31));
  EXPECT_TRUE(s->GetKeyBrackets());
  GetCOREInterface()->SetTime(50);
  EXPECT_EQ(State(31).value, 30.0);
  EXPECT_FALSE(s->GetKeyBrackets());
  ReleaseISpinner(s);
  classDesc.InvalidateUI(&desc, kWidth);
  EXPECT_EQ(classDesc.LastInvalidatedParam(), kWidth);
}

TEST_F(ParamMapTest, TheUserProcedureIsInitializedSeesChoicesFirstAndIsReleased) {
  Open();
  // The dialog is already open, so the new procedure must get WM_INITDIALOG at once. The
  // description takes ownership of the raw pointer.
  desc.SetUserDlgProc(0, new RecordingProc(&seen, &deleted));
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen[0].msg, UINT(WM_INITDIALOG));
  // The user data is set before this message, so a procedure can already rely on it while
  // initializing.
  EXPECT_NE(seen[0].userData, 0);

  UserSelectCombo(dialog, 33, 2);
  ASSERT_EQ(seen.back().msg, UINT(WM_COMMAND));
  EXPECT_EQ(seen.back().wParam, MAKEWPARAM(33, CBN_SELCHANGE));
  EXPECT_EQ(seen.back().modeInBlock, 1);  // before the map wrote the choice
  EXPECT_EQ(block->GetInt(kMode), 2);

  // A second procedure replaces (and releases) the first.
  std::vector<Seen> seen2;
  desc.SetUserDlgProc(0, new RecordingProc(&seen2, &deleted));
  EXPECT_EQ(deleted, 1);
  classDesc.EndEditParams(nullptr, &owner, 0, nullptr);
  // WM_DESTROY is the last message delivered, and the release follows it; the other order would
  // call a deleted object.
  EXPECT_EQ(seen2.back().msg, UINT(WM_DESTROY));
  EXPECT_EQ(deleted, 2);
  // Closing also clears the stored pointer, so the next opening cannot reach the released
  // procedure.
  EXPECT_EQ(desc.GetMap(0)->dlgProc, nullptr);

  // The rollouts open again cleanly, and a procedure given while closed comes with them.
  std::vector<Seen> seen3;
  desc.SetUserDlgProc(0, new RecordingProc(&seen3, &deleted));
  Open();
  ASSERT_FALSE(seen3.empty());
  EXPECT_EQ(seen3[0].msg, UINT(WM_INITDIALOG));
  classDesc.EndEditParams(nullptr, &owner, 0, nullptr);
  EXPECT_EQ(deleted, 3);
}

TEST_F(ParamMapTest, AnotherObjectsRolloutsCloseTheFirstAndADeletedBlockUnbinds) {
  Open();
  ReferenceMaker other;
  std::unique_ptr<IParamBlock2> otherBlock(new IParamBlock2(&desc, &other));
  other.ReplaceReference(0, otherBlock.get());
  // One descriptor edits one object at a time, so opening for the second owner closes the first
  // owner's dialog without an explicit end.
  classDesc.BeginEditParams(nullptr, &other, 0, nullptr);
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_EQ(block->GetMap(0), nullptr);
  IParamMap2* second = otherBlock->GetMap(0);
  ASSERT_NE(second, nullptr);
  HWND d = second->GetHWnd();

  // The block dies while its map is open. The map must drop its pointer yet stay usable until
  // editing ends.
  otherBlock.reset();
  EXPECT_EQ(second->GetParamBlock(), nullptr);
  EXPECT_EQ(UserSetSpinner(d, 31, 3.0f), UserResult::Done);  // nothing to write, nothing breaks
  second->Invalidate();
  // Closing still has to find and destroy the map, although the block that led to it is gone.
  classDesc.EndEditParams(nullptr, &other, 0, nullptr);
  EXPECT_FALSE(IsWindow(d));
}

TEST(ParamMap, CreationWithoutABlockOrTemplateReleasesTheProcedure) {
  std::vector<Seen> seen;
  int deleted = 0;
  // Ownership of the procedure passes with the call even when creation fails, so the caller must
  // not delete it after a null result.
  EXPECT_EQ(CreateCPParamMap2(0, nullptr, nullptr, uitest::Module(), 201, L"", 0, new RecordingProc(&seen, &deleted)),
            nullptr);
  EXPECT_EQ(deleted, 1);
  ParamBlockDesc2 desc(0, L"none", 0, nullptr, 0, 1, 0, {{0, 999, 0, 0, 0, nullptr}}, Params());
  ReferenceMaker owner;
  IParamBlock2 block(&desc, &owner);
  // Here the block is present but template 999 does not exist; the release rule is the same as for
  // the missing block.
  EXPECT_EQ(CreateCPParamMap2(0, &block, nullptr, uitest::Module(), 999, L"", 0, new RecordingProc(&seen, &deleted)),
            nullptr);
  EXPECT_EQ(deleted, 2);
  DestroyCPParamMap2(nullptr);
}

}  // namespace
