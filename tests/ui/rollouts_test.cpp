// The Path, Distribution, Modulation, Transform and About rollouts, driven through the host
// as a person would: the rollouts open with BeginEditParams, the controls take the User*
// actions, undo goes through theHold.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../plugin/plugin_fixture.h"
#include "host/paramblock/param_desc.h"
#include "host/windows/controls.h"
#include "host/windows/custom_controls.h"
#include "host/windows/param_map.h"
#include "host/windows/rollup.h"
#include "host/windows/ui_services.h"
#include "host/windows/user_actions.h"
#include "plugin/explode.h"
#include "ui/about_links.h"
#include "ui/about_rollout.h"
#include "ui/distribution_rollout.h"
#include "ui/modulation_rollout.h"
#include "ui/path_rollout.h"
#include "ui/pick_mode.h"
#include "ui/shapes_rollout.h"
#include "ui/transform_rollout.h"

namespace {

using plugintest::Poly;

// Drives the object's rollouts through simulated control actions and compares what each action
// leaves in the control, the parameter block and the reader's snapshot, often with the undo list
// as well. Make has to run before Open, because Open works through obj. Source nodes may be
// appended before the rollouts open or while they are showing. The destructor ends an edit that is
// still open and resets the launcher and both address variables, so a test that stops at a failed
// assertion does not pass them on to the next.
struct Rollouts : plugintest::PluginFixture {
  ~Rollouts() override {
    if (open_) obj->EndEditParams(GetCOREInterface(), 0, nullptr);
    // One test installs a launcher that captures a vector local to that test by reference. The
    // empty function drops whatever launcher is still set.
    SetUrlLauncher({});
    unsetenv(kProductUrlVariable);
    unsetenv(kManualUrlVariable);
  }

  void Make() { obj = NewTressor(L"Tressor01", &own); }

  // Opens the rollouts and gives every map its procedure.
  void Open() {
    // The edit begins first, so the procedures below are attached to rollouts that are already
    // open. The transform table, for example, must exist as soon as Open returns.
    obj->BeginEditParams(GetCOREInterface(), 0, nullptr);
    open_ = true;
    ParamBlockDesc2* desc = obj->pblock2->GetDesc();
    desc->SetUserDlgProc(0, new TressorShapesDlgProc(obj));
    desc->SetUserDlgProc(1, new TressorPathDlgProc(obj));
    desc->SetUserDlgProc(2, new TressorDistributionDlgProc(obj));
    desc->SetUserDlgProc(4, new TressorModulationDlgProc(obj));
    desc->SetUserDlgProc(3, new TressorTransformDlgProc(obj));
    desc->SetUserDlgProc(6, new TressorAboutDlgProc(obj));
  }
  void Close() {
    obj->EndEditParams(GetCOREInterface(), 0, nullptr);
    open_ = false;
  }

  // The object's own reader, not a copy: tests see what the procedures write to it, and Select
  // writes to it in turn.
  TR_ParamReader& snap() { return *obj->reader; }
  // The result is dereferenced without a test, so id must name a control that exists in the
  // dialog.
  static ControlState State(HWND dialog, int id) { return *ReadControlState(GetDlgItem(dialog, id)); }
  // A control that reports no text reads as an empty string.
  static std::wstring Text(HWND dialog, int id) { return State(dialog, id).text.value_or(L""); }

