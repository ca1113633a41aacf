// The interface's selection services, recorded for undo, and adding a modifier to the
// selected nodes.

#include <cassert>
#include <cstdint>
#include <vector>

#include "host/core/hold.h"
#include "host/interface/core_interface.h"
#include "host/scene/derived_object.h"

namespace {

std::vector<uint32_t> SelectedHandles(const Scene& s) {
  std::vector<uint32_t> handles;
  for (int i = 0; i < s.GetSelNodeCount(); ++i) handles.push_back(s.GetSelNode(i)->GetHandle());
  return handles;
}

// The whole selection before a change, and after it once undone. Nodes are kept by handle:
// one deleted meanwhile is simply left out.
class SelectionRestore : public RestoreObj {
 public:
  explicit SelectionRestore(Scene& s) : scene_(s), before_(SelectedHandles(s)) {}
  void Restore(int isUndo) override {
    if (isUndo) after_ = SelectedHandles(scene_);
    Put(before_);
  }
  void Redo() override { Put(after_); }
  WStr Description() const override { return WStr(L"selection"); }

 private:
  void Put(const std::vector<uint32_t>& handles) {
    scene_.ClearNodeSelection();
    for (uint32_t h : handles)
      if (INode* n = scene_.GetINodeByHandle(h)) scene_.SelectNode(n, false);
  }
  Scene& scene_;
  std::vector<uint32_t> before_, after_;
};

void HoldSelection(Scene& s) {
  if (theHold.Holding()) theHold.Put(new SelectionRestore(s));
}

}  // namespace

void Interface::SelectNode(INode* node, bool clearSel) {
  if (!scene_.Contains(node)) return;
  const bool alone = node->Selected() && scene_.GetSelNodeCount() == 1;
  if (clearSel ? alone : node->Selected()) return;
  HoldSelection(scene_);
  scene_.SelectNode(node, clearSel);
}

void Interface::DeSelectNode(INode* node) {
  if (!scene_.Contains(node) || !node->Selected()) return;
  HoldSelection(scene_);
  scene_.DeSelectNode(node);
}

void Interface::SelectNodeTab(Tab<INode*>& nodes, bool select, bool redraw) {
  bool held = false;
  for (INode* n : nodes) {
    if (!scene_.Contains(n) || n->Selected() == select) continue;
    if (!held) HoldSelection(scene_);
    held = true;
    if (select) scene_.SelectNode(n, false);
    else scene_.DeSelectNode(n);
  }
  if (redraw) RedrawViews(time_);
}

void Interface::ClearNodeSelection(bool redraw) {
  if (scene_.GetSelNodeCount() > 0) {
    HoldSelection(scene_);
    scene_.ClearNodeSelection();
  }
  if (redraw) RedrawViews(time_);
}

bool Interface::AddModifier(Modifier* mod) {
  if (mod == nullptr) return false;
  bool taken = false;
  for (uint32_t h : SelectedHandles(scene_)) {
    INode* n = scene_.GetINodeByHandle(h);
    Object* obj = n != nullptr ? n->GetObjectRef() : nullptr;
    if (obj == nullptr) continue;
    auto* stack = dynamic_cast<DerivedObject*>(obj);
    if (stack == nullptr) {
      // The node's object moves into a new stack: the node refers to the stack instead, and
      // the stack owns the object.
      if (static_cast<ReferenceTarget*>(mod) == obj || mod->DependsOn(obj)) continue;
      // Neither can close a loop: the new stack refers to nothing, and the object cannot lead
      // back to the node that referred to it, so not to the node's new stack either.
      stack = new DerivedObject();
      [[maybe_unused]] const RefResult toStack = n->ReplaceReference(0, stack);
      assert(toStack == REF_SUCCEED && "a new stack cannot depend on the node");
      [[maybe_unused]] const bool toObject = stack->SetObjRef(obj);
      assert(toObject && "the node's object cannot depend on the node's new stack");
    }
    if (static_cast<ReferenceTarget*>(mod) == stack || mod->DependsOn(stack)) continue;
    if (!stack->AddModifier(mod)) continue;
    taken = true;
    n->NotifyDependents(FOREVER, PART_GEOM | PART_TOPO, REFMSG_CHANGE);
  }
  return taken;
}
