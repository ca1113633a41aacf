/*
 * Changes one dialog's panel while its rollup window is hidden, doing nothing without a map or
 * window; a panel to be shown is toggled only when its open state differs.
 */
#include "ui/rollout_panel.h"

#include "host/windows/param_map.h"
#include "host/windows/rollup.h"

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
