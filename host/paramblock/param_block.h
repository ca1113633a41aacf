#pragma once
// IParamBlock2: typed parameter values, tables and animation keys, made from a
// ParamBlockDesc2.
//
// - Values keep their declared types: floats, ints and bools (a bool table may hold 2),
//   Point3s and node references. Reads and writes of another type are refused (false).
//   Ranges are not enforced here; controls and file readers check them.
// - A scalar parameter has one element; table parameters start empty and are resized
//   through Count/SetCount/Append/Delete/ZeroCount. New elements take the default.
// - An unknown parameter ID or a table index outside the table raises TabIndexError and
//   changes nothing. Scalar parameters ignore the table index.
// - Animation: an element of an animatable parameter can hold keys. Read between keys it is
//   interpolated linearly; before the first and after the last it holds that key's value.
//   Setting an element that has keys sets (or adds) the key at that time.
// - Node values are real references of the block: a deleted node leaves its element empty
//   and the block notifies its dependents as for any change (recorded for undo while
//   theHold is holding, like any change). A change of a referenced node
//   is passed on to the block's dependents with LastNotifyParamID naming that parameter.
// - Every change runs the parameter's accessor (after the value is stored), records an undo
//   step while theHold is holding, and notifies the block's dependents with REFMSG_CHANGE.

#include <algorithm>
#include <memory>
#include <type_traits>
#include <vector>

#include "host/paramblock/param_desc.h"

class IParamMap2;

struct AnimKey {
  TimeValue time = 0;
  PB2Value value;
};

// The keys of one animated element; IsAnimated tells whether it has any.
class Control {
 public:
  bool IsAnimated() const { return !keys.empty(); }
  int NumKeys() const { return static_cast<int>(keys.size()); }
  std::vector<AnimKey> keys;  // sorted by time
};

class IParamBlock2 : public ReferenceTarget {
 public:
  // Every parameter at its default, tables empty.
  IParamBlock2(ParamBlockDesc2* desc, ReferenceMaker* owner);
  ~IParamBlock2() override;

  SClass_ID SuperClassID() const override { return PARAMETER_BLOCK2_CLASS_ID; }
  WStr ClassName() const override { return WStr(L"ParamBlock2"); }

  ParamBlockDesc2* GetDesc() const { return desc_; }
  // The open rollout of map `map` of this block (host/windows/param_map.h); null when none is open.
  IParamMap2* GetMap(MapID map = 0);
  BlockID ID() const { return desc_->ID; }
  ReferenceMaker* GetOwner() const { return owner_; }
  void SetOwner(ReferenceMaker* owner) { owner_ = owner; }

  int NumParams() const { return desc_->Count(); }
  int GetParameterType(ParamID id) const;
  ParamID LastNotifyParamID() const { return lastNotify_; }

  // Reads at t; animated elements narrow `valid` to the instant t.
  bool GetValue(ParamID id, TimeValue t, float& v, Interval& valid, int tabIndex = 0);
  bool GetValue(ParamID id, TimeValue t, int& v, Interval& valid, int tabIndex = 0);
  bool GetValue(ParamID id, TimeValue t, Point3& v, Interval& valid, int tabIndex = 0);
  bool GetValue(ParamID id, TimeValue t, INode*& v, Interval& valid, int tabIndex = 0);
  float GetFloat(ParamID id, TimeValue t = 0, int tabIndex = 0);
  int GetInt(ParamID id, TimeValue t = 0, int tabIndex = 0);
  Point3 GetPoint3(ParamID id, TimeValue t = 0, int tabIndex = 0);
  INode* GetINode(ParamID id, TimeValue t = 0, int tabIndex = 0);

  bool SetValue(ParamID id, TimeValue t, float v, int tabIndex = 0);
  bool SetValue(ParamID id, TimeValue t, int v, int tabIndex = 0);
  bool SetValue(ParamID id, TimeValue t, const Point3& v, int tabIndex = 0);
  // A node; any other target is refused (false), as is a node that depends on this block.
  bool SetValue(ParamID id, TimeValue t, ReferenceTarget* node, int tabIndex = 0);

