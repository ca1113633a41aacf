#pragma once
// The base of everything the scene holds: animatables, reference makers and reference
// targets, and the notification that runs down the dependency graph.
//
// A reference maker holds numbered references to targets (ReplaceReference); each target
// knows its dependents, the makers that refer to it. NotifyDependents sends a message to
// every dependent (NotifyRefChanged); unless a dependent answers REF_STOP, and when the
// message propagates, the dependent passes it on to its own dependents with itself as the
// target. A target that is destroyed tells its dependents (REFMSG_TARGET_DELETED) and the
// host clears their references to it, so no maker is ever left with a dangling pointer.

#include <cstdint>
#include <functional>
#include <map>
#include <unordered_map>
#include <vector>

#include "host/base/time.h"
#include "host/base/wstr.h"

struct Class_ID {
  uint32_t a = 0, b = 0;
  constexpr Class_ID() = default;
  constexpr Class_ID(uint32_t pa, uint32_t pb) : a(pa), b(pb) {}
  constexpr bool operator==(const Class_ID&) const = default;
  constexpr bool operator<(const Class_ID& o) const { return a != o.a ? a < o.a : b < o.b; }
};

using SClass_ID = uint32_t;
inline constexpr SClass_ID GEOMOBJECT_CLASS_ID = 0x10;
inline constexpr SClass_ID SHAPE_CLASS_ID = 0x40;
inline constexpr SClass_ID REF_MAKER_CLASS_ID = 0x100;
inline constexpr SClass_ID PARAMETER_BLOCK2_CLASS_ID = 0x82;
inline constexpr SClass_ID NODE_CLASS_ID = 0x1;

enum RefResult : int {
  REF_FAIL = 0,
  REF_SUCCEED = 1,
  REF_DONTCARE = 2,
  REF_STOP = 3,  // do not pass the message on along this branch
};

using RefMessage = uint32_t;
inline constexpr RefMessage REFMSG_TARGET_DELETED = 0x20;
inline constexpr RefMessage REFMSG_CHANGE = 0x50;
// Asks for the handle of the node that holds an object: the part argument carries the
// address of a uint32_t that the node fills in.
inline constexpr RefMessage REFMSG_GET_NODE_HANDLE = 0x220;
// An interactive edit of an object's geometry begins (the first change follows) and ends.
inline constexpr RefMessage REFMSG_BEGIN_EDIT = 271;
inline constexpr RefMessage REFMSG_END_EDIT = 272;

// Which part of an object changed; wide enough to carry an address for queries.
using PartID = uintptr_t;
inline constexpr PartID PART_TOPO = 1u << 0;
inline constexpr PartID PART_GEOM = 1u << 1;
inline constexpr PartID PART_TM = 1u << 5;
inline constexpr PartID PART_ALL = 0x800037FF;

class ReferenceTarget;
class INode;
class RemapDir;
class ISave;
class ILoad;
enum IOResult : int;

class Animatable {
 public:
  Animatable() = default;
  Animatable(const Animatable&) = delete;
  Animatable& operator=(const Animatable&) = delete;
  virtual ~Animatable() = default;

  virtual Class_ID ClassID() const { return Class_ID(); }
  virtual SClass_ID SuperClassID() const { return 0; }
  virtual WStr ClassName() const { return WStr(L"Animatable"); }

  // Sub-anims: the animatable parts below this one, for track views and scripts.
  virtual int NumSubs() { return 0; }
  virtual Animatable* SubAnim(int) { return nullptr; }
  virtual WStr SubAnimName(int, bool localized = false) { (void)localized; return WStr(); }

  // The object's own data in a scene file (see host/core/chunk_io.h); nothing by default.
  virtual IOResult Save(ISave* isave);
  virtual IOResult Load(ILoad* iload);
};

class ReferenceMaker : public Animatable {
 public:
  ReferenceMaker() = default;
  // Drops every reference this maker holds.
  ~ReferenceMaker() override;

  SClass_ID SuperClassID() const override { return REF_MAKER_CLASS_ID; }
  WStr ClassName() const override { return WStr(L"ReferenceMaker"); }

  // The numbered references; a subclass stores them and answers through these.
  virtual int NumRefs() { return 0; }
  virtual ReferenceTarget* GetReference(int) { return nullptr; }

  // Makes `target` (may be null) reference `which`, releasing the previous one. Refused
  // (REF_FAIL) when it would make this maker depend on itself through the graph.
  RefResult ReplaceReference(int which, ReferenceTarget* target);
  RefResult DeleteReference(int which) { return ReplaceReference(which, nullptr); }
  void DeleteAllRefsFromMe();

