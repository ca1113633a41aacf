// The Shapes rollout's procedure.

#include "ui/shapes_rollout.h"

#include "host/core/hold.h"
#include "host/interface/core_interface.h"
#include "host/windows/controls.h"
#include "host/windows/custom_controls.h"
#include "params/param_reader.h"
#include "ui/node_list.h"
#include "ui/node_setting_writer.h"
#include "ui/pick_mode.h"
#include "ui/rollout_controls.h"
#include "ui/rollout_owner.h"

namespace {

constexpr int kList = 1001;
// The pick-mode code writes 1003 and 1005 as plain numbers when it checks these buttons, so the
// values must change in both places.
constexpr int kAddButton = 1003;
constexpr int kRemoveButton = 1004;
constexpr int kReplaceButton = 1005;
constexpr int kSelectButton = 1006;
constexpr int kUpButton = 1007;
constexpr int kDownButton = 1008;
constexpr int kShapeAxisNames[] = {1101, 1102, 1103};  // strings, in the order of shape_axis

}  // namespace

TressorShapesDlgProc::TressorShapesDlgProc(TR_RolloutOwner* owner)
    : TR_RolloutProc(owner, {&TR_ParamReader::shapesRollout, true, RolloutPanelRule::Open}) {}

void TressorShapesDlgProc::Opened(HWND hWnd, TR_ParamReader* snap) {
  if (snap == nullptr) return;
  // Stored before InitNodeListView, which is handed only the owner and has to find the list
  // through the snapshot.
  snap->nodeListView = GetDlgItem(hWnd, kList);
  if (ICustButton* b = GetICustButton(GetDlgItem(hWnd, kSelectButton))) {
    b->SetTooltip(TRUE, L"select mesh");
    ReleaseICustButton(b);
  }
  InitNodeListView(*owner_);
  HWND combo = GetDlgItem(hWnd, kShapeAxisCombo);
  // Added in the order of shape_axis, so that the combo's index can be written directly as the
  // setting's value.
  for (int id : kShapeAxisNames) {
    const std::wstring text = owner_->RolloutString(id);
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  UpdateShapesControls(*owner_);
}

void TressorShapesDlgProc::Closed(HWND, bool forgotten) {
  // `forgotten` is true only when the snapshot was just found and its slot cleared, so the pointer
  // needs no test here.
  if (forgotten) owner_->RolloutSnapshot()->nodeListView = nullptr;
}

void TressorShapesDlgProc::Command(HWND hWnd, int id, unsigned code) {
  TR_ParamReader* snap = owner_->RolloutSnapshot();
  if (snap == nullptr) return;
  const int selected = snap->current.selectedNode;
  switch (id) {
    case kAddButton:
      owner_->DropRebuildRequest();
      // The button toggles: with pickMode at kPickAdd it switches off, from any other mode it
      // starts adding.
      SwitchPickMode(owner_, owner_->pickMode == kPickAdd ? kPickOff : kPickAdd);
      break;
    case kRemoveButton: RemoveSelectedNode(*owner_); break;
    case kReplaceButton:
      // Unlike the add button this one does not toggle: an active mode is ended and replacing
      // starts anew, even if replacing was already on.
      if (owner_->pickActive) SwitchPickMode(owner_, kPickOff);
      SwitchPickMode(owner_, kPickReplace);
      break;
    case kSelectButton: SelectSourceInScene(*owner_); break;
    case kUpButton: MoveSelectedNode(*owner_, -1); break;
    case kDownButton: MoveSelectedNode(*owner_, +1); break;
    case kShapeAxisCombo: {
      // A combo box also reports focus and drop-down changes through WM_COMMAND; only a changed
      // selection may write the setting.
      if (code != CBN_SELCHANGE) break;
      const LRESULT axis = SendMessageW(GetDlgItem(hWnd, kShapeAxisCombo), CB_GETCURSEL);
      ApplyNodeSetting(*owner_, kShapeAxisCombo, static_cast<float>(axis), selected);
      owner_->rebuildPending = true;
      break;
    }
    case kReverseCheck:
    case kDisableCheck:
      if (code != BN_CLICKED) break;
      ApplyNodeSetting(*owner_, id, IsDlgButtonChecked(hWnd, id) == BST_CHECKED ? 1.0f : 0.0f, selected);
      break;
    default: break;
  }
}

void TressorShapesDlgProc::Notify(HWND, const NMHDR* hdr) {
  TR_ParamReader* snap = owner_->RolloutSnapshot();
  // List changes that come from a replayed undo or redo are not the user's selection and must not
  // be taken as one.
  if (hdr == nullptr || snap == nullptr || theHold.ReplayingUndoOrRedo() || hdr->idFrom != static_cast<UINT_PTR>(kList)) return;
  if (snap->nodes.Count() == 0 || snap->current.selectedNode < 0) return;
  if (hdr->code != LVN_ITEMCHANGED || owner_->listUpdating) return;
  const auto* change = reinterpret_cast<const NMLISTVIEW*>(hdr);
  if ((change->uChanged & LVIF_STATE) == 0) return;
  // Passes when the selected bit is in the old or the new state. A row that only gains the focus
  // has the bit in neither and is ignored.
  if (((change->uNewState | change->uOldState) & LVIS_SELECTED) == 0) return;
  const int count = static_cast<int>(SendMessageW(snap->nodeListView, LVM_GETITEMCOUNT));
  // The row that is already current is skipped, which also drops its deselection: going from row 1
  // to row 4, the event for row 1 is ignored while 1 is still current, and the one for row 4 goes
  // on.
  if (change->iItem < 0 || change->iItem >= count || change->iItem == snap->current.selectedNode) return;
  SetSelectedPosition(*owner_, change->iItem, false);
  GetCOREInterface()->RedrawViews(GetCOREInterface()->GetTime(), REDRAW_NORMAL);
}
