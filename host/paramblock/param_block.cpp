/*
 * Stores typed parameter values and makes changes to them undoable. The main writers share one
 * order: look up the parameter and refuse bad requests, Record the old state, change the elements,
 * run the accessor and finish with Changed. Node values go through StoreNode, which keeps an
 * element and the block's reference in step; SetReference handles the other direction, when the
 * host clears a reference. ParamRestore swaps whole parameter states back in through StoreNode and
 * Changed, without calling Record. Reads of animated elements meet in ValueAt.
 */
#include "host/paramblock/param_block.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <map>
#include <type_traits>

#include "host/core/hold.h"

namespace {

// Starts from a copy of `a`, so a type that cannot be blended keeps the earlier key's value. With
// f = 0 the result is a, with f = 1 it is b.
PB2Value Lerp(int baseType, const PB2Value& a, const PB2Value& b, float f) {
  PB2Value v = a;
  if (baseType == TYPE_FLOAT) v.f = a.f + (b.f - a.f) * f;
  if (baseType == TYPE_POINT3) v.p = a.p + (b.p - a.p) * f;
  return v;
}

}  // namespace

// The state of one parameter before a change, and after it once undone. Node values are
// held as references of this object, one for each node however often it occurs, so a node
// deleted meanwhile simply comes back empty. The block is followed through its liveness
// token rather than a reference, so that a block with many recorded changes does not send
// each of its messages to all of them; a block deleted meanwhile makes the step a no-op.
class ParamRestore : public RestoreObj, public ReferenceMaker {
 public:
  // Must be created before the parameter is changed, since it captures the state it finds.
  ParamRestore(IParamBlock2* block, ParamID id) : block_(block->alive_), id_(id) {
    before_ = Capture(block->Get(id));
  }
  ~ParamRestore() override { DeleteAllRefsFromMe(); }

  void Restore(int isUndo) override {
    IParamBlock2* block = Block();
    if (block == nullptr) return;
    if (isUndo) {
      // The state to redo is taken here, at the moment of undo, because this object was created
      // before the change and has not seen its result. It must be captured before Apply overwrites
      // the elements.
      after_ = Capture(block->Get(id_));
      hasAfter_ = true;
    }
    Apply(*block, before_);
  }
  void Redo() override {
    IParamBlock2* block = Block();
    if (block != nullptr && hasAfter_) Apply(*block, after_);
  }
  WStr Description() const override { return WStr(L"parameter"); }

 private:
  // One element as stored: its value without the node, which a reference holds.
  struct Saved {
    float f;
    int i;
    Point3 p;
    int nodeRef;  // reference of this object holding the node, -1 for none
  };
  // A parameter's elements; the keys of the few animated ones apart.
  struct State {
    std::vector<Saved> elements;
    std::vector<std::pair<size_t, Control>> controls;  // by element, ascending
  };

  IParamBlock2* Block() const { return *block_; }

  // The reference of this object that holds `node`, made on first use.
  int NodeRef(ReferenceTarget* node) {
    // The number inserted here is only a placeholder; the counter advances below, where the
    // reference is really made.
    auto [it, added] = nodeRefs_.try_emplace(node, nextRef_);
    if (added || HeldReference(it->second) != node) {
      // A node deleted meanwhile keeps its empty reference; another at its address gets its own.
      it->second = nextRef_++;
      ReplaceReference(it->second, node);
    }
    return it->second;
  }

  State Capture(const IParamBlock2::Param& p) {
    State out;
    out.elements.reserve(p.elements.size());
    for (const IParamBlock2::Element& e : p.elements) {
      // The size before the push is the index of the element being saved: keys on the third
      // element are stored under 2.
      if (!e.control.keys.empty()) out.controls.emplace_back(out.elements.size(), e.control);
      out.elements.push_back({e.value.f, e.value.i, e.value.p, e.value.n != nullptr ? NodeRef(e.value.n) : -1});
    }
    return out;
  }

