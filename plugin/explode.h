#pragma once
// The explode tool: turns the object's output into ordinary spline objects, one scene node
// per copy, placed where the copy is drawn and gathered in a group. The nodes made and their
// group head are kept in ExplodeNodes and ExplodeGroup, so that a later explode with
// `replacePrevious` replaces them, keeping the group's placement and the modifiers that were
// put on the previous pieces.
//
// Both commands do nothing while the object's node is unknown or an undo is being replayed;
// each is one undo step.

#include "host/geometry/matrix3.h"

class BezierShape;
class Tressor;

// The undo step names (string IDs).
inline constexpr int kExplodeUndoName = 1177;
inline constexpr int kSelectExplodedUndoName = 1059;

void ExplodeCopies(Tressor& obj, bool replacePrevious);
// Selects the pieces of the last explode instead of the object's node.
void SelectExploded(Tressor& obj);

// Makes the Distribution rollout's explode buttons run the two commands above on the object
// whose rollout it is (owners that are no Tressor are left alone).
void InstallExplodeService();

// The frame that lays the shape's plane onto the XY plane: shape x PivotFrame lies flat. The
// plane's normal comes from the first spline whose start and end directions are not
// parallel; identity when there is none.
Matrix3 PivotFrame(const BezierShape& shape);
