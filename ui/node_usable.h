#pragma once
// Whether a scene node may be listed, picked, selected or evaluated by the rollouts: it is
// not null and its world state at time 0 holds an object. A node whose evaluation throws is
// unusable, not an error.

class INode;

bool IsNodeUsable(INode* node);
