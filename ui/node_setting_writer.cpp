// The per-node setting writer.

#include "ui/node_setting_writer.h"

#include "host/interface/core_interface.h"
#include "host/paramblock/param_block.h"
#include "host/windows/controls.h"
#include "host/windows/custom_controls.h"
#include "params/param_ids.h"
#include "params/param_reader.h"
#include "ui/node_list.h"
#include "ui/rollout_owner.h"
#include "ui/rollout_procs.h"

namespace {

constexpr int kAlignmentButtons[] = {1080, 1081, 1082, 1083, 1084, 1085, 1086, 1087, 1088};
constexpr int kPivotVertexSpinner = 1145;

struct Target {
  int param = 0;
  bool isFloat = false;
  bool superHold = false;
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
  if (controlID < 1019 || controlID > 1152) return;
  const int k = snap->orders[p].tabIndex;
  if (k < 0 || k >= block->Count(pb_NodeList)) return;
  ZR_param_values_tab& e = snap->nodes[p];
  const int i = static_cast<int>(value);
  const bool samePivot = snap->current.samePivot != 0;
  HWND transform = snap->transformRollout;
  Target t;
  switch (controlID) {
    case 1019: e.offset.x = value; t = {pb_OffsetX, true}; break;
    case 1022: e.offset.y = value; t = {pb_OffsetY, true}; break;
    case 1025: e.offset.z = value; t = {pb_OffsetZ, true}; break;
    case 1029: e.rotation.x = value; t = {pb_RotationX, true}; break;
    case 1032: e.rotation.y = value; t = {pb_RotationY, true}; break;
    case 1035: e.rotation.z = value; t = {pb_RotationZ, true}; break;
    case 1070:
    case 1073:
    case 1076: {
      const int a = (controlID - 1070) / 3;
      if (e.lockScale) {
        const float locked = e.lockedScales[a];
        const float ratio = locked != 0.0f ? value / locked : 1.0f;
        e.size = e.lockedScales * ratio;
        e.size[a] = value;
        BeginUndo(o.undo, true);
        block->SetValue(pb_SizeX, snap->time, e.size.x, k);
        block->SetValue(pb_SizeY, snap->time, e.size.y, k);
        block->SetValue(pb_SizeZ, snap->time, e.size.z, k);
        AcceptUndo(o.undo, o.RolloutString(1163));
        Refresh(o);
        return;
      }
      e.size[a] = value;
      t = {a == 0 ? pb_SizeX : a == 1 ? pb_SizeY : pb_SizeZ, true};
      break;
    }
    case 1080: e.pivotPosition = i; t = {pb_PivotPosition, false, samePivot}; break;
    case 1090:
      e.shapeAxis = i;
      snap->SetAxisRotation(p);
      t = {pb_shape_axis, false};
      break;
    case 1091: e.reverse = i; t = {pb_Reverse, false}; break;
    case 1092: e.reserved124 = i; t = {pb_Reserved_124, false}; break;
    case 1131:
      e.lockScale = i;
      if (i != 0) {
        e.lockedScales = e.size;
        block->SetValue(pb_LockedScales, snap->time, e.lockedScales, k);
      }
      SetCheckButton(transform, 1131, e.lockScale != 0);
      t = {pb_LockScale, false};
      break;
    case 1145: e.pivotVertex = value; t = {pb_PivotVertex, true, samePivot}; break;
    case 1148: e.disabled = i; t = {pb_NodeDisabled, false}; break;
    case 1152: {
      e.pivotType = i;
      for (int id : kAlignmentButtons) EnableCustom(transform, id, i == 0 && e.disabled == 0);
      EnableCustom(transform, kPivotVertexSpinner, i == 2);
      t = {pb_PivotType, false, samePivot};
      break;
    }
    default: return;
  }
  BeginUndo(o.undo, t.superHold);
  if (t.isFloat) {
    block->SetValue(t.param, snap->time, value, k);
  } else {
    block->SetValue(t.param, snap->time, i, k);
  }
  if (controlID == 1090 && snap->current.sameShapeAxis) PropagateShapeAxis(o);
  AcceptUndo(o.undo, o.RolloutString(1163));
  // The list item shows the disabled mark at once.
  if (controlID == 1148) SetListItemText(snap->nodeListView, block->GetINode(pb_NodeList, 0, k), p, e.disabled != 0);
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
  AcceptUndo(o.undo, o.RolloutString(1163));
}
