// The Path rollout's procedure.

#include "ui/path_rollout.h"

#include <string>

#include "host/core/hold.h"
#include "host/interface/core_interface.h"
#include "host/paramblock/param_block.h"
#include "host/scene/node.h"
#include "host/windows/controls.h"
#include "params/param_ids.h"
#include "params/param_reader.h"
#include "ui/node_usable.h"
#include "ui/pick_mode.h"
#include "ui/rollout_owner.h"

namespace {

constexpr int kPickButton = 1010;
constexpr int kLabel = 1011;
constexpr int kSelectButton = 1012;
constexpr int kLinkCheck = 1013;
constexpr int kRemoveButton = 1130;
// PathLabelText cuts names to this size and UpdatePathLabel reads the label back with it; the two
// have to agree for their comparison to work.
constexpr int kLabelBuffer = 200;  // units, the terminator included

constexpr int kSelectPathUndoName = 1060;
constexpr int kRemovePathUndoName = 1061;
constexpr int kEditUndoName = 1163;

// The object's node is known and is the only node selected in the scene.
bool OwnNodeAloneSelected(TR_RolloutOwner& o) {
  INode* own = o.RolloutOwnNode();
  Interface* core = GetCOREInterface();
  return own != nullptr && core->GetSelNodeCount() == 1 && core->GetSelNode(0) == own && own->Selected();
}

void SelectPathInScene(TR_RolloutOwner& o) {
  const UndoBracketGuard guard(o.undo);
  TR_ParamReader* snap = o.RolloutSnapshot();
  if (snap == nullptr || theHold.ReplayingUndoOrRedo() || !OwnNodeAloneSelected(o)) return;
  INode* path = snap->current.path.node;
  if (path == nullptr || !IsNodeUsable(path)) return;
  Interface* core = GetCOREInterface();
  // The change from the object's node to its path is one step, so a single undo restores the
  // earlier selection.
  BeginUndo(o.undo, true);
  core->DeSelectNode(o.RolloutOwnNode());
  core->SelectNode(path, true);
  AcceptUndo(o.undo, WStr(o.RolloutString(kSelectPathUndoName)));
}

void RemovePath(TR_RolloutOwner& o) {
  const UndoBracketGuard guard(o.undo);
  if (o.RolloutSnapshot() == nullptr || theHold.ReplayingUndoOrRedo() || !OwnNodeAloneSelected(o)) return;
  // SetPathNode opens no step of its own; the one opened here covers its write to the block.
  BeginUndo(o.undo, true);
  SetPathNode(o, nullptr);
  AcceptUndo(o.undo, WStr(o.RolloutString(kRemovePathUndoName)));
}

// The link between the object and its path follows the check box. Switched on, the node is
// aligned with the path by the shape build that the change asks for: that build runs here,
// inside the step, so that undoing the step puts the node back where it was. The step is
// closed here in both directions, so that an undo always finds it complete.
void SwitchLink(TR_RolloutOwner& o, HWND hWnd) {
  const UndoBracketGuard guard(o.undo);
  TR_ParamReader* snap = o.RolloutSnapshot();
  IParamBlock2* block = o.RolloutBlock();
  if (snap == nullptr || block == nullptr || theHold.ReplayingUndoOrRedo()) return;
  // The new state is read from the check box itself; anything but a plain check counts as off.
  const int c = IsDlgButtonChecked(hWnd, kLinkCheck) == BST_CHECKED ? 1 : 0;
  // The super hold is used only for switching on, the direction in which the evaluation below runs
  // inside the step.
  BeginUndo(o.undo, c != 0);
  block->SetValue(pb_LinkToSpline, 0, c);
  // The block and the snapshot both hold the new state before the evaluation starts.
  snap->current.linkToSpline = c;
  if (c != 0) o.RolloutEvaluate(GetCOREInterface()->GetTime());
  AcceptUndo(o.undo, WStr(o.RolloutString(kEditUndoName)));
}

}  // namespace

