#pragma once
// Drawing the scene's nodes in a viewport, as the viewport shows them.

#include "host/base/time.h"

class INode;
class ViewExp;

// Draws the node at t into the viewport's graphics window (recorded there in world space):
// - what the node evaluates to is drawn: a procedural spline object draws itself
//   (SimpleSpline::Display and its overrides);
// - another shape draws its polylines, a mesh its wires (the edges between the corners
//   of its box; a mesh of another vertex count, a marker at each vertex), in the node's
//   wire colour, or the selection colour while the node is selected;
// - a node without geometry, or one that cannot be evaluated, draws a marker at its
//   position, as it is hit.
// Hidden nodes draw nothing. The window's transform and material are left as drawing left
// them.
void DrawNode(INode& node, TimeValue t, ViewExp& vpt);
