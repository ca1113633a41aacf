#pragma once
// Attaching the rollout procedures to the maps of "params", and the refreshes of the
// Transform rollout that the other rollouts call.

class ParamBlockDesc2;
class TR_RolloutOwner;

// Gives every map of `desc` a new procedure that holds `owner`, in the order maps 0, 1, 2,
// 4, 3, 6. The host owns each procedure from then on. Neither may be null.
void AttachRolloutProcs(TR_RolloutOwner* owner, ParamBlockDesc2* desc);
// The procedures of maps 1, 2, 4, 3 and 6 (Path, Distribution, Modulation, Transform, About).
void AttachOtherRolloutProcs(TR_RolloutOwner* owner, ParamBlockDesc2* desc);

// The Transform rollout shows the selected node's settings again; the vertex label follows
// the selected node's pivot vertex. Nothing while the rollout is closed.
void UpdateTransformControls(TR_RolloutOwner* owner);
void UpdateVertexLabel(TR_RolloutOwner* owner);
// The Modulation rollout's controls follow the modulation switch.
void EnableModulationRolloutControls(TR_RolloutOwner* owner, bool on);
// The path becomes `node` (the Path rollout's label follows).
class INode;
void SetPathNode(TR_RolloutOwner* owner, INode* node);
