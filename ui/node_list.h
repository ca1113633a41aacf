#pragma once
// The Shapes rollout's node list: one list-view item per source node, in list order (the
// per-node NodeOrder), kept in step with NodeList however it changes. Every operation takes
// the object whose rollouts these are; the list operations do nothing while the Shapes
// rollout is closed, the data operations (appends, removals, moves) keep the block and the
// snapshot consistent either way.

#include <string>

#include "host/base/hwnd.h"

class INode;
class TR_RolloutOwner;

// List view setup (colours, style, one column), then RebuildNodeList.
void InitNodeListView(TR_RolloutOwner& o);
// Deletes every item and adds them again in list order. While an undo or redo is replayed
// it rebuilds only from a consistent block (false otherwise, the list unchanged).
bool RebuildNodeList(TR_RolloutOwner& o);
// Adds the item of list position p when the list has none yet. An unusable node is taken
// out of NodeList instead (except while replaying).
void AddListItem(TR_RolloutOwner& o, int p);
// Rewrites item p's text: the node's name, "(disabled)" before it when disabled.
void SetListItemText(HWND list, INode* node, int p, bool disabled);
// Selects item p (deselecting the others unless keepOthers); -1 deselects all. The list's
// tooltip becomes the node's name.
void SelectListItem(TR_RolloutOwner& o, HWND list, int p, bool keepOthers);
// Makes p the selected position, as one undo step.
void SetSelectedPosition(TR_RolloutOwner& o, int p, bool keepOthers);
// Moves the selected entry up (-1) or down (+1), as one undo step.
void MoveSelectedNode(TR_RolloutOwner& o, int delta);
// Deletes the selected entry's node from NodeList; the step closes in OnNodeRemoved.
void RemoveSelectedNode(TR_RolloutOwner& o);

// Reactions to NodeList changes: an entry appended at tab index k, an entry deleted at k
// (called once it is gone), entry k set to `node`.
void OnNodeAppended(TR_RolloutOwner& o, int k);
void OnNodeRemoved(TR_RolloutOwner& o, int k);
void RefreshNodeItem(TR_RolloutOwner& o, INode* node, int k);
// The node is being deleted from the scene: every NodeList entry of it goes, highest first.
void RemoveNodeEverywhere(TR_RolloutOwner& o, INode* node);
// Selects the selected entry's node in the scene in place of the object's own node.
void SelectSourceInScene(TR_RolloutOwner& o);
// The Shapes controls (and the few of other rollouts that follow them) show the selected
// node's settings.
void UpdateShapesControls(TR_RolloutOwner& o);
// The list item text of a node.
std::wstring NodeListText(INode* node, bool disabled);
