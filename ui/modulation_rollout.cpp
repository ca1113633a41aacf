// The Modulation rollout's procedure.

#include "ui/modulation_rollout.h"

#include "host/paramblock/param_block.h"
#include "host/windows/controls.h"
#include "host/windows/custom_controls.h"
#include "params/param_ids.h"
#include "params/param_reader.h"
#include "ui/rollout_owner.h"

namespace {

// EnableModulationControls greys the combo out apart from the spinners because it is a plain
// window and has no spinner interface.
constexpr int kTypeCombo = 1109;
constexpr int kSpinners[] = {1115, 1112, 1127, 1121, 1119, 1166, 1169, 1172};

}  // namespace

void EnableModulationControls(HWND dialog, bool on) {
  if (dialog == nullptr) return;
  for (int id : kSpinners) {
    // GetISpinner hands out an interface that is released again after use; an id without a spinner
    // gives null and is skipped.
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
  // A null dialog handle stops only the control update below, not this write.
  snap->current.modulationOn = on ? 1 : 0;
  EnableModulationControls(snap->modulationRollout, on);
}

TressorModulationDlgProc::TressorModulationDlgProc(TR_RolloutOwner* owner)
    : TR_RolloutProc(owner, {&TR_ParamReader::modulationRollout, true, RolloutPanelRule::Closed}) {}

// The controls show the switch's state from the start, not the template's.
void TressorModulationDlgProc::Opened(HWND hWnd, TR_ParamReader* snap) {
  if (snap == nullptr) return;
  // The switch is read from the block at the snapshot's time, not from the snapshot's own copy.
  if (IParamBlock2* block = owner_->RolloutBlock())
    EnableModulationControls(hWnd, block->GetInt(pb_Modulation_On, snap->time) != 0);
}

// The type reaches the snapshot at once, before the block's own write.
void TressorModulationDlgProc::Command(HWND hWnd, int id, unsigned code) {
  TR_ParamReader* snap = owner_->RolloutSnapshot();
  if (snap == nullptr || id != kTypeCombo || code != CBN_SELCHANGE) return;
  const LRESULT index = SendMessageW(GetDlgItem(hWnd, kTypeCombo), CB_GETCURSEL);
  // CB_GETCURSEL answers -1 when no entry is selected, and the stored type then stays as it was.
  // Otherwise the zero-based index is itself the type, so the order of the combo's entries
  // matters.
  if (index >= 0) snap->current.modulationType = static_cast<int32_t>(index);
}
