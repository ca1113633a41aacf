/*
 * Keeps a class's parameter block descriptors in the order they were added and builds from them
 * the blocks a new object starts with. AddParamBlockDesc links each descriptor back to its class,
 * and the lookups and MakeAutoParamBlocks walk the same list.
 */
#include "host/class_desc.h"

#include <algorithm>

#include "host/param_block.h"

void ClassDesc2::AddParamBlockDesc(ParamBlockDesc2* pbd) {
  if (pbd == nullptr || std::find(pbDescs_.begin(), pbDescs_.end(), pbd) != pbDescs_.end()) return;
  pbd->classDesc = this;
  pbDescs_.push_back(pbd);
}

ParamBlockDesc2* ClassDesc2::GetParamBlockDesc(int i) const {
  return i >= 0 && i < NumParamBlockDescs() ? pbDescs_[static_cast<size_t>(i)] : nullptr;
}

ParamBlockDesc2* ClassDesc2::GetParamBlockDescByID(BlockID id) const {
  for (ParamBlockDesc2* d : pbDescs_)
    if (d->ID == id) return d;
  return nullptr;
}

void ClassDesc2::MakeAutoParamBlocks(ReferenceMaker* owner) {
  if (owner == nullptr) return;
  for (ParamBlockDesc2* d : pbDescs_) {
    if (!(d->flags & P_AUTO_CONSTRUCT)) continue;
    auto* block = new IParamBlock2(d, owner);
    // When the owner refuses the reference, nothing holds the new block, so it is deleted here.
    if (owner->ReplaceReference(d->refNo, block) != REF_SUCCEED) delete block;
  }
}

void ClassDesc2::BeginEditParams(Interface*, ReferenceMaker* obj, int, Animatable*) { edited_ = obj; }

void ClassDesc2::EndEditParams(Interface*, ReferenceMaker* obj, int, Animatable*) {
  // An end that comes after another object's begin leaves that newer object in place.
  if (edited_ == obj) edited_ = nullptr;
}

void ClassDesc2::InvalidateUI(ParamBlockDesc2*, ParamID id, int) { lastInvalidated_ = id; }
