#pragma once
// The one writer behind the per-node controls of the Shapes and Transform rollouts: the
// selected node's element of the snapshot changes at once and the matching per-node
// parameter is written as one undo step.

class TR_RolloutOwner;

// Writes the setting of control `controlID` (ui/rollout_controls.h; every alignment button
// writes as kFirstAlignmentButton with its position as the value) for the node at list
// position p. A control without a setting, or a position without a node, writes nothing.
void ApplyNodeSetting(TR_RolloutOwner& o, int controlID, float value, int p);
// The control that writes per-node parameter `param` (for PivotPosition the first alignment
// button); 0 for a parameter that no control writes.
int NodeSettingControl(int param);
// With SameShapeAxis on, every node takes the selected node's shape_axis.
void PropagateShapeAxis(TR_RolloutOwner& o);