  int Count(ParamID id) const;
  void SetCount(ParamID id, int n);
  // Appends `num` elements (values from `vals`, defaults when null); returns the new count.
  // Nodes, converted to their reference targets here, where the caller knows the node type.
  template <class Node>
    requires std::is_same_v<Node, INode>
  int Append(ParamID id, int num, Node* const* vals) {
    if (vals == nullptr) return AppendNodes(id, num, nullptr);
    std::vector<ReferenceTarget*> targets(vals, vals + std::max(num, 0));
    return AppendNodes(id, num, targets.data());
  }
  int Append(ParamID id, int num, const float* vals);
  int Append(ParamID id, int num, const int* vals);
  int Append(ParamID id, int num, const Point3* vals);
  int Delete(ParamID id, int start, int num);  // returns the number deleted
  void ZeroCount(ParamID id) { SetCount(id, 0); }

  // Animation of one element.
  bool SetKey(ParamID id, TimeValue t, float v, int tabIndex = 0);
  bool SetKey(ParamID id, TimeValue t, const Point3& v, int tabIndex = 0);
  void DeleteKeys(ParamID id, int tabIndex = 0);  // the element keeps its value at time 0
  const Control* GetController(ParamID id, int tabIndex = 0) const;  // null when not animated
  bool KeyFrameAtTime(ParamID id, TimeValue t, int tabIndex = 0) const;

  // References: one per node element that holds a node.
  int NumRefs() override { return nextSlot_; }
  ReferenceTarget* GetReference(int i) override;
  RefResult NotifyRefChanged(const Interval& changeInt, ReferenceTarget* target, PartID& part, RefMessage message,
                             bool propagate) override;
  ReferenceTarget* Clone(RemapDir& remap) override;

  struct Element {
    PB2Value value;
    Control control;
    int refSlot = -1;  // the reference that holds value.n, -1 for none
  };
  struct Param {
    const ParamDef* def = nullptr;
    std::vector<Element> elements;
  };

  // Scene files: the elements of a parameter as stored (null for an unknown ID), and their
  // replacement while loading. LoadElements takes values, keys and nodes as given (refSlot
  // is ignored): no accessor runs, no undo is recorded and no dependent is told. A node the
  // block cannot hold (it depends on the block) leaves its element empty. False, changing
  // nothing, for an unknown ID or a scalar parameter given other than one element.
  const std::vector<Element>* StoredElements(ParamID id) const;
  bool LoadElements(ParamID id, const std::vector<Element>& elements);

 protected:
  void SetReference(int i, ReferenceTarget* target) override;

 private:
  friend class ParamRestore;
  // The place of parameter `id` in params_, -1 when the description has none.
  int IndexOf(ParamID id) const;
  Param& Get(ParamID id);
  const Param& Get(ParamID id) const;
  Element& At(Param& p, int tabIndex);
  const Element& At(const Param& p, int tabIndex) const;
  PB2Value ValueAt(const Param& p, const Element& e, TimeValue t, Interval& valid) const;
  template <class T>
  bool SetTyped(ParamID id, TimeValue t, int tabIndex, int baseType, const T& v, bool asKey);
  template <class T>
  int AppendTyped(ParamID id, int num, const T* vals, int baseType);
  int AppendNodes(ParamID id, int num, ReferenceTarget* const* nodes);
  void StoreNode(Element& e, ReferenceTarget* node);
  void Record(Param& p);
  void Changed(ParamID id);
  void Resize(Param& p, int n);

  ParamBlockDesc2* desc_;
  ReferenceMaker* owner_;
  // Points to this block while it lives; undo records of its changes hold a copy.
  std::shared_ptr<IParamBlock2*> alive_ = std::make_shared<IParamBlock2*>(this);
  std::vector<Param> params_;
  ParamID lastNotify_ = -1;
  int nextSlot_ = 0;
  bool storing_ = false;
};
