#pragma once
// Scene: the nodes of one scene, their hierarchy under a root node, and the selection.
//
// The scene owns every node it creates and deletes them (and with them their objects) in
// DeleteNode, Clear and its destructor. A deleted node tells its dependents first
// (REFMSG_TARGET_DELETED) and their references to it are cleared. Pointers the scene does
// not know (deleted nodes, the root, nodes of another scene) are ignored where a node is
// expected, and indexes outside a list give null.

#include <cstdint>
#include <map>
#include <unordered_set>
#include <vector>

#include "host/graphics/viewport.h"
#include "host/scene/node.h"

// Who deletes a node as a person does (INode::Delete: with notifications and undo). The
// interface that owns a scene installs itself; a scene without one refuses.
class NodeDeleter {
 public:
  virtual bool DeleteAsPerson(INode* node, bool keepChildPosition) = 0;

 protected:
  ~NodeDeleter() = default;
};

// The scene is what its viewports show (ViewportNodes).
class Scene : public ViewportNodes {
 public:
  Scene();
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // A new node at the top of the hierarchy, with the identity transform; takes ownership
  // of `obj` (may be null).
  INode* CreateNode(const WStr& name, Object* obj);
  // Deletes the node and its object; its children move to its parent (the root at the top).
  void DeleteNode(INode* node);
  // Deletes every node. Handles keep counting: none is given twice.
  void Clear();

  // Scene files. CreateNodeWithHandle is CreateNode with the handle the node was saved
  // with; null (and `obj` left to the caller) for 0 or a handle in use here. Handles given
  // from then on are past it. PlaceLoadedNode puts a node last among the children of
  // `parent` (the root when null) with `localTM` relative to it, as saved: nothing else
  // moves and no one is told; false when `parent` is the node or below it.
  INode* CreateNodeWithHandle(uint32_t handle, const WStr& name, Object* obj);
  bool PlaceLoadedNode(INode* node, INode* parent, const Matrix3& localTM);
  // A node's transform relative to its parent, as kept.
  static const Matrix3& LocalTM(const INode& node) { return node.localTM_; }

  // Whether `node` is a node of this scene (not the root); only the address is looked at.
  bool Contains(const INode* node) const { return Owns(node); }

  INode* GetRootNode() const { return root_; }
  int NodeCount() const { return static_cast<int>(nodes_.size()); }  // the root not counted
  INode* GetNode(int i) const;  // in creation order
  INode* GetINodeByHandle(uint32_t handle) const;
  INode* FindNode(const WStr& name) const;  // the first node of that name, or null

  // The deleter of INode::Delete (not owned); null: nodes of this scene refuse it.
  void SetNodeDeleter(NodeDeleter* deleter) { deleter_ = deleter; }
  NodeDeleter* GetNodeDeleter() const { return deleter_; }

  INode* NodeByHandle(uint32_t handle) const override { return GetINodeByHandle(handle); }
  uint32_t HandleOf(const INode* node) const override;

  // Selection, kept in the order nodes were selected.
  void SelectNode(INode* node, bool clearOthers = true);
  void DeSelectNode(INode* node);
  void ClearNodeSelection();
  int GetSelNodeCount() const { return static_cast<int>(selection_.size()); }
  INode* GetSelNode(int i) const;

 private:
  friend struct NodeAccess;
  bool Owns(const INode* node) const;
  INode* Adopt(INode* node, Object* obj);

  INode* root_;
  std::vector<INode*> nodes_;
  std::map<uint32_t, INode*> byHandle_;
  std::unordered_set<const INode*> members_;
  std::vector<INode*> selection_;
  NodeDeleter* deleter_ = nullptr;
};
