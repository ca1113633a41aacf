#include "host/paramblock/param_block_plcb.h"

#include <cassert>

void ParamBlock2PLCB::proc(ILoad*) {
  if (owner_ == nullptr || desc_ == nullptr) return;
  auto* block = dynamic_cast<IParamBlock2*>(owner_->GetReference(refNo_));
  if (block != nullptr && block->GetDesc() == desc_) return;  // already current
  // No block, or one of another description: the owner gets a current block with defaults.
  // A new block refers to nothing, so it cannot close a loop of references.
  auto* fresh = new IParamBlock2(desc_, owner_);
  [[maybe_unused]] const RefResult held = owner_->ReplaceReference(refNo_, fresh);
  assert(held == REF_SUCCEED && "a new block cannot depend on its owner");
  converted_ = true;
}
