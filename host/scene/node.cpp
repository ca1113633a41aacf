#include "host/scene/node.h"

#include <algorithm>

#include "host/core/hold.h"
#include "host/scene/scene.h"

INode::~INode() {
  // Dependents hear of the deletion while the node is still whole.
  DeleteAllRefsToMe();
  Unlink();
  for (INode* c : children_) c->parent_ = nullptr;
  children_.clear();
  if (Object* o = obj_) {
    ReplaceReference(0, nullptr);
    delete o;
  }
}

// ---------------------------------------------------------------------------------------------
// Transforms

Matrix3 INode::ParentTM() const {
  return parent_ != nullptr ? parent_->GetNodeTM(0) : Matrix3();
}

Matrix3 INode::GetNodeTM(TimeValue, Interval*) const {
  // At the top (the common case) the local transform is the world one, unchanged.
  if (parent_ == nullptr || parent_->IsRootNode()) return localTM_;
  return localTM_ * parent_->GetNodeTM(0);
}

// The placement of a node before a change (its transform and object offset), and after it
// once undone. The node is held as a reference: a node deleted meanwhile makes it a no-op.
class NodeRestore : public RestoreObj, public ReferenceMaker {
 public:
  explicit NodeRestore(INode* n) {
    ReplaceReference(0, n);
    before_ = Take(*n);
  }
  ~NodeRestore() override { DeleteAllRefsFromMe(); }
  void Restore(int isUndo) override {
    INode* n = Node();
    if (n == nullptr) return;
    if (isUndo) after_ = Take(*n);
    Put(*n, before_);
  }
  void Redo() override {
    if (INode* n = Node()) Put(*n, after_);
  }
  WStr Description() const override { return WStr(L"node placement"); }

 private:
  struct Placement {
    Matrix3 local;
    Point3 pos, scale;
    Quat rot;
  };
  INode* Node() const { return static_cast<INode*>(HeldReference(0)); }
  static Placement Take(const INode& n) { return {n.localTM_, n.offsetPos_, n.offsetScale_, n.offsetRot_}; }
  static void Put(INode& n, const Placement& p) {
    n.localTM_ = p.local;
    n.offsetPos_ = p.pos;
    n.offsetScale_ = p.scale;
    n.offsetRot_ = p.rot;
    n.NotifyTMChanged();
    n.NotifyDependents(FOREVER, PART_GEOM, REFMSG_CHANGE);
  }
  Placement before_, after_;
};

bool INode::Delete(TimeValue, bool keepChildPosition) {
  NodeDeleter* deleter = scene_ != nullptr ? scene_->GetNodeDeleter() : nullptr;
  return deleter != nullptr && deleter->DeleteAsPerson(this, keepChildPosition);
}

void INode::HoldPlacement() {
  if (theHold.Holding()) theHold.Put(new NodeRestore(this));
}

void INode::SetNodeTM(TimeValue, const Matrix3& tm) {
  HoldPlacement();
  if (parent_ == nullptr || parent_->IsRootNode()) {
    localTM_ = tm;
  } else {
    Matrix3 inv = ParentTM();
    // Under a parent that cannot be inverted (scaled to nothing) no local transform gives
    // `tm`; the node then keeps `tm` as its local one.
    localTM_ = inv.Invert() ? tm * inv : tm;
  }
  NotifyTMChanged();
}

void INode::NotifyTMChanged() {
  NotifyDependents(FOREVER, PART_TM, REFMSG_CHANGE);
  // Handlers may rearrange the hierarchy: walk a copy.
  const std::vector<INode*> children = children_;
  for (INode* c : children)
    if (c->parent_ == this) c->NotifyTMChanged();
}

void INode::SetObjOffsetPos(const Point3& p) {
  HoldPlacement();
  offsetPos_ = p;
  NotifyDependents(FOREVER, PART_GEOM, REFMSG_CHANGE);
}

void INode::SetObjOffsetRot(const Quat& q) {
  HoldPlacement();
  offsetRot_ = q;
  NotifyDependents(FOREVER, PART_GEOM, REFMSG_CHANGE);
}

void INode::SetObjOffsetScale(const Point3& s) {
  HoldPlacement();
  offsetScale_ = s;
  NotifyDependents(FOREVER, PART_GEOM, REFMSG_CHANGE);
}

Matrix3 INode::GetObjectTM(TimeValue t, Interval* valid) const {
  Matrix3 tm = GetNodeTM(t, valid);
  if (offsetPos_ == Point3() && offsetRot_.IsIdentity() && offsetScale_ == Point3(1.0f, 1.0f, 1.0f)) return tm;
  Matrix3 offset = ScaleMatrix(offsetScale_) * QuatToMatrix(offsetRot_);
  offset.SetTrans(offsetPos_);
  return offset * tm;
}

// ---------------------------------------------------------------------------------------------
// The object

bool INode::SetObjectRef(Object* obj) {
  Object* old = obj_;
  if (obj == old) return true;
  if (ReplaceReference(0, obj) != REF_SUCCEED) return false;
  delete old;
  return true;
}

ObjectState INode::EvalWorldState(TimeValue t) { return obj_ != nullptr ? obj_->Eval(t) : ObjectState{}; }

void INode::SetReference(int i, ReferenceTarget* target) {
  if (i == 0) obj_ = dynamic_cast<Object*>(target);
}

RefResult INode::NotifyRefChanged(const Interval&, ReferenceTarget*, PartID& part, RefMessage message, bool) {
  if (message == REFMSG_GET_NODE_HANDLE) {
    if (part != 0) *reinterpret_cast<uint32_t*>(part) = handle_;
    return REF_STOP;
  }
  return REF_SUCCEED;
}

// ---------------------------------------------------------------------------------------------
// Hierarchy

INode* INode::GetChildNode(int i) const {
  if (i < 0 || i >= NumberOfChildren()) return nullptr;
  return children_[static_cast<size_t>(i)];
}

bool INode::IsAncestorOf(const INode* n) const {
  for (const INode* p = n; p != nullptr; p = p->parent_)
    if (p == this) return true;
  return false;
}

void INode::Unlink() {
  if (parent_ == nullptr) return;
  auto& siblings = parent_->children_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  parent_ = nullptr;
}

void INode::AttachChild(INode* child) {
  if (child == nullptr || child->scene_ != scene_ || child->IsRootNode() || child->IsAncestorOf(this)) return;
  if (child->parent_ == this) return;
  const Matrix3 world = child->GetNodeTM(0);
  child->Unlink();
  child->parent_ = this;
  children_.push_back(child);
  // Keep the child where it is in the world.
  if (IsRootNode()) {
    child->localTM_ = world;
  } else {
    Matrix3 inv = GetNodeTM(0);
    child->localTM_ = inv.Invert() ? world * inv : world;
  }
}

void INode::Detach() {
  if (IsRootNode() || parent_ == nullptr || parent_->IsRootNode()) return;
  INode* top = parent_;
  while (top->parent_ != nullptr) top = top->parent_;
  top->AttachChild(this);
}

void INode::CopyProperties(INode* from) {
  // Only a node of this node's scene is read: a deleted one is known by its address alone.
  if (from == this || scene_ == nullptr || !scene_->Contains(from)) return;
  wireColor_ = from->wireColor_;
  hidden_ = from->hidden_;
  renderable_ = from->renderable_;
}