  // Two source nodes (the second with splines of 4, 4 and 5 knots), the first selected.
  void AddSources() {
    a = SplineNode(L"Star", {Poly({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, true)});
    b = SplineNode(L"Ring", {Poly({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}),
                             Poly({{0, 0, 1}, {2, 0, 1}, {2, 2, 1}, {0, 2, 1}}),
                             Poly({{0, 0, 2}, {1, 0, 2}, {2, 0, 2}, {2, 1, 2}, {2, 2, 2}})},
                   Point3(10, 0, 0));
    // The order of the two calls matters: position 0 becomes the star with 4 knots and position 1
    // the ring with 4 + 4 + 5 = 13, the numbers the vertex label shows.
    Append(obj, a);
    Append(obj, b);
    Evaluate(own);
    Select(0);
  }
  // Writes the parameter and the snapshot's copy together, so an update called right afterwards
  // sees the new selection without an evaluation in between. Passing -1 leaves no node selected.
  // Controls already showing are not redrawn by this; tests call UpdateTransformControls for that.
  void Select(int p) {
    obj->pblock2->SetValue(pb_SelectedNodeIndex, 0, p);
    snap().current.selectedNode = p;
  }
  void SelectOnly(INode* n) { GetCOREInterface()->SelectNode(n, true); }

  Tressor* obj = nullptr;
  INode* own = nullptr;
  INode* a = nullptr;
  INode* b = nullptr;

 private:
  // True from Open until Close, so that the destructor does not end the same edit twice.
  bool open_ = false;
};

// The panel of `dialog` in the command panel: {visible, open}.
std::pair<bool, bool> Panel(HWND dialog) {
  IRollupWindow* rollup = GetCommandPanelRollup();
  const int i = rollup->GetPanelIndex(dialog);
  // A dialog the rollup does not hold fails the test here rather than through a misleading pair of
  // flags.
  EXPECT_GE(i, 0);
  return {rollup->IsPanelVisible(i), rollup->IsPanelOpen(i) != 0};
}

TEST_F(Rollouts, PanelsWhileCreatingAndWhenModifying) {
  Make();
  // Set before Open, because the panels are shown or hidden according to it when the rollouts
  // open.
  obj->creating = true;
  Open();
  // Reads the snapshot's handles afresh on each call. After Close the same call therefore returns
  // the cleared fields, where a stored list would still hold the old windows.
  const auto all = [&] {
    return std::vector<HWND>{snap().shapesRollout, snap().pathRollout, snap().distributionRollout,
                             snap().transformRollout, snap().modulationRollout, snap().aboutRollout};
  };
  for (HWND d : all()) ASSERT_NE(d, nullptr);
  for (HWND d : all()) {
    const bool about = d == snap().aboutRollout;
    // While creating, About is visible and open, and the other five are neither.
    EXPECT_EQ(Panel(d), std::make_pair(about, about));
  }
  Close();
  for (HWND d : all()) EXPECT_EQ(d, nullptr);
  EXPECT_EQ(snap().nodeListView, nullptr);
  EXPECT_EQ(snap().transformControls, nullptr);

  obj->creating = false;
  Open();
  for (HWND d : all()) {
    const bool closed = d == snap().aboutRollout || d == snap().modulationRollout;
    // When modifying, all six panels are visible, but About and Modulation start closed.
    EXPECT_EQ(Panel(d), std::make_pair(true, !closed));
  }
  EXPECT_EQ(Text(snap().aboutRollout, 1585), obj->RolloutString(1139));
  // Without this check the line above would also pass if the string were missing, since a blank
  // label reads as an empty string too.
  EXPECT_FALSE(obj->RolloutString(1139).empty());
}

TEST_F(Rollouts, ProceduresIgnoreMessagesWithoutOwnerOrMap) {
  Make();
  Open();
  // These procedures are not handed to a descriptor, so the loop frees each one itself with
  // DeleteThis.
  std::vector<ParamMap2UserDlgProc*> procs = {new TressorPathDlgProc(nullptr), new TressorDistributionDlgProc(nullptr),
                                              new TressorModulationDlgProc(nullptr), new TressorTransformDlgProc(nullptr),
                                              new TressorAboutDlgProc(nullptr)};
  for (ParamMap2UserDlgProc* p : procs) {
    // The map pointer is null as well as the owner. Any real dialog serves here, so all the
    // procedures get the path rollout's handle.
    EXPECT_EQ(p->DlgProc(0, nullptr, snap().pathRollout, WM_INITDIALOG, 0, 0), FALSE);
    EXPECT_EQ(p->DlgProc(0, nullptr, snap().pathRollout, WM_COMMAND, 1130, 0), FALSE);
    p->DeleteThis();
  }
  // An unknown control changes nothing.
  EXPECT_EQ(UserClick(snap().pathRollout, 1999), UserResult::NoControl);
}

TEST_F(Rollouts, PathLabelFollowsPickAndRemoveIsOneStep) {
  Make();
  INode* path = SplineNode(L"Curve", {Poly({{0, 0, 0}, {5, 5, 0}, {10, 0, 0}})});
  Open();
  HWND dlg = snap().pathRollout;
  EXPECT_EQ(Text(dlg, 1011), L"no path selected");

  // One call has to bring the parameter, the snapshot and the label into step, and the next three
  // lines check them in that order.
  SetPathNode(*obj, path);  // what the Pick-path pick does
  EXPECT_EQ(obj->pblock2->GetINode(pb_path), path);
  EXPECT_EQ(snap().current.path.node, path);
  EXPECT_EQ(Text(dlg, 1011), L"Curve");

  // Remove needs the object's node to be the only one selected.
  GetCOREInterface()->SelectNode(own, true);
  // Passing false adds to the selection, which makes two selected nodes.
  GetCOREInterface()->SelectNode(path, false);
  // Both clicks return Done although nothing changes: the result says that the control took the
  // click, not that the command had an effect.
  EXPECT_EQ(UserClick(dlg, 1130), UserResult::Done);
  EXPECT_EQ(UserClick(dlg, 1012), UserResult::Done);
  EXPECT_EQ(obj->pblock2->GetINode(pb_path), path);
  EXPECT_EQ(GetCOREInterface()->GetSelNodeCount(), 2);

  SelectOnly(own);
  const size_t steps = theHold.UndoNames().size();
  EXPECT_EQ(UserClick(dlg, 1130), UserResult::Done);
  EXPECT_EQ(obj->pblock2->GetINode(pb_path), nullptr);
  EXPECT_EQ(Text(dlg, 1011), L"no path selected");
  // Asserted rather than expected, because the next line reads the last name and would be invalid
  // on an empty list.
  ASSERT_EQ(theHold.UndoNames().size(), steps + 1);
  EXPECT_EQ(std::wstring(theHold.UndoNames().back().data()), obj->RolloutString(1061));
  ASSERT_TRUE(theHold.Undo());
  EXPECT_EQ(obj->pblock2->GetINode(pb_path), path);
  // The label has to follow the undo by itself; nothing in the test refreshes it.
  EXPECT_EQ(Text(dlg, 1011), L"Curve");
}

TEST_F(Rollouts, SelectPathReplacesTheObjectInTheSelection) {
  Make();
  INode* path = SplineNode(L"Curve", {Poly({{0, 0, 0}, {10, 0, 0}})});
  Open();
  HWND dlg = snap().pathRollout;
  SelectOnly(own);
  EXPECT_EQ(UserClick(dlg, 1012), UserResult::Done);  // no path yet: nothing
  EXPECT_EQ(GetCOREInterface()->GetSelNode(0), own);

  SetPathNode(*obj, path);
  EXPECT_EQ(UserClick(dlg, 1012), UserResult::Done);
  // The path replaces the object in the selection instead of joining it, so the count stays 1.
  ASSERT_EQ(GetCOREInterface()->GetSelNodeCount(), 1);
  EXPECT_EQ(GetCOREInterface()->GetSelNode(0), path);
  EXPECT_EQ(std::wstring(theHold.UndoNames().back().data()), obj->RolloutString(1060));
}

TEST_F(Rollouts, LongPathNamesAreCut) {
  Make();
  const std::wstring name(300, L'p');
  INode* path = SplineNode(name.c_str(), {Poly({{0, 0, 0}, {10, 0, 0}})});
  Open();
  SetPathNode(*obj, path);
  // Of the 300 characters the label shows the first 199.
  EXPECT_EQ(Text(snap().pathRollout, 1011), name.substr(0, 199));
}

TEST_F(Rollouts, PickPathButtonTogglesTheMode) {
  Make();
  Open();
  HWND dlg = snap().pathRollout;
  EXPECT_EQ(UserClick(dlg, 1010), UserResult::Done);
  EXPECT_EQ(obj->pickMode, kPickPath);
  EXPECT_EQ(UserClick(dlg, 1010), UserResult::Done);
  // The second click must end the mode completely: the mode itself, the active flag and the
  // button's pressed look are checked separately.
  EXPECT_NE(obj->pickMode, kPickPath);
  EXPECT_FALSE(obj->pickActive);
  EXPECT_FALSE(State(dlg, 1010).checked.value_or(false));
}

TEST_F(Rollouts, LinkCheckBoxIsOneUndoableStep) {
  Make();
  Open();
  HWND dlg = snap().pathRollout;
  // Off comes first, then on, so the second pass starts from a known 0 and makes a real change to
  // 1.
  for (bool on : {false, true}) {
    SCOPED_TRACE(on);
    const int before = obj->pblock2->GetInt(pb_LinkToSpline);
    const size_t steps = theHold.UndoNames().size();
    EXPECT_EQ(UserSetCheck(dlg, 1013, on), UserResult::Done);
    EXPECT_EQ(obj->pblock2->GetInt(pb_LinkToSpline), on ? 1 : 0);
    EXPECT_EQ(snap().current.linkToSpline, on ? 1 : 0);
    // The hold must be closed again when the click returns, or later changes would fall into the
    // same step.
    EXPECT_FALSE(theHold.Holding());
    ASSERT_EQ(theHold.UndoNames().size(), steps + 1);
    EXPECT_EQ(std::wstring(theHold.UndoNames().back().data()), obj->RolloutString(1163));
    ASSERT_TRUE(theHold.Undo());
    EXPECT_EQ(obj->pblock2->GetInt(pb_LinkToSpline), before);
    // Puts the new value back for the next pass. After the undo the parameter is at its earlier
    // value, and if that was 1, checking the box in the second pass would change nothing.
    ASSERT_TRUE(theHold.Redo());
  }
}

TEST_F(Rollouts, ModulationControlsFollowTheSwitch) {
  Make();
  // Switched off before the rollout opens, so the first check shows that opening alone applies the
  // parameter to the controls.
  obj->pblock2->SetValue(pb_Modulation_On, 0, 0);
  Open();
  HWND dlg = snap().modulationRollout;
  const int spinners[] = {1115, 1112, 1127, 1121, 1119, 1166, 1169, 1172};
  const auto expectEnabled = [&](bool on) {
    for (int id : spinners) EXPECT_EQ(State(dlg, id).enabled, on) << id;
    EXPECT_EQ(State(dlg, 1109).enabled, on);
    // 1160 stays enabled whichever way the switch stands.
    EXPECT_TRUE(State(dlg, 1160).enabled);
  };
  expectEnabled(false);  // from the start, as the switch says
  SetModulationOn(*obj, true);
  EXPECT_EQ(snap().current.modulationOn, 1);
  expectEnabled(true);
  SetModulationOn(*obj, false);
  expectEnabled(false);

  // The type reaches the snapshot before the parameter changes.
  SetModulationOn(*obj, true);
  EXPECT_EQ(UserSelectCombo(dlg, 1109, 2), UserResult::Done);
  EXPECT_EQ(snap().current.modulationType, 2);
  EXPECT_EQ(obj->pblock2->GetInt(pb_Modulation_Type), 2);

  Close();
  SetModulationOn(*obj, false);  // no dialog: only the snapshot
  EXPECT_EQ(snap().current.modulationOn, 0);
}

TEST_F(Rollouts, ExplodeButtonsFollowExplodeNodes) {
  // The lambdas capture nothing and so convert to the service's plain function pointers. The casts
  // hold because the owner passed in is the Tressor made below. The previous service is kept
  // because the registration is shared by the whole process and must be put back at the end.
  const TR_ExplodeService previous = SetExplodeService(
      {[](TR_RolloutOwner& o, bool replace) { ExplodeCopies(static_cast<Tressor&>(o), replace); },
       [](TR_RolloutOwner& o) { SelectExploded(static_cast<Tressor&>(o)); }});
  Make();
  AddSources();
  Evaluate(own);
  Open();
  HWND dlg = snap().distributionRollout;
  EXPECT_TRUE(State(dlg, 1100).enabled);
  // Nothing has been exploded yet, so only the first button is usable.
  EXPECT_FALSE(State(dlg, 1179).enabled);
  EXPECT_FALSE(State(dlg, 1178).enabled);
  EXPECT_EQ(UserClick(dlg, 1100), UserResult::Done);
  EXPECT_GT(obj->pblock2->Count(pb_ExplodeNodes), 0);
  // The click itself refreshes the buttons once ExplodeNodes has entries, without the rollout
  // being reopened.
  for (int id : {1100, 1179, 1178}) EXPECT_TRUE(State(dlg, id).enabled) << id;
  EXPECT_EQ(UserClick(dlg, 1178), UserResult::Done);
  EXPECT_NE(GetCOREInterface()->GetSelNode(0), own);
  SetExplodeService(previous);
}

TEST_F(Rollouts, TransformShowsAndEditsTheSelectedNode) {
  Make();
  AddSources();
  // Per-node parameters are indexed by tabIndex, the node's row in the block's tables, which is
  // looked up through orders from its position in the list.
  obj->pblock2->SetValue(pb_SizeY, 0, 40.0f, snap().orders[0].tabIndex);
  // Brings the snapshot up to date with the size written straight to the block, before the rollout
  // opens and shows it.
  snap().Refresh(0);
  Select(0);
  Open();
  HWND dlg = snap().transformRollout;
  ASSERT_NE(snap().transformControls, nullptr);
  EXPECT_FLOAT_EQ(*State(dlg, 1070).value, 100.0f);
  EXPECT_FLOAT_EQ(*State(dlg, 1073).value, 40.0f);
  EXPECT_EQ(State(dlg, 1152).items->size(), 3u);

  const int k0 = snap().orders[0].tabIndex, k1 = snap().orders[1].tabIndex;
  const struct {
    int spinner;
    int param;
    float value;
  } edits[] = {{1070, pb_SizeX, 55.0f}, {1022, pb_OffsetY, -7.5f}, {1035, pb_RotationZ, 90.0f}};
  for (const auto& c : edits) {
    SCOPED_TRACE(c.spinner);
    const size_t steps = theHold.UndoNames().size();
    EXPECT_EQ(UserSetSpinner(dlg, c.spinner, c.value), UserResult::Done);
    EXPECT_FLOAT_EQ(obj->pblock2->GetFloat(c.param, 0, k0), c.value);
    // The other node must keep its starting values, 100 for a size and 0 for an offset or a
    // rotation; this catches an edit written to the wrong row.
    EXPECT_FLOAT_EQ(obj->pblock2->GetFloat(c.param, 0, k1), c.param == pb_SizeX ? 100.0f : 0.0f);
    EXPECT_FLOAT_EQ(*State(dlg, c.spinner).value, c.value);
    // Each spinner edit is one undo step of its own.
    EXPECT_EQ(theHold.UndoNames().size(), steps + 1);
  }
  EXPECT_FLOAT_EQ(snap().nodes[0].size.x, 55.0f);

  // Another selection shows the other node's settings.
  Select(1);
  // Changing the selection does not redraw the controls, so the update is called before they are
  // read.
  UpdateTransformControls(*obj);
  EXPECT_FLOAT_EQ(*State(dlg, 1070).value, 100.0f);
  EXPECT_EQ(Text(dlg, 1146), L"Vertex(13)");
  Select(0);
  UpdateTransformControls(*obj);
  EXPECT_EQ(Text(dlg, 1146), L"Vertex(4)");
}

// The label follows every build: a new source shows its knots once it is built, and a
// source that grows shows the new count without its entry being clicked again.
TEST_F(Rollouts, VertexLabelFollowsEveryBuild) {
  Make();
  Open();
  HWND dlg = snap().transformRollout;
  // Added while the rollout is open, so the label can only get its count from the build that
  // follows.
  a = SplineNode(L"Star", {Poly({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, true)});
  Append(obj, a);
  Evaluate(own);
  EXPECT_EQ(Text(dlg, 1146), L"Vertex(4)");
  auto* shape = static_cast<SplineShape*>(a->GetObjectRef());
  shape->shape.AddSpline(new Spline3D(Poly({{0, 0, 1}, {2, 0, 1}, {2, 2, 1}, {0, 2, 1}})));
  shape->shape.AddSpline(new Spline3D(Poly({{0, 0, 2}, {1, 0, 2}, {2, 0, 2}, {2, 1, 2}, {2, 2, 2}})));
  // Tells dependents that the source has changed, so that the next evaluation builds with 4 + 4 +
  // 5 = 13 knots.
  shape->NotifyGeometryChanged();
  Evaluate(own);
  EXPECT_EQ(Text(dlg, 1146), L"Vertex(13)");
}

TEST_F(Rollouts, PivotTypeGovernsAlignmentAndVertexControls) {
  Make();
  AddSources();
  Open();
  HWND dlg = snap().transformRollout;
  const auto alignmentEnabled = [&](bool on) {
    for (int id = 1080; id <= 1088; ++id) EXPECT_EQ(State(dlg, id).enabled, on) << id;
  };
  const struct {
    int type;
    bool buttons, vertex;
  } cases[] = {{1, false, false}, {0, true, false}, {2, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(UserSelectCombo(dlg, 1152, c.type), UserResult::Done);
    EXPECT_EQ(obj->pblock2->GetInt(pb_PivotType, 0, snap().orders[0].tabIndex), c.type);
    alignmentEnabled(c.buttons);
    EXPECT_EQ(State(dlg, 1145).enabled, c.vertex);
  }

  // Back to type 0, since the loop ended on type 2, where the alignment buttons are disabled.
  EXPECT_EQ(UserSelectCombo(dlg, 1152, 0), UserResult::Done);
  EXPECT_EQ(UserClick(dlg, 1086), UserResult::Done);
  // The position is the button's id less 1080, so 1086 gives 6. The node that is not selected
  // keeps 4.
  EXPECT_EQ(obj->pblock2->GetInt(pb_PivotPosition, 0, snap().orders[0].tabIndex), 6);
  EXPECT_EQ(obj->pblock2->GetInt(pb_PivotPosition, 0, snap().orders[1].tabIndex), 4);
  // The nine buttons act as one group: exactly the clicked one is checked.
  for (int id = 1080; id <= 1088; ++id) EXPECT_EQ(State(dlg, id).checked, id == 1086) << id;
}

TEST_F(Rollouts, LockButtonCapturesSizesAndLockedSpinnersScale) {
  Make();
  AddSources();
  Open();
  HWND dlg = snap().transformRollout;
  const int k = snap().orders[0].tabIndex;
  ASSERT_EQ(obj->pblock2->GetInt(pb_LockScale, 0, k), 1);  // new nodes start locked
  EXPECT_TRUE(State(dlg, 1131).checked.value_or(false));

  // Unlocking keeps the locked sizes; sizes then change one by one.
  EXPECT_EQ(UserClick(dlg, 1131), UserResult::Done);
  EXPECT_EQ(obj->pblock2->GetInt(pb_LockScale, 0, k), 0);
  EXPECT_FALSE(State(dlg, 1131).checked.value_or(true));
  EXPECT_EQ(obj->pblock2->GetPoint3(pb_LockedScales, 0, k), Point3(100, 100, 100));
  // With the lock off, Y goes to 50 while X stays at 100, which gives the lock below unequal sizes
  // to capture.
  EXPECT_EQ(UserSetSpinner(dlg, 1073, 50.0f), UserResult::Done);
  EXPECT_FLOAT_EQ(*State(dlg, 1070).value, 100.0f);

  // Locking captures the sizes in force.
  EXPECT_EQ(UserClick(dlg, 1131), UserResult::Done);
  EXPECT_EQ(obj->pblock2->GetInt(pb_LockScale, 0, k), 1);
  EXPECT_TRUE(State(dlg, 1131).checked.value_or(false));
  EXPECT_EQ(obj->pblock2->GetPoint3(pb_LockedScales, 0, k), Point3(100, 50, 100));

  // A drag scales the other two in proportion, one step per notification; the spinners
  // show the new sizes.
  const size_t steps = theHold.UndoNames().size();
  // The last value is twice the captured X (200 / 100), so Y becomes 50 * 2 = 100 and Z becomes
  // 100 * 2 = 200. The captured sizes themselves stay at 100, 50, 100 throughout the drag.
  EXPECT_EQ(UserDragSpinner(dlg, 1070, {150.0f, 200.0f}), UserResult::Done);
  EXPECT_EQ(obj->pblock2->GetPoint3(pb_LockedScales, 0, k), Point3(100, 50, 100));
  EXPECT_FLOAT_EQ(obj->pblock2->GetFloat(pb_SizeY, 0, k), 100.0f);
  // The spinners for the other two sizes are read only after this update.
  UpdateTransformControls(*obj);
  EXPECT_FLOAT_EQ(*State(dlg, 1070).value, 200.0f);
  EXPECT_FLOAT_EQ(*State(dlg, 1073).value, 100.0f);
  EXPECT_FLOAT_EQ(*State(dlg, 1076).value, 200.0f);
  EXPECT_FLOAT_EQ(obj->pblock2->GetFloat(pb_SizeZ, 0, k), 200.0f);
  // Two notifications, 150 and 200, make two steps.
  EXPECT_EQ(theHold.UndoNames().size(), steps + 2);
}

TEST_F(Rollouts, CopyPivotGivesEveryNodeTheSelectedPivot) {
  Make();
  AddSources();
  Open();
  HWND dlg = snap().transformRollout;
  // The vertex spinner is enabled only for type 2, so the vertex is set under that type before
  // switching to type 0 for the alignment button, where 1082 gives position 2.
  EXPECT_EQ(UserSelectCombo(dlg, 1152, 2), UserResult::Done);
  EXPECT_EQ(UserSetSpinner(dlg, 1145, 3.0f), UserResult::Done);
  EXPECT_EQ(UserSelectCombo(dlg, 1152, 0), UserResult::Done);
  EXPECT_EQ(UserClick(dlg, 1082), UserResult::Done);
  const size_t steps = theHold.UndoNames().size();
  EXPECT_EQ(UserClick(dlg, 1184), UserResult::Done);
  EXPECT_EQ(theHold.UndoNames().size(), steps + 1);
  for (int k = 0; k < obj->pblock2->Count(pb_NodeList); ++k) {
    EXPECT_EQ(obj->pblock2->GetInt(pb_PivotType, 0, k), 0);
    EXPECT_EQ(obj->pblock2->GetInt(pb_PivotPosition, 0, k), 2);
    // The vertex is copied as well, although type 0 does not use it.
    EXPECT_FLOAT_EQ(obj->pblock2->GetFloat(pb_PivotVertex, 0, k), 3.0f);
  }
}

TEST_F(Rollouts, DisabledNodeAndKeysShowInTheControls) {
  Make();
  AddSources();
  const int k = snap().orders[0].tabIndex;
  // Two keys on Y rotation alone: its spinner must show key brackets, while the spinner beside it,
  // without keys, must not.
  obj->pblock2->SetKey(pb_RotationY, 0, 10.0f, k);
  obj->pblock2->SetKey(pb_RotationY, 100, 20.0f, k);
  // With type 0 the alignment buttons depend on the disabled flag alone. Under the starting type 1
  // they would be disabled in both passes and prove nothing.
  obj->pblock2->SetValue(pb_PivotType, 0, 0, k);
  Evaluate(own);
  Open();
  HWND dlg = snap().transformRollout;
  HWND shapes = snap().shapesRollout;
  const int spinners[] = {1070, 1073, 1076, 1019, 1022, 1025, 1029, 1032, 1035};
  {
    ISpinnerControl* s = GetISpinner(GetDlgItem(dlg, 1032));
    EXPECT_TRUE(s->GetKeyBrackets());
    // Every spinner interface obtained is released, including the first before the variable is
    // used again.
    ReleaseISpinner(s);
    s = GetISpinner(GetDlgItem(dlg, 1029));
    EXPECT_FALSE(s->GetKeyBrackets());
    ReleaseISpinner(s);
  }
  // Disabled first, then enabled, so the second pass shows that the controls come back.
  for (bool disabled : {true, false}) {
    SCOPED_TRACE(disabled);
    EXPECT_EQ(UserSetCheck(shapes, 1148, disabled), UserResult::Done);
    // The check box is on the shapes rollout, so the transform controls are updated explicitly
    // before they are read.
    UpdateTransformControls(*obj);
    for (int id : spinners) EXPECT_EQ(State(dlg, id).enabled, !disabled) << id;
    for (int id = 1080; id <= 1088; ++id) EXPECT_EQ(State(dlg, id).enabled, !disabled) << id;
    EXPECT_FALSE(State(dlg, 1145).enabled);  // PivotType 0: no vertex
    EXPECT_EQ(State(dlg, 1152).enabled, !disabled);
    EXPECT_EQ(State(dlg, 1131).enabled, !disabled);
    EXPECT_EQ(State(shapes, 1090).enabled, !disabled);
    EXPECT_EQ(State(shapes, 1091).enabled, !disabled);
    // This box must stay enabled for a disabled node, or the user could not enable it again.
    EXPECT_TRUE(State(shapes, 1148).enabled);
  }
}

TEST_F(Rollouts, TransformWithoutSelectionOrDialogChangesNothing) {
  Make();
  AddSources();
  Open();
  // Cleared after opening, so the controls still hold the first node's values and accept input,
  // but no node is left to receive it.
  Select(-1);
  HWND dlg = snap().transformRollout;
  const size_t steps = theHold.UndoNames().size();
  EXPECT_EQ(UserSetSpinner(dlg, 1070, 33.0f), UserResult::Done);
  EXPECT_EQ(UserClick(dlg, 1131), UserResult::Done);
  EXPECT_EQ(UserSelectCombo(dlg, 1152, 1), UserResult::Done);
  EXPECT_EQ(UserClick(dlg, 1184), UserResult::Done);
  // All four actions report Done, yet none may leave an empty step in the undo list.
  EXPECT_EQ(theHold.UndoNames().size(), steps);
  for (int k = 0; k < 2; ++k) {
    EXPECT_FLOAT_EQ(obj->pblock2->GetFloat(pb_SizeX, 0, k), 100.0f);
    EXPECT_EQ(obj->pblock2->GetInt(pb_PivotType, 0, k), 1);
    EXPECT_EQ(obj->pblock2->GetInt(pb_LockScale, 0, k), 1);
  }
  Close();
  // A valid selection again, so the missing dialog is the only reason left for the updates to do
  // nothing.
  Select(0);
  UpdateTransformControls(*obj);  // the dialog and its interfaces are gone
  UpdateVertexLabel(*obj);
  EXPECT_EQ(snap().transformControls, nullptr);

  // A procedure taken off an open dialog leaves no table behind.
  Open();
  ASSERT_NE(snap().transformControls, nullptr);
  // Removing the procedure while its dialog stays open must clear the table as closing does, and
  // the update after it has to cope with a null table.
  obj->pblock2->GetDesc()->SetUserDlgProc(3, nullptr);
  EXPECT_EQ(snap().transformControls, nullptr);
  UpdateTransformControls(*obj);
}

TEST_F(Rollouts, AboutOpensOurPagesAndRefusesOtherSchemes) {
  std::vector<std::string> opened;
  SetUrlLauncher([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  Make();
  Open();
  HWND dlg = snap().aboutRollout;
  EXPECT_EQ(UserClick(dlg, 1629), UserResult::Done);
  EXPECT_EQ(UserClick(dlg, 1158), UserResult::Done);
  // The order matters: 1629 opens the product page and 1158 the manual.
  EXPECT_EQ(opened, (std::vector<std::string>{"https://tressor.example/", "https://tressor.example/manual/"}));

  // Plain http is accepted as well as https.
  setenv(kProductUrlVariable, "http://docs.tressor.example/product", 1);
  // Three of these use other schemes; the remaining two are https with a space in the host and
  // https with no host at all.
  const char* refused[] = {"file:///etc/passwd", "javascript:alert(1)", "https://a b", "https://", "ftp://x"};
  opened.clear();
  for (const char* url : refused) {
    setenv(kManualUrlVariable, url, 1);
    EXPECT_EQ(UserClick(dlg, 1158), UserResult::Done);
  }
  EXPECT_EQ(UserClick(dlg, 1629), UserResult::Done);
  // One entry after six clicks shows that none of the five manual addresses reached the launcher,
  // and that they did not affect the product button.
  EXPECT_EQ(opened, (std::vector<std::string>{"http://docs.tressor.example/product"}));

  // A launcher that fails is silent and touches nothing.
  SetUrlLauncher([](const std::string&) { return false; });
  // Back to the default address, which passes the check, so the click reaches the launcher that
  // fails.
  unsetenv(kManualUrlVariable);
  const size_t steps = theHold.UndoNames().size();
  EXPECT_EQ(UserClick(dlg, 1158), UserResult::Done);
  EXPECT_TRUE(TakeShownMessages().empty());
  EXPECT_EQ(theHold.UndoNames().size(), steps);
}

}  // namespace
