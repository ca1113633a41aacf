#pragma once
// Tube meshes: a round tube along each line of a polyline shape.
//
// - Each point of a line carries a ring of `sides` vertices at `radius` from it, in the
//   plane square to the line's direction there (the mean of the directions of the two
//   segments meeting at the point). Points that repeat the one before them are dropped
//   first; a line left with fewer than two points gives no tube.
// - Rings follow the line with as little twist as possible (a rotation-minimising frame).
//   A closed line of three or more points joins its last ring to its first, with any twist
//   that the loop gathers spread evenly over its rings; other lines are open.
// - Between consecutive rings there are 2 x sides faces; an open tube is capped at each end
//   by sides - 2 faces, fanned from the ring's first vertex. So a tube of R rings has
//   R x sides vertices and 2 x sides x R (closed) or 2 x sides x (R - 1) + 2 x (sides - 2)
//   (open) faces, all facing outward.
// - Vertices of a line come in ring order, ring after ring, and lines follow each other.
// Nothing is made when sides < 3 or the radius is not positive.

#include "host/geometry/mesh.h"
#include "host/geometry/poly_shape.h"

// Replaces `out` with the tubes of every line of `shape`.
void BuildTubeMesh(const PolyShape& shape, float radius, int sides, Mesh& out);
