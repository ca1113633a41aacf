#pragma once
// The blend weight of a morph: how far morph k of a section's N morphs has gone from a spline
// of the start shape to the matching spline of the end shape. The morph stage blends its
// knots by these functions, and callers that follow a build (an artwork's blended styles)
// ask them for the same figures.
//
// Conventions: morph k of N (k = 0 .. N-1) stands at (k + 1) / (N + 1) of the section. One
// spline of the pair is walked and blended with its partner: weight 0 gives the walked
// spline, 1 the partner. When the end spline is walked the places are measured from the
// section's end, so the weights still run from the start shape to the end shape. Weights
// follow Curvature and Amplitude and may leave 0 .. 1 (a strong Curvature overshoots).

#include "host/geometry/spline3d.h"

struct ZR_flow_values;

// The shape of the blend, from the snapshot's Curvature and Amplitude.
struct ZR_Morph_profile {
  float exponent;      // Curvature + 1: the power of the weight; its sign also picks the walked spline
  float sineShare;     // Amplitude / 100: the share of the sine ease against the linear ramp
  float sineExponent;  // (Curvature + 10) / 10: the power of the rotation's sine and cosine
  float rampExponent;  // (Curvature + 50) / 50: the power of the rotation's ramp
};

ZR_Morph_profile MorphProfileOf(const ZR_flow_values& v);

// The morphs a section of `count` makes for each spline pair: count taken into
// 0 .. kMaxMorphsPerPair.
int MorphCount(int count);

// Whether the morphs of the pair (a of the start shape, b of the end shape) walk b. With a
// positive exponent the open one of an open/closed pair is walked, else the longer; with a
// non-positive one the shorter; a on equal lengths.
bool MorphWalksEnd(const Spline3D& a, const Spline3D& b, const ZR_Morph_profile& p);

// The weight morph k of N blends its walked spline's knots with, toward the partner.
float MorphWeight(const ZR_Morph_profile& p, int k, int N, bool walksEnd);

// The share of the end spline b in morph k of N of the pair (a, b): the weight measured from
// a, 1 - the weight when b is walked.
float MorphEndShare(const ZR_Morph_profile& p, const Spline3D& a, const Spline3D& b, int k, int N);
