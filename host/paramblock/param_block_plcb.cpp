#include "host/paramblock/param_block_plcb.h"

void ParamBlock2PLCB::proc(ILoad*) {
  if (owner_ == nullptr || desc_ == nullptr) return;
  auto* block = dynamic_cast<IParamBlock2*>(owner_->GetReference(refNo_));
  if (block != nullptr && block->GetDesc() == desc_) return;  // already current
  // No block, or one of another description: the owner gets a current block with defaults.
  auto* fresh = new IParamBlock2(desc_, owner_);
  if (owner_->ReplaceReference(refNo_, fresh) != REF_SUCCEED) {
    delete fresh;
    return;
  }
  converted_ = true;
}
