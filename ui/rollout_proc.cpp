// The skeleton every rollout procedure shares.

#include "ui/rollout_proc.h"

#include <cassert>

#include "host/controls.h"
#include "host/custom_controls.h"
#include "ui/rollout_owner.h"

namespace {

void PlacePanel(RolloutPanelRule rule, bool creating, IParamMap2* map, HWND dialog) {
  switch (rule) {
    case RolloutPanelRule::Open: SetupRolloutPanel(creating, true, map, dialog); return;
    case RolloutPanelRule::Closed: SetupRolloutPanel(creating, false, map, dialog); return;
    case RolloutPanelRule::OpenWhileCreating: SetupRolloutPanel(false, creating, map, dialog); return;
  }
}

}  // namespace

INT_PTR TR_RolloutProc::DlgProc(TimeValue, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!RolloutTakesMessage(owner_, hWnd, msg)) return FALSE;
  assert(owner_ != nullptr);
  switch (msg) {
    case WM_INITDIALOG: {
      PlacePanel(traits_.panel, owner_->creating, map, hWnd);
      TR_ParamReader* snap = PublishRollout(*owner_, hWnd, traits_.slot, traits_.storeBlock);
      Opened(hWnd, snap);
      return traits_.initAnswer;
    }
    case WM_DESTROY:
      Closed(hWnd, ForgetRollout(*owner_, hWnd, traits_.slot));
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