  // Replaces all elements of the parameter with a saved state, then tells the accessor and the
  // dependents. It does not call Record, so stepping through undo and redo adds no steps of its
  // own here.
  void Apply(IParamBlock2& block, const State& state) {
    IParamBlock2::Param& p = block.Get(id_);
    const size_t oldCount = p.elements.size();
    // References are given up while the elements still know their slots; after the clear nothing
    // would lead back to them and the block would go on holding the nodes.
    for (IParamBlock2::Element& e : p.elements) block.StoreNode(e, nullptr);
    p.elements.clear();
    p.elements.reserve(state.elements.size());
    for (const Saved& s : state.elements) {
      IParamBlock2::Element e;
      e.value.f = s.f;
      e.value.i = s.i;
      e.value.p = s.p;
      p.elements.push_back(e);
      // Stored only once the element is in the table, so that the slot number is written to the
      // element that stays. A node deleted since the capture comes back as null and leaves the
      // element empty.
      if (s.nodeRef >= 0) block.StoreNode(p.elements.back(), HeldReference(s.nodeRef));
    }
    for (const auto& [at, control] : state.controls) {
      assert(at < p.elements.size() && "a control was captured with its element");
      p.elements[at].control = control;
    }
    if (PBAccessor* a = p.def->accessor) {
      // A table whose size changed is reported as one resize. Otherwise each element is reported
      // by itself, as if it had just been set at time 0.
      if (IsTabType(p.def->type) && oldCount != p.elements.size()) {
        a->TabChanged(tab_setcount, nullptr, block.GetOwner(), id_, 0, static_cast<int>(p.elements.size()));
      } else {
        for (size_t i = 0; i < p.elements.size(); ++i) {
          PB2Value v = p.elements[i].value;
          a->Set(v, block.GetOwner(), id_, static_cast<int>(i), 0);
        }
      }
    }
    block.Changed(id_);
  }

  std::shared_ptr<IParamBlock2*> block_;
  std::map<ReferenceTarget*, int> nodeRefs_;  // a node held by this object, and its reference
  int nextRef_ = 0;
  ParamID id_;
  State before_, after_;
  // Set by an undo; until then Redo has no state to apply.
  bool hasAfter_ = false;
};

IParamMap2* IParamBlock2::GetMap(MapID map) {
  ParamMapDirectory* maps = GetParamMapDirectory();
  return maps != nullptr ? maps->Find(this, map) : nullptr;
}

// Each Param points into the description's own parameter list, so the description must outlive the
// block and keep its parameters in place.
IParamBlock2::IParamBlock2(ParamBlockDesc2* desc, ReferenceMaker* owner) : desc_(desc), owner_(owner) {
  params_.resize(static_cast<size_t>(desc_->Count()));
  for (int i = 0; i < desc_->Count(); ++i) {
    Param& p = params_[static_cast<size_t>(i)];
    p.def = &desc_->params[static_cast<size_t>(i)];
    if (!IsTabType(p.def->type)) {
      p.elements.resize(1);
      p.elements[0].value = p.def->def;
      // A node counts as held only through a reference made by StoreNode, so a node is not taken
      // over from the default.
      p.elements[0].value.n = nullptr;
    }
  }
}

// The liveness token is cleared before references are dropped, so that an undo record consulted
// from then on already finds no block.
IParamBlock2::~IParamBlock2() {
  *alive_ = nullptr;
  DeleteAllRefsToMe();
  DeleteAllRefsFromMe();
}

int IParamBlock2::IndexOf(ParamID id) const {
  const int i = desc_->IDtoIndex(id);
  // params_ is sized once, in the constructor, so an index found in a description that has grown
  // since would lie past its end.
  assert(i < static_cast<int>(params_.size()) && "a description keeps its parameters once blocks are made of it");
  return i;
}

IParamBlock2::Param& IParamBlock2::Get(ParamID id) {
  int i = IndexOf(id);
  if (i < 0) throw TabIndexError();
  return params_[static_cast<size_t>(i)];
}

