// The per-node setting writer: a table from each per-node control to the setting it writes.

#include "ui/node_setting_writer.h"

#include "host/interface/core_interface.h"
#include "host/paramblock/param_block.h"
#include "host/windows/controls.h"
#include "host/windows/custom_controls.h"
#include "params/param_ids.h"
#include "params/param_reader.h"
#include "ui/node_list.h"
#include "ui/rollout_controls.h"
#include "ui/rollout_owner.h"
#include "ui/rollout_procs.h"

namespace {

constexpr int kEditUndoName = 1163;
// No dialog has this control; its setting is written like the others when asked for.
constexpr int kReservedSetting = 1092;

// One write in progress: `value` for the node at list position p, whose per-node parameters
// sit at tab index k of the block; `transform` is the Transform dialog (null when closed).
struct NodeEdit {
  TR_RolloutOwner& owner;
  TR_ParamReader& snap;
  IParamBlock2& block;
  ZR_param_values_tab& e;
  int p, k;
  float value;
  HWND transform;
  int Int() const { return static_cast<int>(value); }
};

// What one control writes. `store` gives the node's element the value at once, with what
// must follow it before the parameter changes; then `param` at the node's tab index takes
// the value (a float, or cut to an int) as one undo step, a super hold when the setting is
// part of the pivot and SamePivot is on. `inStep` runs inside that step after the write,
// `afterStep` once the step is closed. A size spinner (`sizeAxis` 0, 1 or 2) of a node whose
// sizes are locked writes all three sizes instead (WriteLockedSizes).
struct NodeSetting {
  int control;
  int param;
  bool isFloat;
  void (*store)(NodeEdit&);
  bool pivot = false;
  int sizeAxis = -1;
  void (*inStep)(NodeEdit&) = nullptr;
  void (*afterStep)(NodeEdit&) = nullptr;
};

void SetCheckButton(HWND dialog, int id, bool checked) {
  if (ICustButton* b = GetICustButton(GetDlgItem(dialog, id))) {
    b->SetType(CBT_CHECK);
    b->SetCheck(checked ? TRUE : FALSE);
    ReleaseICustButton(b);
  }
}

void EnableCustom(HWND dialog, int id, bool on) {
  HWND w = GetDlgItem(dialog, id);
  if (ICustButton* b = GetICustButton(w)) {
    b->Enable(on ? TRUE : FALSE);
    ReleaseICustButton(b);
  } else if (ISpinnerControl* s = GetISpinner(w)) {
    s->Enable(on ? TRUE : FALSE);
    ReleaseISpinner(s);
  }
}

void StoreShapeAxis(NodeEdit& d) {
  d.e.shapeAxis = d.Int();
  d.snap.SetAxisRotation(d.p);
}

// Locking captures the sizes in force as the locked sizes (written at once, before the step).
void StoreLockScale(NodeEdit& d) {
  d.e.lockScale = d.Int();
  if (d.e.lockScale != 0) {
    d.e.lockedScales = d.e.size;
    d.block.SetValue(pb_LockedScales, d.snap.time, d.e.lockedScales, d.k);
  }
  SetCheckButton(d.transform, kLockScaleButton, d.e.lockScale != 0);
}

// The alignment buttons serve PivotType 0 of an enabled node, the vertex spinner type 2.
void StorePivotType(NodeEdit& d) {
  d.e.pivotType = d.Int();
  for (int id = kFirstAlignmentButton; id <= kLastAlignmentButton; ++id)
    EnableCustom(d.transform, id, d.e.pivotType == 0 && d.e.disabled == 0);
  EnableCustom(d.transform, kPivotVertexSpinner, d.e.pivotType == 2);
}

void PropagateWhenSameAxis(NodeEdit& d) {
  if (d.snap.current.sameShapeAxis) PropagateShapeAxis(d.owner);
}

// The list item shows the disabled mark at once.
void ShowDisabledMark(NodeEdit& d) {
  SetListItemText(d.snap.nodeListView, d.block.GetINode(pb_NodeList, 0, d.k), d.p, d.e.disabled != 0);
}

// Every alignment button writes through the first one's row, the value being its position.
constexpr NodeSetting kSettings[] = {
    {.control = kOffsetXSpinner, .param = pb_OffsetX, .isFloat = true,
     .store = [](NodeEdit& d) { d.e.offset.x = d.value; }},
    {.control = kOffsetYSpinner, .param = pb_OffsetY, .isFloat = true,
     .store = [](NodeEdit& d) { d.e.offset.y = d.value; }},
    {.control = kOffsetZSpinner, .param = pb_OffsetZ, .isFloat = true,
     .store = [](NodeEdit& d) { d.e.offset.z = d.value; }},
    {.control = kRotationXSpinner, .param = pb_RotationX, .isFloat = true,
     .store = [](NodeEdit& d) { d.e.rotation.x = d.value; }},
    {.control = kRotationYSpinner, .param = pb_RotationY, .isFloat = true,
     .store = [](NodeEdit& d) { d.e.rotation.y = d.value; }},
    {.control = kRotationZSpinner, .param = pb_RotationZ, .isFloat = true,
     .store = [](NodeEdit& d) { d.e.rotation.z = d.value; }},
    {.control = kSizeXSpinner, .param = pb_SizeX, .isFloat = true,
     .store = [](NodeEdit& d) { d.e.size.x = d.value; }, .sizeAxis = 0},
    {.control = kSizeYSpinner, .param = pb_SizeY, .isFloat = true,
     .store = [](NodeEdit& d) { d.e.size.y = d.value; }, .sizeAxis = 1},
    {.control = kSizeZSpinner, .param = pb_SizeZ, .isFloat = true,
     .store = [](NodeEdit& d) { d.e.size.z = d.value; }, .sizeAxis = 2},
    {.control = kFirstAlignmentButton, .param = pb_PivotPosition, .isFloat = false,
     .store = [](NodeEdit& d) { d.e.pivotPosition = d.Int(); }, .pivot = true},
    {.control = kShapeAxisCombo, .param = pb_shape_axis, .isFloat = false,
     .store = StoreShapeAxis, .inStep = PropagateWhenSameAxis},
    {.control = kReverseCheck, .param = pb_Reverse, .isFloat = false,
     .store = [](NodeEdit& d) { d.e.reverse = d.Int(); }},
    {.control = kReservedSetting, .param = pb_Reserved_124, .isFloat = false,
     .store = [](NodeEdit& d) { d.e.reserved124 = d.Int(); }},
    {.control = kLockScaleButton, .param = pb_LockScale, .isFloat = false,
     .store = StoreLockScale},
    {.control = kPivotVertexSpinner, .param = pb_PivotVertex, .isFloat = true,
     .store = [](NodeEdit& d) { d.e.pivotVertex = d.value; }, .pivot = true},
    {.control = kDisableCheck, .param = pb_NodeDisabled, .isFloat = false,
     .store = [](NodeEdit& d) { d.e.disabled = d.Int(); }, .afterStep = ShowDisabledMark},
    {.control = kPivotTypeCombo, .param = pb_PivotType, .isFloat = false,
     .store = StorePivotType, .pivot = true},
};

const NodeSetting* FindSetting(int control) {
  for (const NodeSetting& s : kSettings)
    if (s.control == control) return &s;
  return nullptr;
}

}  // namespace

