// Deleting nodes as a user does: Interface::DeleteNodes and INode::Delete.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "host/core/broadcast.h"
#include "host/core/hold.h"
#include "host/interface/core_interface.h"
#include "host/interface/node_presence.h"

namespace {

// The distinct nodes of the table that belong to the scene, by handle: handles are never
// given twice, so a node that a handler deletes meanwhile is simply not found again.
std::vector<uint32_t> Handles(const Scene& s, const Tab<INode*>& nodes) {
  std::vector<uint32_t> handles;
  for (INode* n : nodes) {
    if (!s.Contains(n)) continue;  // before any read: the pointer may be stale
    if (std::find(handles.begin(), handles.end(), n->GetHandle()) == handles.end()) handles.push_back(n->GetHandle());
  }
  return handles;
}

Tab<INode*> Resolve(const Scene& s, const std::vector<uint32_t>& handles) {
  Tab<INode*> t;
  for (uint32_t h : handles)
    if (INode* n = s.GetINodeByHandle(h)) t.Append(n);
  return t;
}

}  // namespace

int Interface::DeleteSet(const Tab<INode*>& nodes, bool keepChildTM) {
  const std::vector<uint32_t> handles = Handles(scene_, nodes);
  if (handles.empty()) return 0;
  Tab<INode*> set = Resolve(scene_, handles);
  BroadcastNotification(NOTIFY_NODES_DELETE_SET, &set);
  Tab<INode*> table = Resolve(scene_, handles);
  BroadcastNotification(NOTIFY_NODES_PRE_DELETE, &table);
  int deleted = 0;
  for (uint32_t h : handles) {
    INode* n = scene_.GetINodeByHandle(h);
    if (n == nullptr) continue;
    BroadcastNotification(NOTIFY_NODE_PRE_DELETE, n);
    if (RemoveSceneNode(scene_.GetINodeByHandle(h), keepChildTM)) ++deleted;
  }
  BroadcastNotification(NOTIFY_NODES_POST_DELETE, nullptr);
  return deleted;
}

int Interface::DeleteNodes(Tab<INode*>& nodes, bool keepChildTM, bool redraw) {
  theHold.Begin();
  const int deleted = DeleteSet(nodes, keepChildTM);
  theHold.Accept(WStr(L"Delete"));
  if (deleted > 0 && redraw) RedrawViews(time_);
  return deleted;
}

bool Interface::DeleteAsPerson(INode* node, bool keepChildPosition) {
  if (!scene_.Contains(node)) return false;
  Tab<INode*> one;
  one.Append(node);
  return DeleteSet(one, keepChildPosition) > 0;
}
