#include "host/core/reference.h"

#include <algorithm>
#include <cassert>

#include "host/core/chunk_io.h"

IOResult Animatable::Save(ISave*) { return IO_OK; }
IOResult Animatable::Load(ILoad*) { return IO_OK; }

ReferenceMaker::~ReferenceMaker() {
  // No virtual calls from here: only the host's own bookkeeping is undone.
  for (auto& [which, target] : held_)
    if (target != nullptr) target->RemoveDependent(this, which);
  held_.clear();
}

RefResult ReferenceMaker::ReplaceReference(int which, ReferenceTarget* target) {
  auto it = held_.find(which);
  ReferenceTarget* old = it == held_.end() ? nullptr : it->second;
  if (old == target) {
    SetReference(which, target);
    return REF_SUCCEED;
  }
  // A maker that is also a target must not end up depending on itself.
  if (target != nullptr) {
    auto* self = dynamic_cast<ReferenceTarget*>(this);
    if (self != nullptr && (target == self || target->DependsOn(self))) return REF_FAIL;
  }
  if (old != nullptr) old->RemoveDependent(this, which);
  if (target != nullptr) {
    held_[which] = target;
    target->AddDependent(this, which);
  } else {
    held_.erase(which);
  }
  SetReference(which, target);
  return REF_SUCCEED;
}

void ReferenceMaker::DeleteAllRefsFromMe() {
  std::vector<int> slots;
  for (auto& [which, target] : held_) slots.push_back(which);
  for (int which : slots) ReplaceReference(which, nullptr);
}

RefResult ReferenceMaker::NotifyRefChanged(const Interval&, ReferenceTarget*, PartID&, RefMessage, bool) {
  return REF_DONTCARE;
}

ReferenceTarget* ReferenceMaker::HeldReference(int which) const {
  auto it = held_.find(which);
  return it == held_.end() ? nullptr : it->second;
}

void ReferenceMaker::ForgetTarget(int which) {
  held_.erase(which);
  SetReference(which, nullptr);
}

ReferenceTarget::~ReferenceTarget() { DeleteAllRefsToMe(); }

void ReferenceTarget::AddDependent(ReferenceMaker* m, int which) {
  ++version_;
  slots_[{m, which}] = dependents_.size();
  ++makers_[m];
  dependents_.push_back({m, which, dynamic_cast<ReferenceTarget*>(m)});
}

void ReferenceTarget::RemoveDependent(ReferenceMaker* m, int which) {
  ++version_;
  auto it = slots_.find({m, which});
  if (it == slots_.end()) return;
  dependents_[it->second].maker = nullptr;
  ++vacant_;
  slots_.erase(it);
  auto c = makers_.find(m);
  assert(c != makers_.end() && c->second > 0 && "every reference in slots_ is counted for its maker");
  if (--c->second == 0) makers_.erase(c);
  // Places at the end are dropped at once; the others once they are the greater part.
  while (!dependents_.empty() && dependents_.back().maker == nullptr) {
    dependents_.pop_back();
    assert(vacant_ > 0 && "every empty place is counted");
    --vacant_;
  }
  if (vacant_ > 16 && vacant_ * 2 > dependents_.size()) Compact();
}

void ReferenceTarget::Compact() const {
  if (vacant_ == 0) return;
  size_t to = 0;
  for (const Dependent& d : dependents_) {
    if (d.maker == nullptr) continue;
    slots_[{d.maker, d.which}] = to;
    dependents_[to++] = d;
  }
  dependents_.resize(to);
  vacant_ = 0;
}

bool ReferenceTarget::DependsOn(const ReferenceTarget* other) const {
  // Does this target (through its references) lead to `other`?
  std::vector<const ReferenceMaker*> stack{this};
  std::vector<const ReferenceMaker*> seen;
  while (!stack.empty()) {
    const ReferenceMaker* m = stack.back();
    stack.pop_back();
    if (std::find(seen.begin(), seen.end(), m) != seen.end()) continue;
    seen.push_back(m);
    for (auto& [which, target] : m->held_) {
      if (target == other) return true;
      stack.push_back(target);
    }
  }
  return false;
}

