// Names, new object nodes and groups: Interface::MakeNameUnique, CreateObjectNode,
// GroupNodes and UngroupNodes.

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cwctype>
#include <string>
#include <vector>

#include "host/core/broadcast.h"
#include "host/core/hold.h"
#include "host/geometry/box3.h"
#include "host/interface/core_interface.h"
#include "host/interface/node_presence.h"

namespace {

// The distinct nodes of the table that belong to the scene.
std::vector<INode*> SceneNodes(const Scene& s, const Tab<INode*>& nodes) {
  std::vector<INode*> out;
  for (INode* n : nodes)
    if (s.Contains(n) && std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
  return out;
}

Tab<INode*> Selection(const Scene& s) {
  Tab<INode*> t;
  for (int i = 0; i < s.GetSelNodeCount(); ++i) t.Append(s.GetSelNode(i));
  return t;
}

bool HasAncestorIn(const INode* n, const std::vector<INode*>& set) {
  for (const INode* p = n->GetParentNode(); p != nullptr; p = p->GetParentNode())
    if (std::find(set.begin(), set.end(), p) != set.end()) return true;
  return false;
}

}  // namespace

// Leaves a free name alone; otherwise counts up from the trailing number until no node has the
// result. With Box09 taken the first try is Box10, with Box taken it is Box01.
void Interface::MakeNameUnique(WStr& name) const {
  if (scene_.FindNode(name) == nullptr) return;
  std::wstring s = name.str();
  size_t digits = s.size();
  while (digits > 0 && std::iswdigit(s[digits - 1])) --digits;
  std::wstring stem = s.substr(0, digits);
  // Padding keeps the width of the old number, at least two digits: Box007 leads to Box008, while
  // 99 simply grows to 100.
  const size_t width = std::max<size_t>(s.size() - digits, 2);
  // The number to start from: the one the name carries, else 0 (the first try is 01).
  unsigned long long number = digits < s.size() ? std::stoull(s.substr(digits).substr(0, 18)) : 0;
  for (;;) {
    std::wstring num = std::to_wstring(++number);
    if (num.size() < width) num.insert(0, width - num.size(), L'0');
    WStr candidate(stem + num);
    if (scene_.FindNode(candidate) == nullptr) {
      name = candidate;
      return;
    }
  }
}

INode* Interface::CreateObjectNode(Object* obj) {
  if (obj == nullptr) return nullptr;
  for (int i = 0; i < obj->NumDependents(); ++i)
    if (dynamic_cast<INode*>(obj->GetDependent(i)) != nullptr) return nullptr;  // a node owns it
  WStr name = obj->ClassName() + WStr(L"01");
  MakeNameUnique(name);
  INode* node = scene_.CreateNode(name, obj);
  assert(node->GetObjectRef() == obj && "a new node holds the object it was made with");
  HoldNodeAdded(node);
  BroadcastNotification(NOTIFY_NODE_ADDED, node);
  // A handler of the broadcast may have removed the node, so membership is checked again before
  // the pointer is handed out.
  return scene_.Contains(node) ? node : nullptr;
}

INode* Interface::GroupNodes(Tab<INode*>* nodes, WStr* name, bool selGroup) {
  const std::vector<INode*> set = SceneNodes(scene_, nodes != nullptr ? *nodes : Selection(scene_));
  // Members are the nodes of the set that no other node of the set holds below it.
  std::vector<INode*> members;
  for (INode* n : set)
    if (!HasAncestorIn(n, set)) members.push_back(n);
  if (members.empty()) return nullptr;

  INode* parent = members[0]->GetParentNode();
  for (INode* m : members)
    if (m->GetParentNode() != parent) parent = scene_.GetRootNode();
  Box3 box;
  // Only node positions count, not geometry: positions at x = 0, 2 and 10 centre the head at 5,
  // not at their average 4.
  for (INode* m : members) box += m->GetNodeTM(time_).GetTrans();

  theHold.Begin();
  // A name the caller gives is passed on as it is, even if taken; only the default is made unique.
  WStr headName = name != nullptr && !name->isNull() ? *name : WStr(L"Group01");
  if (name == nullptr || name->isNull()) MakeNameUnique(headName);
  INode* head = scene_.CreateNode(headName, nullptr);
  head->SetGroupHead(true);
  HoldNodeAdded(head);
  parent->AttachChild(head);
  // The head is placed while it has no children yet, so moving it cannot carry members along.
  head->SetNodeTM(time_, TransMatrix(box.Center()));
  for (INode* m : members) {
    // The record snapshots parent, sibling place, local transform and member flag when it is
    // built, so it must come before both changes below.
    HoldNodeParent(m);
    head->AttachChild(m);
    m->SetGroupMember(true);
  }
  if (selGroup) SelectNode(head, true);
  theHold.Accept(WStr(L"Group"));
  BroadcastNotification(NOTIFY_NODE_ADDED, head);
  return scene_.Contains(head) ? head : nullptr;
}

void Interface::UngroupNodes(Tab<INode*>* nodes) {
  const std::vector<INode*> set = SceneNodes(scene_, nodes != nullptr ? *nodes : Selection(scene_));
  // Handles, because deleting one head broadcasts to handlers that may delete another; its lookup
  // then gives null and it is skipped.
  std::vector<uint32_t> heads;
  for (INode* n : set)
    if (n->IsGroupHead()) heads.push_back(n->GetHandle());
  if (heads.empty()) return;
  theHold.Begin();
  for (uint32_t h : heads) {
    INode* head = scene_.GetINodeByHandle(h);
    if (head == nullptr) continue;
    INode* parent = head->GetParentNode();
    assert(parent != nullptr && "a node of the scene always has a parent");
    // Attaching a child elsewhere takes it out of the head, so child 0 is a new one each round.
    while (head->NumberOfChildren() > 0) {
      INode* m = head->GetChildNode(0);
      HoldNodeParent(m);
      parent->AttachChild(m);
      assert(m->GetParentNode() == parent && "a member can always move to its head's parent");
      m->SetGroupMember(false);
    }
    Tab<INode*> one;
    one.Append(head);
    // DeleteSet opens no hold of its own, unlike DeleteNodes, so the removal joins the Ungroup
    // step begun above.
    DeleteSet(one, true);
  }
  theHold.Accept(WStr(L"Ungroup"));
}
