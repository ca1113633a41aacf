#pragma once
// Whether a scene node may be listed, picked, selected or evaluated by the rollouts: it is
// not null and its world state at time 0 holds an object. A node that cannot be evaluated
// (EvaluationError) is unusable, not an error; any other exception passes on.

class INode;

bool IsNodeUsable(INode* node);
