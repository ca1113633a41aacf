#pragma once
// ZR_Morph_pair: what the morphs of one spline pair blend, kept by the builder from the moment
// the morphs are located until their knots are made.

#include <vector>

#include "host/geometry/spline3d.h"

class TransformLanes;

// Private copies of the pair's two splines (the section's snapshots are never modified), which
// of them is walked, and the partner of every walked knot. The first morph maps its knots with
// the counts from before the closed spline of a mixed pair was opened, the others with the
// opened spline's.
struct ZR_Morph_pair {
  Spline3D walked, partner;
  bool reversed = false;  // b is walked: places are measured from the section's end
  bool closed = false;    // both splines closed, and so the morphs
  std::vector<int> firstPartners, partners;

  // Morph k's knots blended at `weight`, made in `morph` (whatever it held before). Safe on
  // several threads at once.
  void Blend(Spline3D& morph, int k, float weight) const;
  // The same, the knots then carried through `onto` in the same pass: to the bit what Blend and
  // then morph.Transform through the same matrices give. Returns whether every point and
  // handle came out finite.
  bool BlendOnto(Spline3D& morph, int k, float weight, const TransformLanes& onto) const;

 private:
  template <typename Write>
  void Make(Spline3D& morph, int k, Write&& write) const;
};
