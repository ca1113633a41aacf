#pragma once
// Nodes leaving and entering the scene of the core interface, as undo sees them.
//
// A node removed while theHold is holding is not destroyed: it leaves the scene's lists and
// the hierarchy, the references made to it are cleared (their makers hear
// REFMSG_TARGET_DELETED, as for a destroyed node), and an undo record keeps it. Undo puts
// it back with its handle, name, object, parent and place among its siblings, transform,
// former children and selection; parameter blocks get their node elements back through
// their own records, and other reference targets that held it get their reference back.
// References held by undo records are left alone: they are history, and the node lives on
// for them. The record destroys the node when it is discarded while the node is out.

class INode;

// Removes `node` from the core interface's scene (see above; not holding: destroyed at
// once). Its children move to its parent, where they are in the world when
// keepChildPosition, else keeping their transform relative to the parent. False for a node
// that is not of that scene.
bool RemoveSceneNode(INode* node, bool keepChildPosition);
// While holding: records that `node` was just added, so that undo takes it out again (and
// keeps it for redo).
void HoldNodeAdded(INode* node);
// While holding: records the node's parent, its place among its siblings, its transform
// relative to the parent and its group membership, before a change of them.
void HoldNodeParent(INode* node);