  // A message from a target this maker references.
  virtual RefResult NotifyRefChanged(const Interval& changeInt, ReferenceTarget* target, PartID& part,
                                     RefMessage message, bool propagate);

  // The target held at `which` as the host sees it (kept by the host for every maker).
  ReferenceTarget* HeldReference(int which) const;

 protected:
  // Stores the reference; called by the host from ReplaceReference and when a target dies.
  virtual void SetReference(int, ReferenceTarget*) {}

 private:
  friend class ReferenceTarget;
  void ForgetTarget(int which);
  std::map<int, ReferenceTarget*> held_;
};

class ReferenceTarget : public ReferenceMaker {
 public:
  ReferenceTarget() = default;
  // Tells every dependent and clears their references to this target.
  ~ReferenceTarget() override;

  // The checked conversion of a target to a node (host/scene/node.h): the node itself when
  // this target is one, null for every other target. Rooms below the scene hold nodes as
  // the reference targets they are and reach the node through this.
  virtual INode* AsNode() { return nullptr; }

  // Sends `message` to every dependent; see the top of this file.
  void NotifyDependents(const Interval& changeInt, PartID part, RefMessage message, bool propagate = true);
  // Clears every reference made to this target (each maker hears REFMSG_TARGET_DELETED).
  void DeleteAllRefsToMe();
  // DeleteAllRefsToMe for the references held when it starts, except those for which
  // spare(maker, which) is true; makers that refer to this target meanwhile keep their
  // references. `spare` sees only makers that still hold the reference.
  void DeleteRefsToMe(const std::function<bool(ReferenceMaker*, int)>& spare);
  void DeleteAllRefs() { DeleteAllRefsToMe(); DeleteAllRefsFromMe(); }

  int NumDependents() const { return static_cast<int>(dependents_.size() - vacant_); }
  // The i-th of the references made to this target, oldest first.
  ReferenceMaker* GetDependent(int i) const {
    Compact();
    return dependents_.at(static_cast<size_t>(i)).maker;
  }
  bool DependsOn(const ReferenceTarget* other) const;

  // A copy of this target for `remap`; the base class has none.
  virtual ReferenceTarget* Clone(RemapDir& remap);
  // Copies what the base classes hold from `from` into `to` after a clone.
  virtual void BaseClone(ReferenceTarget* from, ReferenceTarget* to, RemapDir& remap);

 private:
  friend class ReferenceMaker;
  // One reference made to this target. `asTarget` is the maker seen as a target (null when
  // it is none), found once when the reference is made: messages pass on through it.
  struct Dependent {
    ReferenceMaker* maker;
    int which;
    ReferenceTarget* asTarget;
  };
  struct DependentKey {
    const ReferenceMaker* maker;
    int which;
    bool operator==(const DependentKey&) const = default;
  };
  struct DependentKeyHash {
    size_t operator()(const DependentKey& k) const {
      return std::hash<const void*>()(k.maker) ^ (std::hash<int>()(k.which) * 0x9E3779B97F4A7C15ull);
    }
  };
  void AddDependent(ReferenceMaker* m, int which);
  void RemoveDependent(ReferenceMaker* m, int which);
  bool HasDependent(ReferenceMaker* m) const { return makers_.count(m) != 0; }
  bool HasDependent(ReferenceMaker* m, int which) const { return slots_.count({m, which}) != 0; }
  // Drops the places of removed references; indexes of the others change.
  void Compact() const;

  static constexpr int kMaxNotifyDepth = 64;
  // The references made to this target in the order they were made. A removed reference
  // leaves its place empty (maker null) until the list is compacted, so that removing one
  // of many costs the same as removing one of few; `slots_` finds a reference's place and
  // `makers_` counts the references of each maker.
  mutable std::vector<Dependent> dependents_;
  mutable std::unordered_map<DependentKey, size_t, DependentKeyHash> slots_;
  std::unordered_map<const ReferenceMaker*, int> makers_;
  mutable size_t vacant_ = 0;
  uint64_t version_ = 0;  // changes whenever a dependent comes or goes
  int depth_ = 0;         // messages of this target under way, nested
};

// Clones a reference hierarchy once per target: a target met twice is cloned once.
class RemapDir {
 public:
  ReferenceTarget* CloneRef(ReferenceTarget* target);
  ReferenceTarget* FindMapping(ReferenceTarget* from) const;
  void AddEntry(ReferenceTarget* from, ReferenceTarget* to) { map_[from] = to; }

 private:
  std::map<ReferenceTarget*, ReferenceTarget*> map_;
};

// A clone of `target` and everything it references, with shared parts cloned once.
ReferenceTarget* CloneRefHierarchy(ReferenceTarget* target);
