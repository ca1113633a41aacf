#pragma once
// INode: a node of the scene, placing one object in the world.
//
// - A scene makes and deletes its nodes (Scene::CreateNode / DeleteNode); nothing else may
//   delete one.
//   The handle a scene gives a node is unique in the process and never reused; 0 is no node's
//   handle (the scene's root has it).
// - The node owns its object (reference 0) and deletes it when it is replaced or when the
//   node goes. A message from the object passes on to the node's dependents with the node as
//   target; REFMSG_GET_NODE_HANDLE is answered here and goes no further.
// - Transforms do not animate: the time arguments are accepted and the validity interval is
//   left as it is. A node's transform is kept relative to its parent, so children follow when
//   a parent moves; attaching and detaching keep a node where it is in the world.
// - The object offset (scale, then rotation, then translation) places the object in the
//   node's space: GetObjectTM = offset x GetNodeTM.

#include <cstdint>
#include <vector>

#include "host/geometry/matrix3.h"
#include "host/geometry/quat.h"
#include "host/scene/object.h"

class Scene;

inline constexpr Class_ID INODE_CLASS_ID{0x5e1a0020, 0};

class INode : public ReferenceTarget {
 public:
  Class_ID ClassID() const override { return INODE_CLASS_ID; }
  SClass_ID SuperClassID() const override { return NODE_CLASS_ID; }
  WStr ClassName() const override { return WStr(L"Node"); }
  INode* AsNode() override { return this; }

  uint32_t GetHandle() const { return handle_; }
  bool IsRootNode() const { return handle_ == 0; }
  const WStr& GetName() const { return name_; }
  void SetName(const WStr& name) { name_ = name; }

  // The node's transform in the world.
  Matrix3 GetNodeTM(TimeValue t, Interval* valid = nullptr) const;
  // Moves the node (and its children with it); tells the dependents of the node and of every
  // node below it (REFMSG_CHANGE, PART_TM).
  void SetNodeTM(TimeValue t, const Matrix3& tm);

  // The object offset; each setter tells dependents (REFMSG_CHANGE, PART_GEOM).
  Point3 GetObjOffsetPos() const { return offsetPos_; }
  void SetObjOffsetPos(const Point3& p);
  Quat GetObjOffsetRot() const { return offsetRot_; }
  void SetObjOffsetRot(const Quat& q);
  Point3 GetObjOffsetScale() const { return offsetScale_; }
  void SetObjOffsetScale(const Point3& s);
  Matrix3 GetObjectTM(TimeValue t, Interval* valid = nullptr) const;

  Object* GetObjectRef() const { return obj_; }
  // Takes ownership of `obj` (may be null) and deletes the object it replaces. False when
  // the node cannot reference it (the object depends on this node); then the caller keeps it.
  bool SetObjectRef(Object* obj);
  // The object's evaluation at t; no object gives ObjectState{nullptr}. An object that
  // cannot be evaluated throws EvaluationError (host/scene/evaluation_error.h).
  ObjectState EvalWorldState(TimeValue t);

  bool Selected() const { return selected_; }
  uint32_t GetWireColor() const { return wireColor_; }  // 0x00BBGGRR
  void SetWireColor(uint32_t rgb) { wireColor_ = rgb; }
  // Display properties: hidden nodes are drawn and picked by no viewport.
  bool IsHidden() const { return hidden_; }
  void Hide(bool hide) { hidden_ = hide; }
  bool Renderable() const { return renderable_; }
  void SetRenderable(bool on) { renderable_ = on; }
  // Takes over the wire colour, the hidden and the renderable state of `from` (null:
  // nothing).
  void CopyProperties(INode* from);

  // Groups (Interface::GroupNodes): a head holds its members as children.
  bool IsGroupHead() const { return groupHead_; }
  bool IsGroupMember() const { return groupMember_; }
  void SetGroupHead(bool on) { groupHead_ = on; }
  void SetGroupMember(bool on) { groupMember_ = on; }

  // Deletes this node as Interface::DeleteNodes deletes a set of one, with its
  // notifications, but within the caller's undo step: recorded while theHold is holding.
  // Children keep their place in the world when keepChildPosition. False, changing nothing,
  // for the root and for a node of a scene that no interface owns (Scene::SetNodeDeleter).
  bool Delete(TimeValue t, bool keepChildPosition);

  // Hierarchy. A node of a scene always has a parent, the scene's root at the top.
  INode* GetParentNode() const { return parent_; }
  int NumberOfChildren() const { return static_cast<int>(children_.size()); }
  INode* GetChildNode(int i) const;  // null outside 0 .. NumberOfChildren() - 1
  // Makes `child` a child of this node, taking it from its previous parent. Ignored for
  // null, the root, a node of another scene, and this node or one above it.
  void AttachChild(INode* child);
  // Moves this node to the top of its scene (under the root).
  void Detach();

  int NumRefs() override { return 1; }
  ReferenceTarget* GetReference(int i) override { return i == 0 ? obj_ : nullptr; }
  RefResult NotifyRefChanged(const Interval& changeInt, ReferenceTarget* target, PartID& part, RefMessage message,
                             bool propagate) override;

 protected:
  void SetReference(int i, ReferenceTarget* target) override;

 private:
  friend class Scene;
  friend class NodeRestore;
  friend struct NodeAccess;
  // Records the placement for undo while the hold is holding (before a change).
  void HoldPlacement();
  INode(Scene* scene, uint32_t handle) : scene_(scene), handle_(handle) {}
  ~INode() override;

  // The world transform of the parent (identity at the top).
  Matrix3 ParentTM() const;
  bool IsAncestorOf(const INode* n) const;
  void Unlink();  // leaves the parent's list of children
  void NotifyTMChanged();

  Scene* scene_;
  uint32_t handle_;
  WStr name_;
  Matrix3 localTM_;  // relative to the parent
  Point3 offsetPos_;
  Quat offsetRot_;
  Point3 offsetScale_{1.0f, 1.0f, 1.0f};
  Object* obj_ = nullptr;
  bool selected_ = false;
  bool hidden_ = false, renderable_ = true;
  bool groupHead_ = false, groupMember_ = false;
  uint32_t wireColor_ = 0x00B0B0B0;
  INode* parent_ = nullptr;
  std::vector<INode*> children_;
};
