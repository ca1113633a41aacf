#pragma once
// The host's own access to the inner state of nodes and scenes, for the services that take
// nodes out of a scene and put them back (undo of deletion, creation and grouping). Not for
// plug-ins.

#include <algorithm>
#include <cassert>
#include <cstdint>

#include "host/scene/node.h"
#include "host/scene/scene.h"

struct NodeAccess {
  static Scene* SceneOf(const INode& n) { return n.scene_; }
  static const Matrix3& Local(const INode& n) { return n.localTM_; }
  static void SetLocal(INode& n, const Matrix3& m) { n.localTM_ = m; }
  static void NotifyTMChanged(INode& n) { n.NotifyTMChanged(); }
  static void Destroy(INode* n) { delete n; }

  // The node's index among its parent's children, -1 without a parent.
  static int ChildIndex(const INode& n) {
    if (n.parent_ == nullptr) return -1;
    const auto& c = n.parent_->children_;
    return static_cast<int>(std::find(c.begin(), c.end(), &n) - c.begin());
  }
  // Makes `n` the child of `parent` at `index` (clamped) with the local transform `local`;
  // nothing moves otherwise and no one is told. False when `parent` is `n` or below it.
  static bool Place(INode& n, INode& parent, int index, const Matrix3& local) {
    if (n.IsAncestorOf(&parent)) return false;
    n.Unlink();
    auto& c = parent.children_;
    const int at = std::clamp(index, 0, static_cast<int>(c.size()));
    c.insert(c.begin() + at, &n);
    n.parent_ = &parent;
    n.localTM_ = local;
    return true;
  }

  // Takes a node out of its scene's lists (and the selection) and out of the hierarchy; it
  // must have no children left. Returns its index in creation order.
  static int Withdraw(Scene& s, INode& n) {
    assert(n.children_.empty() && "the children are moved away first");
    s.DeSelectNode(&n);
    const auto it = std::find(s.nodes_.begin(), s.nodes_.end(), &n);
    assert(it != s.nodes_.end() && "only a node of the scene is withdrawn");
    const int index = static_cast<int>(it - s.nodes_.begin());
    s.nodes_.erase(it);
    s.byHandle_.erase(n.GetHandle());
    s.members_.erase(&n);
    n.Unlink();
    return index;
  }
  // Puts a withdrawn node back into the lists at `index` (clamped), at the top of the
  // hierarchy. False when its handle is in use meanwhile.
  static bool Reinstate(Scene& s, INode& n, int index) {
    if (s.byHandle_.count(n.GetHandle()) != 0 || s.members_.count(&n) != 0) return false;
    const int at = std::clamp(index, 0, static_cast<int>(s.nodes_.size()));
    s.nodes_.insert(s.nodes_.begin() + at, &n);
    s.byHandle_[n.GetHandle()] = &n;
    s.members_.insert(&n);
    s.root_->children_.push_back(&n);
    n.parent_ = s.root_;
    return true;
  }
};
