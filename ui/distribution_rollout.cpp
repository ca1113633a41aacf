// The Distribution rollout's procedure.

#include "ui/distribution_rollout.h"

#include "host/paramblock/param_block.h"
#include "host/windows/custom_controls.h"
#include "params/param_ids.h"
#include "params/param_reader.h"
#include "ui/rollout_owner.h"
#include "ui/rollout_panel.h"

namespace {

constexpr int kExplode = 1100;
constexpr int kExplodeAgain = 1179;
constexpr int kSelectExploded = 1178;

TR_ExplodeService& Service() {
  static TR_ExplodeService service;
  return service;
}

void EnableButton(HWND dialog, int id, bool on) {
  if (ICustButton* b = GetICustButton(GetDlgItem(dialog, id))) {
    b->Enable(on ? TRUE : FALSE);
    ReleaseICustButton(b);
  }
}

}  // namespace

TR_ExplodeService SetExplodeService(TR_ExplodeService service) {
  TR_ExplodeService previous = Service();
  Service() = service;
  return previous;
}

void UpdateExplodeButtons(HWND dialog, TR_RolloutOwner& o) {
  if (dialog == nullptr) return;
  IParamBlock2* block = o.RolloutBlock();
  const bool exploded = block != nullptr && block->Count(pb_ExplodeNodes) > 0;
  EnableButton(dialog, kExplode, true);
  EnableButton(dialog, kExplodeAgain, exploded);
  EnableButton(dialog, kSelectExploded, exploded);
}

INT_PTR TressorDistributionDlgProc::DlgProc(TimeValue, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam, LPARAM) {
  if (!RolloutTakesMessage(owner_, hWnd, msg)) return FALSE;
  switch (msg) {
    case WM_INITDIALOG:
      SetupRolloutPanel(owner_->creating, true, map, hWnd);
      PublishRollout(*owner_, hWnd, &TR_ParamReader::distributionRollout, true);
      UpdateExplodeButtons(hWnd, *owner_);
      return TRUE;
    case WM_DESTROY:
      ForgetRollout(*owner_, hWnd, &TR_ParamReader::distributionRollout);
      return FALSE;
    case WM_COMMAND: {
      const TR_ExplodeService service = Service();
      switch (LOWORD(wParam)) {
        case kExplode:
        case kExplodeAgain:
          if (service.explode != nullptr) service.explode(*owner_, LOWORD(wParam) == kExplodeAgain);
          UpdateExplodeButtons(hWnd, *owner_);
          break;
        case kSelectExploded:
          if (service.selectExploded != nullptr) service.selectExploded(*owner_);
          break;
        default: break;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}