int NodeSettingControl(int param) {
  for (const NodeSetting& s : kSettings)
    if (s.param == param) return s.control;
  return 0;
}

namespace {

void WriteSetting(NodeEdit& d, const NodeSetting& s) {
  const bool superHold = s.pivot && d.snap.current.samePivot != 0;
  s.store(d);
  BeginUndo(d.owner.undo, superHold);
  if (s.isFloat) {
    d.block.SetValue(s.param, d.snap.time, d.value, d.k);
  } else {
    d.block.SetValue(s.param, d.snap.time, d.Int(), d.k);
  }
  if (s.inStep != nullptr) s.inStep(d);
  AcceptUndo(d.owner.undo, d.owner.RolloutString(kEditUndoName));
  if (s.afterStep != nullptr) s.afterStep(d);
}

// With the sizes locked, the typed size sets the ratio to its locked size, and the other two
// take their locked sizes times that ratio (the locked sizes themselves when the typed axis's
// locked size is zero); the three are written as one step.
void WriteLockedSizes(NodeEdit& d, int axis) {
  ZR_param_values_tab& e = d.e;
  const float locked = e.lockedScales[axis];
  const float ratio = locked != 0.0f ? d.value / locked : 1.0f;
  e.size = e.lockedScales * ratio;
  e.size[axis] = d.value;
  BeginUndo(d.owner.undo, true);
  d.block.SetValue(pb_SizeX, d.snap.time, e.size.x, d.k);
  d.block.SetValue(pb_SizeY, d.snap.time, e.size.y, d.k);
  d.block.SetValue(pb_SizeZ, d.snap.time, e.size.z, d.k);
  AcceptUndo(d.owner.undo, d.owner.RolloutString(kEditUndoName));
}

void Refresh(TR_RolloutOwner& o) {
  UpdateShapesControls(o);
  UpdateTransformControls(&o);
}

}  // namespace

void ApplyNodeSetting(TR_RolloutOwner& o, int controlID, float value, int p) {
  const UndoBracketGuard guard(o.undo);
  TR_ParamReader* snap = o.RolloutSnapshot();
  IParamBlock2* block = o.RolloutBlock();
  if (snap == nullptr || block == nullptr || snap->nodes.Count() == 0) return;
  if (p < 0 || p >= snap->nodes.Count() || p >= snap->orders.Count()) return;
  snap->time = GetCOREInterface()->GetTime();
  const NodeSetting* setting = FindSetting(controlID);
  if (setting == nullptr) return;
  const int k = snap->orders[p].tabIndex;
  if (k < 0 || k >= block->Count(pb_NodeList)) return;
  NodeEdit d{o, *snap, *block, snap->nodes[p], p, k, value, snap->transformRollout};
  if (setting->sizeAxis >= 0 && d.e.lockScale) {
    WriteLockedSizes(d, setting->sizeAxis);
  } else {
    WriteSetting(d, *setting);
  }
  Refresh(o);
}

void PropagateShapeAxis(TR_RolloutOwner& o) {
  const UndoBracketGuard guard(o.undo);
  TR_ParamReader* snap = o.RolloutSnapshot();
  IParamBlock2* block = o.RolloutBlock();
  if (snap == nullptr || block == nullptr) return;
  const int s = snap->current.selectedNode;
  if (s < 0 || s >= snap->orders.Count()) return;
  const int k = snap->orders[s].tabIndex;
  if (k < 0 || k >= snap->nodes.Count()) return;
  snap->current.sameShapeAxis = block->GetInt(pb_SameShapeAxis, snap->time);
  if (!snap->current.sameShapeAxis) return;
  BeginUndo(o.undo, true);
  snap->CopySettingToAllNodes(pb_shape_axis, k);
  AcceptUndo(o.undo, o.RolloutString(kEditUndoName));
}