const IParamBlock2::Param& IParamBlock2::Get(ParamID id) const {
  int i = IndexOf(id);
  if (i < 0) throw TabIndexError();
  return params_[static_cast<size_t>(i)];
}

// The result refers into p.elements and is good only until that table is resized or rebuilt.
IParamBlock2::Element& IParamBlock2::At(Param& p, int tabIndex) {
  if (!IsTabType(p.def->type)) {
    assert(p.elements.size() == 1 && "a scalar parameter holds one element");
    return p.elements[0];
  }
  if (tabIndex < 0 || tabIndex >= static_cast<int>(p.elements.size())) throw TabIndexError();
  return p.elements[static_cast<size_t>(tabIndex)];
}

const IParamBlock2::Element& IParamBlock2::At(const Param& p, int tabIndex) const {
  if (!IsTabType(p.def->type)) {
    assert(p.elements.size() == 1 && "a scalar parameter holds one element");
    return p.elements[0];
  }
  if (tabIndex < 0 || tabIndex >= static_cast<int>(p.elements.size())) throw TabIndexError();
  return p.elements[static_cast<size_t>(tabIndex)];
}

int IParamBlock2::GetParameterType(ParamID id) const { return Get(id).def->type; }

// Narrows `valid` to t as soon as there are keys, even outside their range where the value is
// constant. Keys must be sorted by time.
PB2Value IParamBlock2::ValueAt(const Param& p, const Element& e, TimeValue t, Interval& valid) const {
  const std::vector<AnimKey>& keys = e.control.keys;
  if (keys.empty()) return e.value;
  valid &= Interval(t, t);
  const int base = BaseType(p.def->type);
  // These two tests also settle the case of a single key, so the search below has a key on both
  // sides of t.
  if (t <= keys.front().time) return keys.front().value;
  if (t >= keys.back().time) return keys.back().value;
  // Finds the first key later than t; the one before it is at or before t. With keys 10 at time 0
  // and 20 at time 100, t = 25 gives f = 0.25 and the value 12.5. On an inner key f is 0 and its
  // exact value comes back.
  auto hi = std::upper_bound(keys.begin(), keys.end(), t, [](TimeValue x, const AnimKey& k) { return x < k.time; });
  assert(hi != keys.begin() && hi != keys.end() && "t lies strictly between the first and the last key");
  auto lo = hi - 1;
  // In doubles: keys far apart in time overflow an int difference.
  float f = static_cast<float>((double(t) - double(lo->time)) / (double(hi->time) - double(lo->time)));
  return Lerp(base, lo->value, hi->value, f);
}

// The index is checked before the type, so a bad index raises even for a parameter of another
// type. On false, neither `v` nor `valid` has been touched; the overloads below work the same way.
bool IParamBlock2::GetValue(ParamID id, TimeValue t, float& v, Interval& valid, int tabIndex) {
  const Param& p = Get(id);
  const Element& e = At(p, tabIndex);
  if (BaseType(p.def->type) != TYPE_FLOAT) return false;
  v = ValueAt(p, e, t, valid).f;
  return true;
}

bool IParamBlock2::GetValue(ParamID id, TimeValue t, int& v, Interval& valid, int tabIndex) {
  const Param& p = Get(id);
  const Element& e = At(p, tabIndex);
  int base = BaseType(p.def->type);
  // Ints and bools share the same field, so a bool parameter is read through this overload too.
  if (base != TYPE_INT && base != TYPE_BOOL) return false;
  v = ValueAt(p, e, t, valid).i;
  return true;
}

bool IParamBlock2::GetValue(ParamID id, TimeValue t, Point3& v, Interval& valid, int tabIndex) {
  const Param& p = Get(id);
  const Element& e = At(p, tabIndex);
  if (BaseType(p.def->type) != TYPE_POINT3) return false;
  v = ValueAt(p, e, t, valid).p;
  return true;
}

