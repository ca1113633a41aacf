/*
 * Blends the knots of two splines at one weight, singly or over whole spans. Both span functions
 * share one lane loop, which hands each blended knot to a callback before storing it. One callback
 * does nothing; the other transforms the knot and gathers a finiteness verdict.
 */
#include "flow/knot_blend.h"

#include <cassert>
#include <cstddef>

#include "host/geometry/knot_lanes.h"

SplineKnot BlendKnot(const SplineKnot& k1, const SplineKnot& k2, float w) {
  const Point3 p = k1.Knot() + (k2.Knot() - k1.Knot()) * w;
  // Handles blend as offsets from their own points: with points at x 0 and 10, in handles at -2
  // and 6 and w 0.5, offsets -2 and -4 give -3, so the handle lands at 5 - 3 = 2.
  const Point3 in1 = k1.InVec() - k1.Knot(), in2 = k2.InVec() - k2.Knot();
  const Point3 out1 = k1.OutVec() - k1.Knot(), out2 = k2.OutVec() - k2.Knot();
  return SplineKnot(p, p + in1 + (in2 - in1) * w, p + out1 + (out2 - out1) * w);
}

namespace {

// The blend of every knot in lanes; each blended knot goes through carry(KnotLanes&) before it
// is stored.
template <typename Carry>
void BlendInLanes(std::span<const SplineKnot> from, std::span<const SplineKnot> to, std::span<const int> partners,
                  float w, std::span<SplineKnot> out, Carry&& carry) {
  assert(from.size() == out.size() && partners.size() == out.size());
  // The expressions of BlendKnot, written the same way: each lane takes its component's
  // operations in BlendKnot's order.
  const Float4 weight = {w, w, w, w};
  const SplineKnot plain;  // the types BlendKnot gives
  for (size_t j = 0; j < out.size(); ++j) {
    const size_t i = static_cast<size_t>(partners[j]);
    // A negative partner, cast to size_t, becomes huge and fails here too.
    assert(i < to.size());
    const KnotLanes a = LoadLanes(from[j]), b = LoadLanes(to[i]);
    const Float4 p = a.point + (b.point - a.point) * weight;
    const Float4 in1 = a.in - a.point, in2 = b.in - b.point;
    const Float4 out1 = a.out - a.point, out2 = b.out - b.point;
    KnotLanes blended{p, p + in1 + (in2 - in1) * weight, p + out1 + (out2 - out1) * weight};
    carry(blended);
    out[j].SetKtype(plain.Ktype());
    out[j].SetLtype(plain.Ltype());
    StoreLanes(blended, out[j]);
  }
}

}  // namespace

void BlendKnots(std::span<const SplineKnot> from, std::span<const SplineKnot> to, std::span<const int> partners,
                float w, std::span<SplineKnot> out) {
  BlendInLanes(from, to, partners, w, out, [](KnotLanes&) {});
}

bool BlendKnotsOnto(std::span<const SplineKnot> from, std::span<const SplineKnot> to, std::span<const int> partners,
                    float w, const TransformLanes& onto, std::span<SplineKnot> out) {
  Int4 notFinite = {};
  BlendInLanes(from, to, partners, w, out, [&](KnotLanes& l) {
    onto.Apply(l);
    // Tested after the transform, which can itself overflow a finite blend.
    notFinite |= NotFiniteLanes(l);
  });
  // Only the x, y and z lanes count; empty spans give true.
  return (notFinite[0] | notFinite[1] | notFinite[2]) == 0;
}
