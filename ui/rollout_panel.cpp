#include "ui/rollout_panel.h"

#include "host/windows/param_map.h"
#include "host/windows/rollup.h"
#include "params/param_reader.h"
#include "ui/rollout_owner.h"

void SetupRolloutPanel(bool hide, bool open, IParamMap2* map, HWND dialog) {
  IRollupWindow* rollup = map != nullptr ? map->GetIRollup() : nullptr;
  if (rollup == nullptr) return;
  rollup->Hide();
  const int index = rollup->GetPanelIndex(dialog);
  if (hide) {
    rollup->SetPanelOpen(index, FALSE, TRUE);
    rollup->Hide(index);
    rollup->Show();
    return;
  }
  rollup->Show(index);
  rollup->Show();
  if ((rollup->IsPanelOpen(index) != 0) != open) rollup->SetPanelOpen(index, open ? TRUE : FALSE, TRUE);
}

bool RolloutTakesMessage(const TR_RolloutOwner* owner, HWND dialog, UINT msg) {
  if (owner == nullptr) return false;
  return msg == WM_INITDIALOG || GetWindowLongPtrW(dialog, GWLP_USERDATA) != 0;
}

TR_ParamReader* PublishRollout(TR_RolloutOwner& owner, HWND dialog, RolloutSlot slot, bool storeBlock) {
  TR_ParamReader* snap = owner.RolloutSnapshot();
  if (snap == nullptr) return nullptr;
  if (storeBlock) snap->SetParamBlock(owner.RolloutBlock());
  snap->*slot = dialog;
  return snap;
}

bool ForgetRollout(TR_RolloutOwner& owner, HWND dialog, RolloutSlot slot) {
  TR_ParamReader* snap = owner.RolloutSnapshot();
  if (snap == nullptr || snap->*slot != dialog) return false;
  snap->*slot = nullptr;
  return true;
}
