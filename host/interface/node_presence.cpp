#include "host/interface/node_presence.h"

#include <cassert>
#include <climits>
#include <cstdint>
#include <vector>

#include "host/core/hold.h"
#include "host/interface/core_interface.h"
#include "host/paramblock/param_block.h"
#include "host/scene/node_access.h"

namespace {

Scene& CoreScene() { return GetCOREInterface()->GetScene(); }

INode* ByHandle(Scene& s, uint32_t handle) { return handle == 0 ? s.GetRootNode() : s.GetINodeByHandle(handle); }

// A reference that a target held to a removed node; undo makes it again. The target is held
// too, so that one deleted meanwhile makes this a no-op.
class RefRestore : public RestoreObj, public ReferenceMaker {
 public:
  RefRestore(ReferenceTarget* maker, int which, INode* node) : which_(which) {
    ReplaceReference(0, maker);
    ReplaceReference(1, node);
  }
  ~RefRestore() override { DeleteAllRefsFromMe(); }
  void Restore(int) override {
    ReferenceTarget* maker = HeldReference(0);
    ReferenceTarget* node = HeldReference(1);
    if (maker != nullptr && node != nullptr && maker->HeldReference(which_) == nullptr)
      maker->ReplaceReference(which_, node);
  }
  void Redo() override {}  // the removal that follows clears it again
  WStr Description() const override { return WStr(L"node reference"); }

 private:
  int which_;
};

// Which references a removal leaves: those of undo records. While recording, a target that
// loses its reference gets a record to make it again, except parameter blocks, which
// record the element themselves.
bool Spare(ReferenceMaker* m, int which, INode* node, bool record) {
  if (dynamic_cast<RestoreObj*>(m) != nullptr) return true;
  if (record && dynamic_cast<IParamBlock2*>(m) == nullptr)
    if (auto* t = dynamic_cast<ReferenceTarget*>(m)) theHold.Put(new RefRestore(t, which, node));
  return false;
}

class NodePresenceRestore : public RestoreObj, public ReferenceMaker {
 public:
  // removal: undo puts the node back; otherwise undo takes it out.
  NodePresenceRestore(INode* n, bool removal, bool keepChildPosition) : removal_(removal), keep_(keepChildPosition) {
    ReplaceReference(0, n);
  }
  ~NodePresenceRestore() override {
    INode* n = Node();
    DeleteAllRefsFromMe();
    if (out_ && n != nullptr) NodeAccess::Destroy(n);
  }
  void Restore(int) override {
    if (removal_) PutBack();
    else TakeOut(false);
  }
  void Redo() override {
    if (removal_) TakeOut(false);
    else PutBack();
  }
  WStr Description() const override { return WStr(removal_ ? L"node deletion" : L"node creation"); }

  void TakeOut(bool record);
  void PutBack();

 private:
  struct Child {
    uint32_t handle;
    Matrix3 local;
  };
  INode* Node() const { return static_cast<INode*>(HeldReference(0)); }

