// The About rollout's procedure.

#include "ui/about_rollout.h"

#include "host/interface/core_interface.h"
#include "host/windows/ui_services.h"
#include "params/param_reader.h"
#include "ui/about_links.h"
#include "ui/rollout_owner.h"

namespace {

// Fills in the product text when the rollout opens, and turns a click on either button into an
// address lookup followed by a shell open.
constexpr int kText = 1585;
constexpr int kManualButton = 1158;
constexpr int kProductButton = 1629;
constexpr int kAboutText = 1139;

// A page that cannot be opened is a silent failure.
void OpenPage(AboutLink link) {
  const std::optional<std::wstring> url = AboutLinkAddress(link);
  // A refused address ends here, before the shell is involved.
  if (!url) return;
  // The result is ignored, so a failed launch shows no message.
  ShellExecuteW(GetCOREInterface()->GetMAXHWnd(), L"open", url->c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace

TressorAboutDlgProc::TressorAboutDlgProc(TR_RolloutOwner* owner)
    : TR_RolloutProc(owner, {&TR_ParamReader::aboutRollout, false, RolloutPanelRule::OpenWhileCreating, FALSE}) {}

void TressorAboutDlgProc::Opened(HWND hWnd, TR_ParamReader*) {
  const std::wstring text = owner_->RolloutString(kAboutText);
  SetDlgItemTextW(hWnd, kText, text.c_str());
}

// Other ids fall through without effect, and the notification code is not looked at.
void TressorAboutDlgProc::Command(HWND, int id, unsigned) {
  if (id == kManualButton) OpenPage(AboutLink::Manual);
  else if (id == kProductButton) OpenPage(AboutLink::ProductPage);
}
