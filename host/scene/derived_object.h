#pragma once
// The modifier stack: modifiers, and the derived object that applies them to a base object.
//
// A DerivedObject holds its base object as reference 0 and its modifiers as references 1..n,
// in the order they apply, and owns them all; a modifier that several stacks hold is
// deleted by the last of them to go. Eval(t) evaluates the base and hands the result
// to each enabled modifier in turn; every modifier makes a new object from its input. The
// last of these belongs to the derived object and stays valid until the next Eval or until
// the base or a modifier changes. A modifier that cannot work on its input makes the
// evaluation fail with EvaluationError (host/scene/evaluation_error.h). A change of the base or of
// a modifier is passed on to the derived object's dependents (with the derived object as
// target).

#include <memory>
#include <vector>

#include "host/geometry/matrix3.h"
#include "host/scene/evaluation_error.h"
#include "host/scene/object.h"

inline constexpr SClass_ID MODIFIER_CLASS_ID = 0x40;
inline constexpr SClass_ID DERIVOB_CLASS_ID = 0x41;
inline constexpr Class_ID XFORM_MODIFIER_CLASS_ID{0x5e1a0010, 0};
inline constexpr Class_ID DERIVEDOBJECT_CLASS_ID{0x5e1a0011, 0};

class Modifier : public ReferenceTarget {
 public:
  SClass_ID SuperClassID() const override { return MODIFIER_CLASS_ID; }

  // A new object (the caller owns it) made from `input` at t; null when this modifier
  // cannot work on such an input.
  virtual Object* Apply(TimeValue t, const Object& input) const = 0;

  bool IsEnabled() const { return enabled_; }
  // Both tell dependents (geometry and topology): the stack's result changes.
  void EnableMod();
  void DisableMod();

  // Takes over the enabled state as well.
  void BaseClone(ReferenceTarget* from, ReferenceTarget* to, RemapDir& remap) override;

 private:
  bool enabled_ = true;
};

// Transforms a shape by a matrix. The input must be a shape that converts to a SplineShape;
// the result is a new SplineShape with the input's settings.
class XFormModifier : public Modifier {
 public:
  XFormModifier() = default;
  explicit XFormModifier(const Matrix3& tm) : tm_(tm) {}

  Class_ID ClassID() const override { return XFORM_MODIFIER_CLASS_ID; }
  WStr ClassName() const override { return WStr(L"XForm"); }

  const Matrix3& GetTM() const { return tm_; }
  void SetTM(const Matrix3& tm);  // tells dependents (geometry)

  Object* Apply(TimeValue t, const Object& input) const override;
  ReferenceTarget* Clone(RemapDir& remap) override;

 private:
  Matrix3 tm_;
};

class DerivedObject : public Object {
 public:
  // Takes ownership of `base` (may be null).
  explicit DerivedObject(Object* base = nullptr);
  ~DerivedObject() override;

  Class_ID ClassID() const override { return DERIVEDOBJECT_CLASS_ID; }
  SClass_ID SuperClassID() const override { return DERIVOB_CLASS_ID; }
  WStr ClassName() const override { return WStr(L"DerivedObject"); }
  // What the stack yields is what counts; the derived object itself is no shape.
  bool IsShapeObject() const override { return false; }

  Object* GetObjRef() const { return base_; }
  // Replaces (and deletes) the base; takes ownership of `base`. False when it cannot be
  // referenced (it depends on this object); then the caller keeps it.
  bool SetObjRef(Object* base);

  // Appends a modifier and takes ownership. False for null, for a modifier already in the
  // stack, or for one that depends on this object (which is then deleted).
  bool AddModifier(Modifier* mod);
  int NumModifiers() const { return static_cast<int>(mods_.size()); }
  Modifier* GetModifier(int i) const;  // null outside 0 .. NumModifiers() - 1

  // See the top of this file: without a base, or when the base gives no object, the
  // result is ObjectState{nullptr}; a modifier that cannot apply throws EvaluationError.
  ObjectState Eval(TimeValue t) override;

  int NumRefs() override { return 1 + NumModifiers(); }
  ReferenceTarget* GetReference(int i) override;
  RefResult NotifyRefChanged(const Interval& changeInt, ReferenceTarget* target, PartID& part, RefMessage message,
                             bool propagate) override;
  // A copy of the whole stack: base and modifiers are cloned too.
  ReferenceTarget* Clone(RemapDir& remap) override;

 protected:
  void SetReference(int i, ReferenceTarget* target) override;

 private:
  Object* base_ = nullptr;
  std::vector<Modifier*> mods_;  // a slot stays (empty) when its modifier is deleted elsewhere
  std::unique_ptr<Object> result_;
};

// Turns off the enabled modifiers of a stack for a scope, so that its base is seen as it is.
// Restore enables them again, in stack order; so does the destructor when the scope is left
// before (an exception on the way included), so that no modifier stays off. The modifiers
// are held as references: one deleted meanwhile is skipped.
class DisabledModifiers : public ReferenceMaker {
 public:
  DisabledModifiers() = default;
  ~DisabledModifiers() override;
  DisabledModifiers(const DisabledModifiers&) = delete;
  DisabledModifiers& operator=(const DisabledModifiers&) = delete;

  // Disables every enabled modifier of `obj` when it is a modifier stack; nothing otherwise.
  void Disable(Object* obj);
  void Restore();
  int Count() const { return static_cast<int>(mods_.size()); }

  int NumRefs() override { return Count(); }
  ReferenceTarget* GetReference(int i) override;

 protected:
  void SetReference(int i, ReferenceTarget* target) override;

 private:
  std::vector<Modifier*> mods_;
};
