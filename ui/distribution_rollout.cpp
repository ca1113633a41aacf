// The Distribution rollout's procedure.

#include "ui/distribution_rollout.h"

#include <cassert>

#include "host/paramblock/param_block.h"
#include "host/windows/custom_controls.h"
#include "params/param_ids.h"
#include "params/param_reader.h"
#include "ui/rollout_owner.h"

namespace {

// Passes clicks on the three explode buttons to functions registered from outside, held in one
// static that all Distribution rollouts share. The button states are recomputed from the block
// when the rollout opens and after each explode click, but not after a selection.
constexpr int kExplode = 1100;
constexpr int kExplodeAgain = 1179;
constexpr int kSelectExploded = 1178;

// Created on the first call with both pointers null, which is why Command tests each before
// calling it.
TR_ExplodeService& Service() {
  static TR_ExplodeService service;
  return service;
}

void EnableButton(HWND dialog, int id, bool on) {
  // An interface that was obtained must be released; a null one is skipped.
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
  assert(dialog != nullptr);
  IParamBlock2* block = o.RolloutBlock();
  // An owner without a block counts as having nothing exploded.
  const bool exploded = block != nullptr && block->Count(pb_ExplodeNodes) > 0;
  EnableButton(dialog, kExplode, true);
  EnableButton(dialog, kExplodeAgain, exploded);
  EnableButton(dialog, kSelectExploded, exploded);
}

TressorDistributionDlgProc::TressorDistributionDlgProc(TR_RolloutOwner* owner)
    : TR_RolloutProc(owner, {&TR_ParamReader::distributionRollout, true, RolloutPanelRule::Open}) {}

void TressorDistributionDlgProc::Opened(HWND hWnd, TR_ParamReader*) { UpdateExplodeButtons(hWnd, *owner_); }

void TressorDistributionDlgProc::Command(HWND hWnd, int id, unsigned) {
  const TR_ExplodeService service = Service();
  switch (id) {
    case kExplode:
    case kExplodeAgain:
      // 1179 passes true and replaces the previous explode; 1100 passes false.
      if (service.explode != nullptr) service.explode(*owner_, id == kExplodeAgain);
      UpdateExplodeButtons(hWnd, *owner_);
      break;
    case kSelectExploded:
      if (service.selectExploded != nullptr) service.selectExploded(*owner_);
      break;
    default: break;
  }
}
