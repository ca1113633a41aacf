// The Modulation rollout's procedure.

#include "ui/modulation_rollout.h"

#include "host/paramblock/param_block.h"
#include "host/windows/controls.h"
#include "host/windows/custom_controls.h"
#include "params/param_ids.h"
#include "params/param_reader.h"
#include "ui/rollout_owner.h"
#include "ui/rollout_panel.h"

namespace {

constexpr int kTypeCombo = 1109;
constexpr int kSpinners[] = {1115, 1112, 1127, 1121, 1119, 1166, 1169, 1172};

}  // namespace

void EnableModulationControls(HWND dialog, bool on) {
  if (dialog == nullptr) return;
  for (int id : kSpinners) {
    if (ISpinnerControl* s = GetISpinner(GetDlgItem(dialog, id))) {
      s->Enable(on ? TRUE : FALSE);
      ReleaseISpinner(s);
    }
  }
  if (HWND combo = GetDlgItem(dialog, kTypeCombo)) EnableWindow(combo, on ? TRUE : FALSE);
}

void SetModulationOn(TR_RolloutOwner& o, bool on) {
  TR_ParamReader* snap = o.RolloutSnapshot();
  if (snap == nullptr) return;
  snap->current.modulationOn = on ? 1 : 0;
  EnableModulationControls(snap->modulationRollout, on);
}

INT_PTR TressorModulationDlgProc::DlgProc(TimeValue, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam, LPARAM) {
  if (!RolloutTakesMessage(owner_, hWnd, msg)) return FALSE;
  TR_ParamReader* snap = owner_->RolloutSnapshot();
  switch (msg) {
    case WM_INITDIALOG:
      SetupRolloutPanel(owner_->creating, false, map, hWnd);
      if (PublishRollout(*owner_, hWnd, &TR_ParamReader::modulationRollout, true) != nullptr) {
        // The controls show the switch's state from the start, not the template's.
        if (IParamBlock2* block = owner_->RolloutBlock())
          EnableModulationControls(hWnd, block->GetInt(pb_Modulation_On, snap->time) != 0);
      }
      return TRUE;
    case WM_DESTROY:
      ForgetRollout(*owner_, hWnd, &TR_ParamReader::modulationRollout);
      return FALSE;
    case WM_COMMAND:
      if (snap != nullptr && LOWORD(wParam) == kTypeCombo && HIWORD(wParam) == CBN_SELCHANGE) {
        const LRESULT index = SendMessageW(GetDlgItem(hWnd, kTypeCombo), CB_GETCURSEL);
        if (index >= 0) snap->current.modulationType = static_cast<int32_t>(index);
      }
      return FALSE;
    default:
      return FALSE;
  }
}
