/*
 * Evaluates a base object through a stack of modifiers, transforms spline shapes by a matrix, and
 * switches modifiers off for a while. In a DerivedObject, reference 0 is the base and reference i
 * is mods_[i - 1]; modifiers are applied from the first to the last. Eval returns a pointer the
 * caller does not own: an object made by a modifier is kept in result_, which changes to the stack
 * or to its references discard. DisabledModifiers records the modifiers it switches off so that
 * Restore can enable them again.
 */
#include "host/scene/derived_object.h"

#include "host/base/utf8.h"

// ---------------------------------------------------------------------------------------------
// Modifier

void Modifier::EnableMod() {
  enabled_ = true;
  NotifyDependents(FOREVER, PART_GEOM | PART_TOPO, REFMSG_CHANGE);
}

void Modifier::DisableMod() {
  enabled_ = false;
  NotifyDependents(FOREVER, PART_GEOM | PART_TOPO, REFMSG_CHANGE);
}

void Modifier::BaseClone(ReferenceTarget* from, ReferenceTarget* to, RemapDir& remap) {
  ReferenceTarget::BaseClone(from, to, remap);
  auto* src = dynamic_cast<Modifier*>(from);
  auto* dst = dynamic_cast<Modifier*>(to);
  if (src != nullptr && dst != nullptr) dst->enabled_ = src->enabled_;
}

// ---------------------------------------------------------------------------------------------
// XFormModifier

void XFormModifier::SetTM(const Matrix3& tm) {
  tm_ = tm;
  // A matrix moves points without altering how they are connected, so only geometry is reported,
  // unlike switching the modifier on or off.
  NotifyDependents(FOREVER, PART_GEOM, REFMSG_CHANGE);
}

Object* XFormModifier::Apply(TimeValue t, const Object& input) const {
  if (!input.IsShapeObject() || !input.CanConvertToType(SPLINESHAPE_CLASS_ID)) return nullptr;
  // Converting reads the input and never changes it; the call is not const only because a
  // spline shape answers with itself.
  Object& in = const_cast<Object&>(input);
  Object* converted = in.ConvertToType(t, SPLINESHAPE_CLASS_ID);
  // Holds a freshly converted object so that it is freed if the cast below fails. It stays empty
  // when the input answered with itself, since that object is not ours to delete.
  std::unique_ptr<Object> owned(converted != &in ? converted : nullptr);
  auto* spline = dynamic_cast<SplineShape*>(converted);
  if (spline == nullptr) return nullptr;

  std::unique_ptr<SplineShape> out;
  if (owned != nullptr) {
    // Both pointers name the same object, so owned has to let go before out takes it, or it would
    // be deleted twice.
    owned.release();
    out.reset(spline);
  } else {  // the input was a spline shape already: work on a copy
    out = std::make_unique<SplineShape>(spline->shape);
    out->CopyBaseData(*spline);
  }
  out->shape.Transform(tm_);
  return out.release();
}

ReferenceTarget* XFormModifier::Clone(RemapDir& remap) {
  auto* copy = new XFormModifier(tm_);
  BaseClone(this, copy, remap);
  return copy;
}

// ---------------------------------------------------------------------------------------------
// DerivedObject

namespace {

// Stacks share a modifier when it is added to several (Interface::AddModifier); the last
// one to let it go deletes it.
bool InAnotherStack(const Modifier& m) {
  for (int i = 0; i < m.NumDependents(); ++i)
    if (dynamic_cast<DerivedObject*>(m.GetDependent(i)) != nullptr) return true;
  return false;
}

}  // namespace

DerivedObject::DerivedObject(Object* base) { SetObjRef(base); }

DerivedObject::~DerivedObject() {
  // Dependents hear of the deletion while the stack is still whole.
  DeleteAllRefsToMe();
  result_.reset();
  for (int i = NumModifiers(); i >= 1; --i) {
    if (Modifier* m = mods_[static_cast<size_t>(i - 1)]) {
      // The reference goes first, so this stack is no longer among the dependents InAnotherStack
      // looks through and does not count itself as another holder.
      ReplaceReference(i, nullptr);
      if (!InAnotherStack(*m)) delete m;
    }
  }
  if (Object* b = base_) {
    ReplaceReference(0, nullptr);
    delete b;
  }
}

bool DerivedObject::SetObjRef(Object* base) {
  Object* old = base_;
  if (base == old) return true;
  // A refusal returns before result_ is dropped or the old base deleted; the old base goes only
  // once the new one is held.
  if (ReplaceReference(0, base) != REF_SUCCEED) return false;
  result_.reset();
  delete old;
  return true;
}

