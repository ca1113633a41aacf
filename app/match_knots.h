#pragma once
// Sources prepared for clean in-betweens: the program's opt-in step before a build
// ("matchKnots" on a Tressor of a scene file, --match-knots on the command line). The
// plug-in pairs knot j of one source with the knot at the same relative index of the next,
// so sources of different knot counts, or closed ones that start elsewhere or run the other
// way, blend into crumpled copies. MatchKnots leaves every shape as it is drawn and changes
// only how it is cut into knots:
// - spline p of every source is refined to the largest knot count among the sources'
//   splines p, each new knot inserted by exact subdivision (de Casteljau at the middle of the
//   Bezier parameter) of the segment that is longest by arc length, a straight segment at
//   the middle of its chord into two straight ones with their handles on their knots; every
//   knot becomes a Bezier corner with its handles where they were drawn (auto and line
//   knots included);
// - then each closed spline takes the start knot and direction that best match the same
//   spline of the source before it (least sum of squared distances between paired knots,
//   each spline about its centroid); a tie keeps the spline as it was.
// Shapes are taken in order; a shape without spline p leaves that index to the others.

#include <vector>

class BezierShape;

// At most this many knots in a refined spline; a larger count is left as it is.
inline constexpr int kMostMatchedKnots = 100000;

void MatchKnots(const std::vector<BezierShape*>& shapes);
