#pragma once
// Knot blends: the knots of a morph, each blended from a knot of one spline and its partner
// knot of the other.

#include <span>

#include "host/geometry/spline_knot.h"

class TransformLanes;

// The blend of one knot pair at weight w: the point goes from k1's to k2's by w, each handle,
// taken relative to its point, likewise, and added back to the blended point. The knot has a
// default knot's types. This is the definition of a blend.
SplineKnot BlendKnot(const SplineKnot& k1, const SplineKnot& k2, float w);

// out[j] = BlendKnot(from[j], to[partners[j]], w) for every j, to the bit, with the knot's
// floats in vector lanes. out, from and partners are the same size; every partner indexes `to`.
void BlendKnots(std::span<const SplineKnot> from, std::span<const SplineKnot> to, std::span<const int> partners,
                float w, std::span<SplineKnot> out);
// The same, each knot then carried through `onto` before it is stored: to the bit what
// BlendKnots and then Spline3D::Transform through the same matrices give, in one pass. Returns
// whether every point and handle came out finite.
bool BlendKnotsOnto(std::span<const SplineKnot> from, std::span<const SplineKnot> to, std::span<const int> partners,
                    float w, const TransformLanes& onto, std::span<SplineKnot> out);