// Nodes cannot be keyed, so the time has no influence and the validity interval is left as it is.
bool IParamBlock2::GetValue(ParamID id, TimeValue, INode*& v, Interval&, int tabIndex) {
  const Param& p = Get(id);
  const Element& e = At(p, tabIndex);
  if (BaseType(p.def->type) != TYPE_INODE) return false;
  v = e.value.n != nullptr ? e.value.n->AsNode() : nullptr;
  return true;
}

// Gives 0 when the parameter is of another type, as the result of GetValue is not looked at. An
// unknown ID or a bad table index still raises.
float IParamBlock2::GetFloat(ParamID id, TimeValue t, int tabIndex) {
  float v = 0.0f;
  Interval valid = FOREVER;
  GetValue(id, t, v, valid, tabIndex);
  return v;
}
int IParamBlock2::GetInt(ParamID id, TimeValue t, int tabIndex) {
  int v = 0;
  Interval valid = FOREVER;
  GetValue(id, t, v, valid, tabIndex);
  return v;
}
Point3 IParamBlock2::GetPoint3(ParamID id, TimeValue t, int tabIndex) {
  Point3 v;
  Interval valid = FOREVER;
  GetValue(id, t, v, valid, tabIndex);
  return v;
}
INode* IParamBlock2::GetINode(ParamID id, TimeValue t, int tabIndex) {
  INode* v = nullptr;
  Interval valid = FOREVER;
  GetValue(id, t, v, valid, tabIndex);
  return v;
}

// Call it after the last check that can refuse a change and before the first write: earlier would
// leave an undo step for nothing, later would capture the new state as the old one.
void IParamBlock2::Record(Param& p) {
  if (theHold.Holding()) theHold.Put(new ParamRestore(this, p.def->id));
}

void IParamBlock2::Changed(ParamID id) {
  // Set before the message goes out, so that a dependent asking LastNotifyParamID while handling
  // it gets this parameter.
  lastNotify_ = id;
  NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
}

// Puts a node into an element, or empties it with null, and keeps value.n equal to what the block
// really holds. Slot numbers only rise and are not reused: an element filled, emptied and filled
// again may go from slot 0 to slot 1. NumRefs therefore also counts slots that are empty now.
void IParamBlock2::StoreNode(Element& e, ReferenceTarget* node) {
  if (e.refSlot < 0 && node == nullptr) {
    e.value.n = nullptr;
    return;
  }
  if (e.refSlot < 0) e.refSlot = nextSlot_++;
  const int slot = e.refSlot;
  // ReplaceReference may call back into SetReference; the flag makes that call return at once,
  // because the element is updated here.
  storing_ = true;
  const bool held = ReplaceReference(slot, node) == REF_SUCCEED;
  storing_ = false;
  e.value.n = held ? node : nullptr;
  if (e.value.n == nullptr) {
    if (!held) ReplaceReference(slot, nullptr);
    e.refSlot = -1;
  }
}

void IParamBlock2::SetReference(int i, ReferenceTarget* target) {
  if (storing_ || target != nullptr) return;  // StoreNode keeps the element itself
  // The host clears a reference whose node was deleted: the element becomes empty, and the
  // dependents hear of it as of any change of that parameter.
  for (Param& p : params_)
    for (Element& e : p.elements)
      if (e.refSlot == i) {
        // Recorded while holding, with the node still in place: an undo of the deletion
        // (which keeps the node for it) gives the element its node back.
        Record(p);
        e.value.n = nullptr;
        e.refSlot = -1;
        Changed(p.def->id);
        return;
      }
}

ReferenceTarget* IParamBlock2::GetReference(int i) { return HeldReference(i); }

