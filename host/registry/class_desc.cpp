/*
 * Ties a class to its block descriptions, makes the blocks of new objects, and opens and closes
 * the rollouts that edit them. Descriptions have to be added before MakeAutoParamBlocks or
 * BeginEditParams runs, as both walk the list as it stands. One object at a time is edited:
 * edited_ is set on opening and cleared on closing, and both calls test it first.
 */
#include "host/registry/class_desc.h"

#include <algorithm>
#include <cassert>

#include "host/paramblock/param_block.h"
#include "host/windows/param_map.h"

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
    // A new block refers to nothing, so it cannot close a loop of references.
    auto* block = new IParamBlock2(d, owner);
    [[maybe_unused]] const RefResult held = owner->ReplaceReference(d->refNo, block);
    assert(held == REF_SUCCEED && "a new block cannot depend on its owner");
  }
}

namespace {

// The block of `desc` that `obj` holds, if any.
IParamBlock2* BlockOf(ReferenceMaker* obj, ParamBlockDesc2* desc) {
  ReferenceTarget* t = obj != nullptr ? obj->HeldReference(desc->refNo) : nullptr;
  // The superclass is checked first because the static_cast below relies on it. A block made from
  // another description counts as none.
  if (t == nullptr || t->SuperClassID() != PARAMETER_BLOCK2_CLASS_ID) return nullptr;
  auto* block = static_cast<IParamBlock2*>(t);
  return block->GetDesc() == desc ? block : nullptr;
}

std::wstring Title(HINSTANCE module, int id) {
  char16_t buffer[256];
  // A missing module or string gives an empty title; LoadStringW cuts a longer string to the 255
  // characters that fit before the terminator.
  if (module == nullptr || LoadStringW(module, id, buffer, 256) == 0) return std::wstring();
  return WideFromUtf16(buffer);
}

}  // namespace

void ClassDesc2::BeginEditParams(Interface* ip, ReferenceMaker* obj, int, Animatable* prev) {
  if (obj == nullptr || edited_ == obj) return;
  // Closes the old rollouts while edited_ still names their object; if edited_ were set to obj
  // earlier, EndEditParams would return without closing anything.
  if (edited_ != nullptr) EndEditParams(ip, edited_, 0, obj);
  (void)prev;
  edited_ = obj;
  FollowTimeInParamMaps();
  for (ParamBlockDesc2* d : pbDescs_) {
    IParamBlock2* block = (d->flags & P_AUTO_UI) ? BlockOf(obj, d) : nullptr;
    if (block == nullptr) continue;
    for (size_t i = 0; i < d->maps.size(); ++i) {
      const ParamMapDesc m = d->maps[i];  // a copy: the list may not change, but the entry's procedure does
      std::wstring title = Title(HInstance(), m.titleString);
      CreateCPParamMap2(m.map, block, ip, HInstance(), m.dialogTemplate, title.c_str(), m.rollupFlags, m.dlgProc);
    }
  }
}

void ClassDesc2::EndEditParams(Interface*, ReferenceMaker* obj, int, Animatable*) {
  if (obj == nullptr || edited_ != obj) return;
  edited_ = nullptr;
  for (ParamBlockDesc2* d : pbDescs_) {
    IParamBlock2* block = BlockOf(obj, d);
    // If obj no longer holds its block, all maps of the description go. Otherwise the maps of its
    // block and those left without a block go, and maps on another object's block stay open.
    for (IParamMap2* m : ParamMapsOf(d))
      if (block == nullptr || m->GetParamBlock() == block || m->GetParamBlock() == nullptr) DestroyCPParamMap2(m);
  }
}

void ClassDesc2::InvalidateUI(ParamBlockDesc2* pbd, ParamID id, int tabIndex) {
  lastInvalidated_ = id;
  for (ParamBlockDesc2* d : pbDescs_) {
    if (pbd != nullptr && d != pbd) continue;
    for (IParamMap2* m : ParamMapsOf(d)) m->Invalidate(id, tabIndex);
  }
}
