// The Shapes rollout's procedure.

#include "ui/shapes_rollout.h"

#include "host/interface/core_interface.h"
#include "host/windows/controls.h"
#include "host/windows/custom_controls.h"
#include "params/param_reader.h"
#include "ui/node_list.h"
#include "ui/node_setting_writer.h"
#include "ui/pick_mode.h"
#include "ui/rollout_owner.h"
#include "ui/rollout_panel.h"

namespace {

constexpr int kList = 1001;

}  // namespace

INT_PTR TressorShapesDlgProc::DlgProc(TimeValue, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!RolloutTakesMessage(owner_, hWnd, msg)) return FALSE;
  switch (msg) {
    case WM_INITDIALOG:
      InitDialog(map, hWnd);
      return TRUE;
    case WM_DESTROY:
      if (ForgetRollout(*owner_, hWnd, &TR_ParamReader::shapesRollout)) owner_->RolloutSnapshot()->nodeListView = nullptr;
      return FALSE;
    case WM_NOTIFY:
      ListNotify(reinterpret_cast<const NMHDR*>(lParam));
      return FALSE;
    case WM_COMMAND:
      Command(hWnd, LOWORD(wParam), HIWORD(wParam));
      return FALSE;
    default:
      return FALSE;
  }
}

void TressorShapesDlgProc::InitDialog(IParamMap2* map, HWND hWnd) {
  SetupRolloutPanel(owner_->creating, true, map, hWnd);
  TR_ParamReader* snap = PublishRollout(*owner_, hWnd, &TR_ParamReader::shapesRollout, true);
  if (snap == nullptr) return;
  snap->nodeListView = GetDlgItem(hWnd, kList);
  if (ICustButton* b = GetICustButton(GetDlgItem(hWnd, 1006))) {
    b->SetTooltip(TRUE, L"select mesh");
    ReleaseICustButton(b);
  }
  InitNodeListView(*owner_);
  HWND combo = GetDlgItem(hWnd, 1090);
  for (int id : {1101, 1102, 1103}) {
    const std::wstring text = owner_->RolloutString(id);
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  UpdateShapesControls(*owner_);
}

void TressorShapesDlgProc::Command(HWND hWnd, int id, unsigned code) {
  TR_ParamReader* snap = owner_->RolloutSnapshot();
  if (snap == nullptr) return;
  const int selected = snap->current.selectedNode;
  switch (id) {
    case 1003:
      owner_->rebuildPending = false;
      SwitchPickMode(owner_, owner_->pickMode == kPickAdd ? kPickOff : kPickAdd);
      break;
    case 1004: RemoveSelectedNode(*owner_); break;
    case 1005:
      if (owner_->pickActive) SwitchPickMode(owner_, kPickOff);
      SwitchPickMode(owner_, kPickReplace);
      break;
    case 1006: SelectSourceInScene(*owner_); break;
    case 1007: MoveSelectedNode(*owner_, -1); break;
    case 1008: MoveSelectedNode(*owner_, +1); break;
    case 1090:
      if (code != CBN_SELCHANGE) break;
      ApplyNodeSetting(*owner_, 1090, static_cast<float>(SendMessageW(GetDlgItem(hWnd, 1090), CB_GETCURSEL)), selected);
      owner_->rebuildPending = true;
      break;
    case 1091:
    case 1148:
      if (code != BN_CLICKED) break;
      ApplyNodeSetting(*owner_, id, IsDlgButtonChecked(hWnd, id) == BST_CHECKED ? 1.0f : 0.0f, selected);
      break;
    default: break;
  }
}

void TressorShapesDlgProc::ListNotify(const NMHDR* hdr) {
  TR_ParamReader* snap = owner_->RolloutSnapshot();
  if (hdr == nullptr || snap == nullptr || IsReplayingUndo() || hdr->idFrom != static_cast<UINT_PTR>(kList)) return;
  if (snap->nodes.Count() == 0 || snap->current.selectedNode < 0) return;
  if (hdr->code != LVN_ITEMCHANGED || owner_->listUpdating) return;
  const auto* change = reinterpret_cast<const NMLISTVIEW*>(hdr);
  if ((change->uChanged & LVIF_STATE) == 0) return;
  if (((change->uNewState | change->uOldState) & LVIS_SELECTED) == 0) return;
  const int count = static_cast<int>(SendMessageW(snap->nodeListView, LVM_GETITEMCOUNT));
  if (change->iItem < 0 || change->iItem >= count || change->iItem == snap->current.selectedNode) return;
  SetSelectedPosition(*owner_, change->iItem, false);
  GetCOREInterface()->RedrawViews(GetCOREInterface()->GetTime(), REDRAW_NORMAL);
}