  bool removal_, keep_;
  bool out_ = false;  // the node is out of the scene, and this record owns it
  uint32_t parent_ = 0;
  int childIndex_ = -1, sceneIndex_ = -1;
  Matrix3 local_, world_;
  bool selected_ = false;
  std::vector<Child> children_;
};

void NodePresenceRestore::TakeOut(bool record) {
  INode* n = Node();
  Scene* s = n != nullptr ? NodeAccess::SceneOf(*n) : nullptr;
  if (out_ || s == nullptr || !s->Contains(n)) return;
  INode* heir = n->GetParentNode() != nullptr ? n->GetParentNode() : s->GetRootNode();
  parent_ = heir->GetHandle();
  childIndex_ = NodeAccess::ChildIndex(*n);
  local_ = NodeAccess::Local(*n);
  world_ = n->GetNodeTM(0);
  selected_ = n->Selected();
  children_.clear();
  std::vector<INode*> moved;
  while (n->NumberOfChildren() > 0) {
    INode* c = n->GetChildNode(0);
    children_.push_back({c->GetHandle(), NodeAccess::Local(*c)});
    if (keep_) heir->AttachChild(c);
    else NodeAccess::Place(*c, *heir, INT_MAX, NodeAccess::Local(*c));
    assert(c->GetParentNode() == heir && "a child can always move to its parent's parent");
    moved.push_back(c);
  }
  sceneIndex_ = NodeAccess::Withdraw(*s, *n);
  out_ = true;
  for (INode* c : moved)
    if (s->Contains(c)) NodeAccess::NotifyTMChanged(*c);
  n->DeleteRefsToMe([&](ReferenceMaker* m, int which) { return Spare(m, which, n, record); });
}

void NodePresenceRestore::PutBack() {
  INode* n = Node();
  Scene* s = n != nullptr ? NodeAccess::SceneOf(*n) : nullptr;
  if (!out_ || s == nullptr || !NodeAccess::Reinstate(*s, *n, sceneIndex_)) return;
  out_ = false;
  if (INode* parent = ByHandle(*s, parent_)) NodeAccess::Place(*n, *parent, childIndex_, local_);
  else NodeAccess::SetLocal(*n, world_);  // the parent is gone: the top, where it was
  for (const Child& c : children_) {
    INode* child = s->GetINodeByHandle(c.handle);
    if (child != nullptr && NodeAccess::Place(*child, *n, INT_MAX, c.local)) NodeAccess::NotifyTMChanged(*child);
  }
  if (selected_) s->SelectNode(n, false);
}

// A node's parent, place among its siblings, local transform and group membership.
class NodeParentRestore : public RestoreObj, public ReferenceMaker {
 public:
  explicit NodeParentRestore(INode* n) {
    ReplaceReference(0, n);
    before_ = Take(*n);
  }
  ~NodeParentRestore() override { DeleteAllRefsFromMe(); }
  void Restore(int isUndo) override {
    INode* n = Node();
    if (n == nullptr) return;
    if (isUndo) {
      after_ = Take(*n);
      hasAfter_ = true;
    }
    Put(*n, before_);
  }
  void Redo() override {
    if (INode* n = Node(); n != nullptr && hasAfter_) Put(*n, after_);
  }
  WStr Description() const override { return WStr(L"node parent"); }

 private:
  struct Parentage {
    uint32_t parent = 0;
    int index = -1;
    Matrix3 local;
    bool member = false;
  };
  INode* Node() const { return static_cast<INode*>(HeldReference(0)); }
  static Parentage Take(const INode& n) {
    const INode* p = n.GetParentNode();
    return {p != nullptr ? p->GetHandle() : 0, NodeAccess::ChildIndex(n), NodeAccess::Local(n), n.IsGroupMember()};
  }
  static void Put(INode& n, const Parentage& p) {
    Scene* s = NodeAccess::SceneOf(n);
    if (s == nullptr || !s->Contains(&n)) return;
    INode* parent = ByHandle(*s, p.parent);
    if (parent == nullptr || !NodeAccess::Place(n, *parent, p.index, p.local)) return;
    n.SetGroupMember(p.member);
    NodeAccess::NotifyTMChanged(n);
  }
  Parentage before_, after_;
  bool hasAfter_ = false;
};

}  // namespace

bool RemoveSceneNode(INode* node, bool keepChildPosition) {
  if (!CoreScene().Contains(node)) return false;
  auto* r = new NodePresenceRestore(node, true, keepChildPosition);
  const bool record = theHold.Holding();
  r->TakeOut(record);
  if (record) theHold.Put(r);  // Put discards it (destroying the node) if holding ended meanwhile
  else delete r;               // destroys the node
  return true;
}

void HoldNodeAdded(INode* node) {
  if (theHold.Holding() && CoreScene().Contains(node)) theHold.Put(new NodePresenceRestore(node, false, true));
}

void HoldNodeParent(INode* node) {
  if (theHold.Holding() && CoreScene().Contains(node)) theHold.Put(new NodeParentRestore(node));
}
