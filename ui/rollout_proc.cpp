// The skeleton every rollout procedure shares.

#include "ui/rollout_proc.h"

#include "host/windows/controls.h"
#include "host/windows/custom_controls.h"
#include "params/param_reader.h"
#include "ui/rollout_owner.h"
#include "ui/rollout_panel.h"

namespace {

// Controls can send commands and notifications while the dialog is still being created; the user
// data test keeps those from the overridden parts.
bool TakesMessage(const TR_RolloutOwner* owner, HWND dialog, UINT msg) {
  if (owner == nullptr) return false;
  return msg == WM_INITDIALOG || GetWindowLongPtrW(dialog, GWLP_USERDATA) != 0;
}

// Returns the snapshot the dialog was published in, null when there is none.
TR_ParamReader* Publish(TR_RolloutOwner& owner, HWND dialog, RolloutSlot slot, bool storeBlock) {
  TR_ParamReader* snap = owner.RolloutSnapshot();
  if (snap == nullptr) return nullptr;
  if (storeBlock) snap->SetParamBlock(owner.RolloutBlock());
  snap->*slot = dialog;
  return snap;
}

// Whether the slot still named the dialog.
bool Forget(TR_RolloutOwner& owner, HWND dialog, RolloutSlot slot) {
  TR_ParamReader* snap = owner.RolloutSnapshot();
  if (snap == nullptr || snap->*slot != dialog) return false;
  snap->*slot = nullptr;
  return true;
}

// The first two rules pass `creating` as the hide argument, the third passes it as the open
// argument. While creating, Closed therefore hides the panel, whereas OpenWhileCreating shows it
// open.
void PlacePanel(RolloutPanelRule rule, bool creating, IParamMap2* map, HWND dialog) {
  switch (rule) {
    case RolloutPanelRule::Open: SetupRolloutPanel(creating, true, map, dialog); return;
    case RolloutPanelRule::Closed: SetupRolloutPanel(creating, false, map, dialog); return;
    case RolloutPanelRule::OpenWhileCreating: SetupRolloutPanel(false, creating, map, dialog); return;
  }
}

}  // namespace

INT_PTR TR_RolloutProc::DlgProc(TimeValue, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!TakesMessage(owner_, hWnd, msg)) return FALSE;
  switch (msg) {
    case WM_INITDIALOG: {
      PlacePanel(traits_.panel, owner_->creating, map, hWnd);
      TR_ParamReader* snap = Publish(*owner_, hWnd, traits_.slot, traits_.storeBlock);
      // Runs even when no snapshot exists, so every override has to check `snap` before using it.
      Opened(hWnd, snap);
      return traits_.initAnswer;
    }
    case WM_DESTROY:
      // Forget runs first, as an argument, so inside Closed the slot no longer names this dialog.
      Closed(hWnd, Forget(*owner_, hWnd, traits_.slot));
      return FALSE;
    case WM_COMMAND:
      Command(hWnd, LOWORD(wParam), HIWORD(wParam));
      return FALSE;
    case WM_NOTIFY:
      Notify(hWnd, reinterpret_cast<const NMHDR*>(lParam));
      return FALSE;
    case CC_SPINNER_CHANGE:
      SpinnerChange(hWnd, LOWORD(wParam), reinterpret_cast<const ISpinnerControl*>(lParam));
      return FALSE;
    default:
      return FALSE;
  }
}

void TR_RolloutProc::Opened(HWND, TR_ParamReader*) {}
void TR_RolloutProc::Closed(HWND, bool) {}
void TR_RolloutProc::Command(HWND, int, unsigned) {}
void TR_RolloutProc::Notify(HWND, const NMHDR*) {}
void TR_RolloutProc::SpinnerChange(HWND, int, const ISpinnerControl*) {}