// Shared path of SetValue and SetKey. With asKey a key is written even if the element has none
// yet; without it a key is written only when the element is already animated, and otherwise the
// plain value is replaced.
template <class T>
bool IParamBlock2::SetTyped(ParamID id, TimeValue t, int tabIndex, int baseType, const T& v, bool asKey) {
  Param& p = Get(id);
  At(p, tabIndex);  // a bad index raises before anything changes
  const int base = BaseType(p.def->type);
  const bool intLike = base == TYPE_INT || base == TYPE_BOOL;
  // An int is accepted for a bool parameter as well, and is stored unchanged; any other mismatch
  // is refused.
  if (base != baseType && !(intLike && baseType == TYPE_INT)) return false;
  if (asKey && (!p.def->Animatable() || (base != TYPE_FLOAT && base != TYPE_POINT3))) return false;
  if constexpr (std::is_same_v<T, ReferenceTarget*>) {
    // Only nodes; a node that depends on this block would close a loop of references: refused.
    if (v != nullptr && (v->AsNode() == nullptr || v == this || v->DependsOn(this))) return false;
  }
  Record(p);
  Element& e = At(p, tabIndex);
  // Starting from the stored value leaves the fields of the other types as they were.
  PB2Value value = e.value;
  if constexpr (std::is_same_v<T, float>) value.f = v;
  if constexpr (std::is_same_v<T, int>) value.i = v;
  if constexpr (std::is_same_v<T, Point3>) value.p = v;
  if constexpr (std::is_same_v<T, ReferenceTarget*>) {
    StoreNode(e, v);
    // Read back, because StoreNode may have left the element empty; the accessor then sees what is
    // really stored.
    value = e.value;
  } else if (asKey || e.control.IsAnimated()) {
    auto& keys = e.control.keys;
    // Finds the first key at or after t, which keeps the keys sorted with one key for each time.
    // With keys at 0 and 100, setting at 50 inserts between them, while setting at 100 overwrites
    // the second.
    auto it = std::lower_bound(keys.begin(), keys.end(), t, [](const AnimKey& k, TimeValue x) { return k.time < x; });
    if (it != keys.end() && it->time == t) it->value = value;
    else keys.insert(it, AnimKey{t, value});
  } else {
    e.value = value;
  }
  if (p.def->accessor != nullptr) p.def->accessor->Set(value, owner_, id, tabIndex, t);
  Changed(id);
  return true;
}

bool IParamBlock2::SetValue(ParamID id, TimeValue t, float v, int tabIndex) {
  return SetTyped(id, t, tabIndex, TYPE_FLOAT, v, false);
}
bool IParamBlock2::SetValue(ParamID id, TimeValue t, int v, int tabIndex) {
  return SetTyped(id, t, tabIndex, TYPE_INT, v, false);
}
bool IParamBlock2::SetValue(ParamID id, TimeValue t, const Point3& v, int tabIndex) {
  return SetTyped(id, t, tabIndex, TYPE_POINT3, v, false);
}
bool IParamBlock2::SetValue(ParamID id, TimeValue t, ReferenceTarget* v, int tabIndex) {
  return SetTyped(id, t, tabIndex, TYPE_INODE, v, false);
}

int IParamBlock2::Count(ParamID id) const {
  const Param& p = Get(id);
  return IsTabType(p.def->type) ? static_cast<int>(p.elements.size()) : 1;
}

// Treats a negative size as 0. Elements are removed from the end, each giving up its node
// reference first, and new ones take the default without a node. Recording and notification are
// left to the caller.
void IParamBlock2::Resize(Param& p, int n) {
  n = std::max(n, 0);
  while (static_cast<int>(p.elements.size()) > n) {
    StoreNode(p.elements.back(), nullptr);
    p.elements.pop_back();
  }
  while (static_cast<int>(p.elements.size()) < n) {
    Element e;
    e.value = p.def->def;
    e.value.n = nullptr;
    p.elements.push_back(e);
  }
}

void IParamBlock2::SetCount(ParamID id, int n) {
  Param& p = Get(id);
  // A scalar parameter, a negative count or an unchanged count is ignored without an undo step or
  // a message.
  if (!IsTabType(p.def->type) || n < 0 || n == static_cast<int>(p.elements.size())) return;
  Record(p);
  Resize(p, n);
  if (p.def->accessor != nullptr) p.def->accessor->TabChanged(tab_setcount, nullptr, owner_, id, 0, n);
  Changed(id);
}

