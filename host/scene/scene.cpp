#include "host/scene/scene.h"

#include <algorithm>
#include <cassert>

namespace {

// Handles are unique across every scene of the process, so that a handle kept from a scene
// that was cleared or replaced never finds an unrelated node.
uint32_t& LastHandle() {
  static uint32_t last = 0;
  return last;
}

uint32_t NextHandle() { return ++LastHandle(); }

}  // namespace

Scene::Scene() : root_(new INode(this, 0)) { root_->SetName(WStr(L"Scene Root")); }

Scene::~Scene() {
  Clear();
  delete root_;
}

INode* Scene::CreateNode(const WStr& name, Object* obj) {
  auto* node = new INode(this, NextHandle());
  node->SetName(name);
  return Adopt(node, obj);
}

INode* Scene::CreateNodeWithHandle(uint32_t handle, const WStr& name, Object* obj) {
  if (handle == 0 || byHandle_.count(handle) != 0) return nullptr;
  LastHandle() = std::max(LastHandle(), handle);
  auto* node = new INode(this, handle);
  node->SetName(name);
  return Adopt(node, obj);
}

bool Scene::PlaceLoadedNode(INode* node, INode* parent, const Matrix3& localTM) {
  if (parent == nullptr) parent = root_;
  if (!Owns(node) || (parent != root_ && !Owns(parent)) || node->IsAncestorOf(parent)) return false;
  node->Unlink();
  node->parent_ = parent;
  parent->children_.push_back(node);
  node->localTM_ = localTM;
  return true;
}

INode* Scene::Adopt(INode* node, Object* obj) {
  nodes_.push_back(node);
  members_.insert(node);
  [[maybe_unused]] const bool fresh = byHandle_.emplace(node->GetHandle(), node).second;
  assert(fresh && "a handle is given to one node only");
  root_->AttachChild(node);
  // A new node has no dependents, so nothing the object refers to can depend on it.
  [[maybe_unused]] const bool held = node->SetObjectRef(obj);
  assert(held && "a new node can refer to any object");
  return node;
}

void Scene::DeleteNode(INode* node) {
  if (!Owns(node)) return;
  INode* heir = node->GetParentNode() != nullptr ? node->GetParentNode() : root_;
  while (node->NumberOfChildren() > 0) {
    INode* child = node->GetChildNode(0);
    heir->AttachChild(child);
    assert(child->GetParentNode() == heir && "a child of a node of the scene can always move to the node's parent");
  }
  DeSelectNode(node);
  // Out of every list before it goes: handlers that run during the deletion see a scene
  // without it.
  const auto listed = std::find(nodes_.begin(), nodes_.end(), node);
  assert(listed != nodes_.end() && "a node of the scene is in its list");
  nodes_.erase(listed);
  byHandle_.erase(node->GetHandle());
  members_.erase(node);
  delete node;
}

void Scene::Clear() {
  while (!nodes_.empty()) DeleteNode(nodes_.back());
}

INode* Scene::GetNode(int i) const {
  if (i < 0 || i >= NodeCount()) return nullptr;
  return nodes_[static_cast<size_t>(i)];
}

INode* Scene::GetINodeByHandle(uint32_t handle) const {
  auto it = byHandle_.find(handle);
  return it == byHandle_.end() ? nullptr : it->second;
}

uint32_t Scene::HandleOf(const INode* node) const { return Contains(node) ? node->GetHandle() : 0; }

INode* Scene::FindNode(const WStr& name) const {
  auto it = std::find_if(nodes_.begin(), nodes_.end(), [&](const INode* n) { return n->GetName() == name; });
  return it == nodes_.end() ? nullptr : *it;
}

void Scene::SelectNode(INode* node, bool clearOthers) {
  if (!Owns(node)) return;
  if (clearOthers) ClearNodeSelection();
  if (node->selected_) return;
  node->selected_ = true;
  selection_.push_back(node);
}

void Scene::DeSelectNode(INode* node) {
  if (!Owns(node) || !node->selected_) return;
  node->selected_ = false;
  const auto listed = std::find(selection_.begin(), selection_.end(), node);
  assert(listed != selection_.end() && "a selected node is in the selection");
  selection_.erase(listed);
}

void Scene::ClearNodeSelection() {
  for (INode* n : selection_) n->selected_ = false;
  selection_.clear();
}

INode* Scene::GetSelNode(int i) const {
  if (i < 0 || i >= GetSelNodeCount()) return nullptr;
  return selection_[static_cast<size_t>(i)];
}

bool Scene::Owns(const INode* node) const {
  // By address only: a pointer to a deleted node must not be read.
  return node != nullptr && members_.count(node) != 0;
}
