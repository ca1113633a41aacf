// The About rollout's procedure.

#include "ui/about_rollout.h"

#include "host/interface/core_interface.h"
#include "host/windows/ui_services.h"
#include "params/param_reader.h"
#include "ui/about_links.h"
#include "ui/rollout_owner.h"
#include "ui/rollout_panel.h"

namespace {

constexpr int kText = 1585;
constexpr int kManualButton = 1158;
constexpr int kProductButton = 1629;
constexpr int kAboutText = 1139;

// A page that cannot be opened is a silent failure.
void OpenPage(AboutLink link) {
  const std::optional<std::wstring> url = AboutLinkAddress(link);
  if (!url) return;
  ShellExecuteW(GetCOREInterface()->GetMAXHWnd(), L"open", url->c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace

INT_PTR TressorAboutDlgProc::DlgProc(TimeValue, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam, LPARAM) {
  if (!RolloutTakesMessage(owner_, hWnd, msg)) return FALSE;
  switch (msg) {
    case WM_INITDIALOG: {
      PublishRollout(*owner_, hWnd, &TR_ParamReader::aboutRollout, false);
      const std::wstring text = owner_->RolloutString(kAboutText);
      SetDlgItemTextW(hWnd, kText, text.c_str());
      SetupRolloutPanel(false, owner_->creating, map, hWnd);
      return FALSE;
    }
    case WM_DESTROY:
      ForgetRollout(*owner_, hWnd, &TR_ParamReader::aboutRollout);
      return FALSE;
    case WM_COMMAND:
      if (LOWORD(wParam) == kManualButton) OpenPage(AboutLink::Manual);
      else if (LOWORD(wParam) == kProductButton) OpenPage(AboutLink::ProductPage);
      return FALSE;
    default:
      return FALSE;
  }
}