std::wstring PathLabelText(INode* node) {
  if (node == nullptr) return L"no path selected";
  std::wstring name(node->GetName().data());
  // One unit is kept for the terminator, so a name of 250 units is cut to 199. GetDlgItemTextW
  // cuts the label the same way when it is read back; an uncut name would differ from it on each
  // update and be written again every time.
  if (name.size() > kLabelBuffer - 1) name.resize(kLabelBuffer - 1);
  return name;
}

void UpdatePathLabel(TR_RolloutOwner& o) {
  TR_ParamReader* snap = o.RolloutSnapshot();
  if (snap == nullptr) return;
  // The block decides which node is the path, and the snapshot takes it even when the rollout is
  // closed and there is no label to write.
  if (IParamBlock2* block = o.RolloutBlock()) snap->current.path.node = block->GetINode(pb_path, snap->time);
  if (snap->pathRollout == nullptr) return;
  const std::wstring text = PathLabelText(snap->current.path.node);
  wchar_t shown[kLabelBuffer] = {};
  GetDlgItemTextW(snap->pathRollout, kLabel, shown, kLabelBuffer);
  // The label is written only when its text differs, which spares a repaint on the calls from
  // Update that change nothing.
  if (text != shown) SetDlgItemTextW(snap->pathRollout, kLabel, text.c_str());
}

void ShowLinkToSpline(TR_RolloutOwner& o, bool on) {
  TR_ParamReader* snap = o.RolloutSnapshot();
  if (snap == nullptr || snap->pathRollout == nullptr) return;
  // Setting the check this way sends no BN_CLICKED, so showing the state does not lead back into
  // SwitchLink and a second write.
  CheckDlgButton(snap->pathRollout, kLinkCheck, on ? BST_CHECKED : BST_UNCHECKED);
}

void SetPathNode(TR_RolloutOwner& o, INode* node) {
  TR_ParamReader* snap = o.RolloutSnapshot();
  IParamBlock2* block = o.RolloutBlock();
  // A null node is accepted and clears the path, as RemovePath does; only a replay or a null
  // snapshot or block stops the write.
  if (snap == nullptr || block == nullptr || theHold.ReplayingUndoOrRedo()) return;
  block->SetValue(pb_path, 0, node);
  // The order matters: the block is written, the snapshot is read from it, and the label then
  // shows the result.
  snap->Refresh(GetCOREInterface()->GetTime());
  UpdatePathLabel(o);
}

TressorPathDlgProc::TressorPathDlgProc(TR_RolloutOwner* owner)
    : TR_RolloutProc(owner, {&TR_ParamReader::pathRollout, true, RolloutPanelRule::Open}) {}

void TressorPathDlgProc::Opened(HWND hWnd, TR_ParamReader* snap) {
  if (snap == nullptr) return;
  UpdatePathLabel(*owner_);
  CheckDlgButton(hWnd, kLinkCheck, snap->current.linkToSpline ? BST_CHECKED : BST_UNCHECKED);
}

void TressorPathDlgProc::Update(TimeValue) {
  if (owner_ != nullptr) UpdatePathLabel(*owner_);
}

void TressorPathDlgProc::Command(HWND hWnd, int id, unsigned code) {
  switch (id) {
    case kPickButton:
      owner_->DropRebuildRequest();
      // The button is a toggle: pressed while a path is being picked it ends the picking, and in
      // any other mode it switches to picking a path.
      SwitchPickMode(owner_, owner_->pickMode == kPickPath ? kPickOff : kPickPath);
      break;
    case kSelectButton: SelectPathInScene(*owner_); break;
    case kLinkCheck:
      // The check box can send other notifications too; only a click may write the parameter.
      if (code == BN_CLICKED) SwitchLink(*owner_, hWnd);
      break;
    case kRemoveButton: RemovePath(*owner_); break;
    default: break;
  }
}