void ReferenceTarget::NotifyDependents(const Interval& changeInt, PartID part, RefMessage message, bool propagate) {
  // References cannot form cycles (ReplaceReference refuses them), so a message only loops
  // when a handler keeps re-sending it; the depth bound stops such a runaway.
  if (depth_ >= kMaxNotifyDepth) return;
  struct Depth {
    int& d;
    explicit Depth(int& x) : d(x) { ++d; }
    ~Depth() { --d; }
  } guard(depth_);
  // Handlers may add or drop references while the message runs: walk a copy, and skip any
  // maker that stopped depending on this target meanwhile (checked only once the list did
  // change, so long lists of dependents stay linear).
  Compact();
  const std::vector<Dependent> snapshot = dependents_;
  const uint64_t version = version_;
  for (const Dependent& d : snapshot) {
    if (version_ != version && !HasDependent(d.maker)) continue;
    PartID p = part;
    RefResult r = d.maker->NotifyRefChanged(changeInt, this, p, message, propagate);
    if (r == REF_STOP || !propagate) continue;
    ReferenceTarget* t = d.asTarget;
    if (t != nullptr && (version_ == version || HasDependent(d.maker))) t->NotifyDependents(changeInt, p, message, propagate);
  }
}

void ReferenceTarget::DeleteAllRefsToMe() {
  while (!dependents_.empty()) {
    const Dependent d = dependents_.back();
    if (d.maker == nullptr) {
      dependents_.pop_back();
      assert(vacant_ > 0 && "every empty place is counted");
      --vacant_;
      continue;
    }
    RemoveDependent(d.maker, d.which);
    PartID part = PART_ALL;
    d.maker->NotifyRefChanged(FOREVER, this, part, REFMSG_TARGET_DELETED, false);
    // The maker may have dropped or moved that reference while it heard: clear it only if
    // it still points here.
    if (d.maker->HeldReference(d.which) == this) d.maker->ForgetTarget(d.which);
  }
}

void ReferenceTarget::DeleteRefsToMe(const std::function<bool(ReferenceMaker*, int)>& spare) {
  Compact();
  const std::vector<Dependent> held = dependents_;
  for (auto it = held.rbegin(); it != held.rend(); ++it) {
    const Dependent d = *it;
    // A maker that dropped the reference meanwhile (or was destroyed) is not looked at.
    if (!HasDependent(d.maker, d.which)) continue;
    if (spare && spare(d.maker, d.which)) continue;
    RemoveDependent(d.maker, d.which);
    PartID part = PART_ALL;
    d.maker->NotifyRefChanged(FOREVER, this, part, REFMSG_TARGET_DELETED, false);
    if (d.maker->HeldReference(d.which) == this) d.maker->ForgetTarget(d.which);
  }
}

ReferenceTarget* ReferenceTarget::Clone(RemapDir&) { return nullptr; }
void ReferenceTarget::BaseClone(ReferenceTarget*, ReferenceTarget*, RemapDir&) {}

ReferenceTarget* RemapDir::CloneRef(ReferenceTarget* target) {
  if (target == nullptr) return nullptr;
  if (ReferenceTarget* done = FindMapping(target)) return done;
  ReferenceTarget* copy = target->Clone(*this);
  if (copy != nullptr) AddEntry(target, copy);
  return copy;
}

ReferenceTarget* RemapDir::FindMapping(ReferenceTarget* from) const {
  auto it = map_.find(from);
  return it == map_.end() ? nullptr : it->second;
}

ReferenceTarget* CloneRefHierarchy(ReferenceTarget* target) {
  RemapDir remap;
  return remap.CloneRef(target);
}