// Shared path of the Append overloads. A refused request returns the present count, so a caller
// can tell it from success only by comparing counts.
template <class T>
int IParamBlock2::AppendTyped(ParamID id, int num, const T* vals, int baseType) {
  Param& p = Get(id);
  const int base = BaseType(p.def->type);
  const bool intLike = base == TYPE_INT || base == TYPE_BOOL;
  if (!IsTabType(p.def->type) || (base != baseType && !(intLike && baseType == TYPE_INT)))
    return static_cast<int>(p.elements.size());
  if (num <= 0) return static_cast<int>(p.elements.size());
  Record(p);
  // Index of the first new element: appending 2 to a table of 3 gives at = 3, fills 3 and 4, and
  // returns 5.
  const int at = static_cast<int>(p.elements.size());
  Resize(p, at + num);
  if (vals != nullptr) {
    for (int k = 0; k < num; ++k) {
      Element& e = p.elements[static_cast<size_t>(at + k)];
      if constexpr (std::is_same_v<T, float>) e.value.f = vals[k];
      if constexpr (std::is_same_v<T, int>) e.value.i = vals[k];
      if constexpr (std::is_same_v<T, Point3>) e.value.p = vals[k];
      if constexpr (std::is_same_v<T, ReferenceTarget*>) StoreNode(e, vals[k]);
    }
  }
  if (p.def->accessor != nullptr) p.def->accessor->TabChanged(tab_append, nullptr, owner_, id, at, num);
  Changed(id);
  return static_cast<int>(p.elements.size());
}

int IParamBlock2::AppendNodes(ParamID id, int num, ReferenceTarget* const* nodes) {
  return AppendTyped(id, num, nodes, TYPE_INODE);
}
int IParamBlock2::Append(ParamID id, int num, const float* vals) { return AppendTyped(id, num, vals, TYPE_FLOAT); }
int IParamBlock2::Append(ParamID id, int num, const int* vals) { return AppendTyped(id, num, vals, TYPE_INT); }
int IParamBlock2::Append(ParamID id, int num, const Point3* vals) { return AppendTyped(id, num, vals, TYPE_POINT3); }

int IParamBlock2::Delete(ParamID id, int start, int num) {
  Param& p = Get(id);
  if (!IsTabType(p.def->type) || num <= 0) return 0;
  // Compared by subtraction, because start + num could overflow an int. A start beyond the end
  // makes the right side negative, which any positive num exceeds, so it raises as well.
  if (start < 0 || num > static_cast<int>(p.elements.size()) - start) throw TabIndexError();
  Record(p);
  for (int k = 0; k < num; ++k) StoreNode(p.elements[static_cast<size_t>(start + k)], nullptr);
  // Later elements move down and take their slot numbers with them, so their references need no
  // change.
  p.elements.erase(p.elements.begin() + start, p.elements.begin() + start + num);
  if (p.def->accessor != nullptr) p.def->accessor->TabChanged(tab_delete, nullptr, owner_, id, start, num);
  Changed(id);
  return num;
}

const std::vector<IParamBlock2::Element>* IParamBlock2::StoredElements(ParamID id) const {
  const int i = IndexOf(id);
  return i < 0 ? nullptr : &params_[static_cast<size_t>(i)].elements;
}

// Keys are copied in the order given and must already be sorted by time, since ValueAt searches
// them by halves. `elements` must not be this parameter's own table, which is emptied before the
// argument is read.
bool IParamBlock2::LoadElements(ParamID id, const std::vector<Element>& elements) {
  const int i = IndexOf(id);
  if (i < 0) return false;
  Param& p = params_[static_cast<size_t>(i)];
  if (!IsTabType(p.def->type) && elements.size() != 1) return false;
  for (Element& e : p.elements) StoreNode(e, nullptr);
  p.elements.clear();
  p.elements.reserve(elements.size());
  for (const Element& from : elements) {
    Element e;
    e.value = from.value;
    // The source's node is not copied with the value; StoreNode sets it below once this block has
    // a reference of its own.
    e.value.n = nullptr;
    e.control = from.control;
    p.elements.push_back(e);
    if (from.value.n != nullptr) StoreNode(p.elements.back(), from.value.n);
  }
  return true;
}