bool DerivedObject::AddModifier(Modifier* mod) {
  if (mod == nullptr) return false;
  for (Modifier* m : mods_)
    if (m == mod) return false;
  // SetReference ignores numbers above NumModifiers(), so the slot has to exist first. With two
  // modifiers held, the new one becomes reference 3 and lands in mods_[2].
  mods_.push_back(nullptr);
  if (ReplaceReference(NumModifiers(), mod) != REF_SUCCEED) {
    mods_.pop_back();
    delete mod;
    return false;
  }
  result_.reset();
  return true;
}

Modifier* DerivedObject::GetModifier(int i) const {
  if (i < 0 || i >= NumModifiers()) return nullptr;
  return mods_[static_cast<size_t>(i)];
}

ObjectState DerivedObject::Eval(TimeValue t) {
  // The object returned by the previous call may die here, so a caller must not keep it across
  // evaluations.
  result_.reset();
  if (base_ == nullptr) return ObjectState{};
  Object* current = base_->Eval(t).obj;
  std::unique_ptr<Object> made;  // the newest object made here
  for (Modifier* m : mods_) {
    if (current == nullptr) break;
    if (m == nullptr || !m->IsEnabled()) continue;
    std::unique_ptr<Object> next(m->Apply(t, *current));
    if (next == nullptr)
      throw EvaluationError("the " + Utf8FromWide(m->ClassName().str()) + " modifier cannot work on " +
                            Utf8FromWide(current->ClassName().str()));
    // Only now may the previous object in made be deleted: it was the input of this step, and
    // Apply and the error text above needed it.
    current = next.get();
    made = std::move(next);  // the previous intermediate result goes here
  }
  // With no modifier enabled, made is empty and the base's own evaluated object is returned.
  result_ = std::move(made);
  return ObjectState{current};
}

ReferenceTarget* DerivedObject::GetReference(int i) {
  if (i == 0) return base_;
  return GetModifier(i - 1);
}

void DerivedObject::SetReference(int i, ReferenceTarget* target) {
  if (i == 0) {
    base_ = dynamic_cast<Object*>(target);
  } else if (i >= 1 && i <= NumModifiers()) {
    mods_[static_cast<size_t>(i - 1)] = dynamic_cast<Modifier*>(target);
  }
}

RefResult DerivedObject::NotifyRefChanged(const Interval&, ReferenceTarget*, PartID&, RefMessage message, bool) {
  // Also ends the life of an object handed out by Eval, if a modifier made it.
  if (message == REFMSG_CHANGE || message == REFMSG_TARGET_DELETED) result_.reset();
  return REF_SUCCEED;
}

ReferenceTarget* DerivedObject::Clone(RemapDir& remap) {
  auto* copy = new DerivedObject();
  if (base_ != nullptr) {
    ReferenceTarget* b = remap.CloneRef(base_);
    if (auto* obj = dynamic_cast<Object*>(b)) copy->SetObjRef(obj);
  }
  for (Modifier* m : mods_) {
    // Empty slots are skipped, so the copy numbers its modifiers without gaps but in the same
    // order.
    if (m == nullptr) continue;
    if (auto* c = dynamic_cast<Modifier*>(remap.CloneRef(m))) copy->AddModifier(c);
  }
  BaseClone(this, copy, remap);
  return copy;
}

// ---------------------------------------------------------------------------------------------
// DisabledModifiers

DisabledModifiers::~DisabledModifiers() {
  // Reached with modifiers still off only when the scope is left early, an exception on its
  // way: a failure to enable them cannot be reported from here, the first one goes on.
  try {
    Restore();
  } catch (...) {
  }
  DeleteAllRefsFromMe();
}

void DisabledModifiers::Disable(Object* obj) {
  auto* stack = dynamic_cast<DerivedObject*>(obj);
  if (stack == nullptr) return;
  for (int i = 0; i < stack->NumModifiers(); ++i) {
    Modifier* m = stack->GetModifier(i);
    // Modifiers already off are not recorded, so Restore leaves them off. One shared by two stacks
    // is recorded once, since the second pass finds it disabled.
    if (m == nullptr || !m->IsEnabled()) continue;
    mods_.push_back(nullptr);
    ReplaceReference(Count() - 1, m);
    m->DisableMod();
  }
}

void DisabledModifiers::Restore() {
  std::vector<Modifier*> mods = std::move(mods_);
  mods_.clear();
  for (int i = 0; i < static_cast<int>(mods.size()); ++i) ReplaceReference(i, nullptr);
  for (Modifier* m : mods)
    if (m != nullptr) m->EnableMod();
}

ReferenceTarget* DisabledModifiers::GetReference(int i) {
  return i >= 0 && i < Count() ? mods_[static_cast<size_t>(i)] : nullptr;
}

void DisabledModifiers::SetReference(int i, ReferenceTarget* target) {
  // A target that is not a Modifier is stored as null, which Restore skips when enabling.
  if (i >= 0 && i < Count()) mods_[static_cast<size_t>(i)] = dynamic_cast<Modifier*>(target);
}