bool IParamBlock2::SetKey(ParamID id, TimeValue t, float v, int tabIndex) {
  return SetTyped(id, t, tabIndex, TYPE_FLOAT, v, true);
}

bool IParamBlock2::SetKey(ParamID id, TimeValue t, const Point3& v, int tabIndex) {
  return SetTyped(id, t, tabIndex, TYPE_POINT3, v, true);
}

void IParamBlock2::DeleteKeys(ParamID id, int tabIndex) {
  Param& p = Get(id);
  Element& e = At(p, tabIndex);
  if (!e.control.IsAnimated()) return;
  Record(p);
  Element& target = At(p, tabIndex);
  Interval valid = FOREVER;
  // Evaluated while the keys are still there. With keys only at 100 and 200, time 0 lies before
  // both, so the element keeps the value of the key at 100.
  PB2Value at0 = ValueAt(p, target, 0, valid);
  // Only these two fields are taken over, since SetKey makes keys for float and Point3 parameters
  // alone.
  target.value.f = at0.f;
  target.value.p = at0.p;
  target.control.keys.clear();
  Changed(id);
}

// The pointer leads into the stored element, so do not keep it across a change of the parameter.
const Control* IParamBlock2::GetController(ParamID id, int tabIndex) const {
  const Param& p = Get(id);
  const Element& e = At(p, tabIndex);
  return e.control.IsAnimated() ? &e.control : nullptr;
}

bool IParamBlock2::KeyFrameAtTime(ParamID id, TimeValue t, int tabIndex) const {
  const Param& p = Get(id);
  const Element& e = At(p, tabIndex);
  return std::any_of(e.control.keys.begin(), e.control.keys.end(), [t](const AnimKey& k) { return k.time == t; });
}

// If several parameters hold the same node, the first one in description order is named. A target
// that no element holds is answered with REF_DONTCARE and leaves lastNotify_ alone.
RefResult IParamBlock2::NotifyRefChanged(const Interval&, ReferenceTarget* target, PartID&, RefMessage message, bool) {
  // Name the parameter that holds the node, so dependents can tell which one changed.
  for (Param& p : params_)
    for (Element& e : p.elements)
      if (e.refSlot >= 0 && HeldReference(e.refSlot) == target) {
        lastNotify_ = p.def->id;
        // A deletion is passed on once the host has cleared the element (SetReference).
        return message == REFMSG_TARGET_DELETED ? REF_STOP : REF_SUCCEED;
      }
  return REF_DONTCARE;
}

ReferenceTarget* IParamBlock2::Clone(RemapDir& remap) {
  // The copy has no owner until someone calls SetOwner on it.
  auto* copy = new IParamBlock2(desc_, nullptr);
  for (size_t i = 0; i < params_.size(); ++i) {
    Param& to = copy->params_[i];
    // The constructor has already given each scalar its default element, which would otherwise
    // stay in front of the copied one.
    to.elements.clear();
    for (const Element& e : params_[i].elements) {
      Element c;
      c.value = e.value;
      c.value.n = nullptr;
      c.control = e.control;
      to.elements.push_back(c);
      if (e.value.n != nullptr) {
        ReferenceTarget* mapped = remap.FindMapping(e.value.n);
        // A node that has a mapping at this moment is replaced by its counterpart; any other stays
        // shared with the original block. The copy makes its own references, with slots numbered
        // from 0.
        copy->StoreNode(to.elements.back(), mapped != nullptr ? mapped : e.value.n);
      }
    }
  }
  copy->lastNotify_ = lastNotify_;
  return copy;
}
