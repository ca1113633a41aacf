// Morphs: the splines blended knot by knot from a spline of a section's start shape to the
// matching spline of its end shape.
//
// Conventions: morph k of N (k = 0 .. N-1) stands at (k + 1) / (N + 1) of the section. One
// spline of the pair is walked: each morph has its knots, every one blended with the knot at
// the same relative index of the other spline, the partner. A blend weight of 0 gives the
// walked spline, 1 its partner. When b is walked the morphs' places are measured from the
// section's end, so the weights still run from the start shape to the end shape.
//
// The weights themselves are flow/morph_weight.h, which callers after a build share.
//
// Arithmetic is single precision except where a step says otherwise; powers are powf.

#include <algorithm>
#include <cassert>
#include <cmath>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

#include "flow/flow_builder.h"
#include "flow/morph_weight.h"
#include "host/base/numeric.h"
#include "host/base/worker_pool.h"
#include "params/param_reader.h"

namespace {

// The vectors a morph blends: those of one end of the section.
struct BlendEnds {
  Point3 rotation, offsetVector, alignOffset;
};

BlendEnds EndsOf(const ZR_Shape_for_flow& r) { return {r.rotation, r.offsetVector, r.alignOffset}; }

// The private copies that one spline pair's morphs blend; the splines given belong to the
// section's snapshots and are never modified.
struct WorkingPair {
  Spline3D walked, partner;
  bool reversed = false;  // b is walked: places are measured from the section's end
};

WorkingPair ChooseWalked(const Spline3D& a, const Spline3D& b, const ZR_Morph_profile& p) {
  return MorphWalksEnd(a, b, p) ? WorkingPair{b, a, true} : WorkingPair{a, b, false};
}

bool MixedClosure(const WorkingPair& w) { return w.walked.Closed() != w.partner.Closed(); }

// Blending a closed spline with an open one: the closed one is opened at knot 0 and closed off
// by a copy of that knot. Done once; the pair stays open for all its morphs.
void OpenTheClosedOne(WorkingPair& w) {
  Spline3D& closed = w.walked.Closed() ? w.walked : w.partner;
  closed.SetClosed(0);
  if (closed.KnotCount() > 0) closed.AddKnot(closed.GetKnot(0), -1);
  closed.ComputeBezPoints();
}

// The partner's knots per walked knot; 0 when the walked spline has none.
float KnotRatio(const WorkingPair& w) {
  const int walked = w.walked.KnotCount();
  return walked > 0 ? static_cast<float>(w.partner.KnotCount()) / static_cast<float>(walked) : 0.0f;
}

// The blend of one knot pair at weight w.
SplineKnot BlendKnot(const SplineKnot& k1, const SplineKnot& k2, float w) {
  const Point3 p = k1.Knot() + (k2.Knot() - k1.Knot()) * w;
  const Point3 in1 = k1.InVec() - k1.Knot(), in2 = k2.InVec() - k2.Knot();
  const Point3 out1 = k1.OutVec() - k1.Knot(), out2 = k2.OutVec() - k2.Knot();
  return SplineKnot(p, p + in1 + (in2 - in1) * w, p + out1 + (out2 - out1) * w);
}

// The partner of every walked knot: knot j is paired with the partner's knot j × ratio,
// rounded up and kept inside the partner. Empty when either spline has no knot. The same for
// every morph of a pair that uses the same ratio, so it is made once.
std::vector<int> PartnerIndexes(const WorkingPair& w, float ratio) {
  std::vector<int> map;
  const int walked = w.walked.KnotCount(), partner = w.partner.KnotCount();
  if (walked == 0 || partner == 0) return map;
  map.reserve(static_cast<size_t>(walked));
  for (int j = 0; j < walked; ++j)
    map.push_back(std::clamp(TruncToInt(std::ceil(static_cast<float>(j) * ratio)), 0, partner - 1));
  return map;
}

// One morph, made in `morph` (whatever it held before): knot j of the walked spline blended
// with its partner (`partners`, from PartnerIndexes). Empty when either spline has no knot.
void BlendSplines(Spline3D& morph, const WorkingPair& w, const std::vector<int>& partners, float weight,
                  bool closed) {
  morph.Reset(KTYPE_CORNER, KTYPE_BEZIER, PARAM_SIMPLE);
  if (!partners.empty()) {
    assert(static_cast<int>(partners.size()) == w.walked.KnotCount());
    morph.AppendKnots(static_cast<int>(partners.size()), [&](int j) {
      return BlendKnot(w.walked.KnotRef(j), w.partner.KnotRef(partners[static_cast<size_t>(j)]), weight);
    });
  }
  morph.SetClosed(closed ? 1 : 0);
}

// The record of morph k of a section, without its spline and vectors.
ZR_Spline MorphRecord(const ZR_Flow_section& sec, int section, int pair, int k) {
  ZR_Spline r;
  r.pathSpline = sec.pathSpline;
  r.position = sec.position + static_cast<float>(k + 1) * sec.spacing;
  r.order = k;
  r.splineIndex = pair;
  r.sectionIndex = section;
  r.isKey = false;
  r.shapeIndex = -1;
  return r;
}

// The vectors of morph k of N: the rotation mixes a sine-and-cosine ease with a ramp (run
// from the end in odd sections, from the start in even ones) by the sine share; the offsets
// are linear.
void BlendVectors(ZR_Spline& r, const ZR_Morph_profile& p, const BlendEnds& from, const BlendEnds& to, int k, int N,
                  bool oddSection) {
  const float invN1 = 1.0f / static_cast<float>(N + 1);
  const Point3 rotationSpan = to.rotation - from.rotation;
  const Point3 offsetStep = (to.offsetVector - from.offsetVector) * invN1;
  const Point3 alignStep = (to.alignOffset - from.alignOffset) * invN1;
  const float theta =
      static_cast<float>(static_cast<double>(k + 1) * std::numbers::pi / (2.0 * static_cast<double>(N + 1)));
  const float left = static_cast<float>(N - k) / static_cast<float>(N + 1);
  const float done = static_cast<float>(k + 1) / static_cast<float>(N + 1);
  const Point3 ramp = oddSection ? to.rotation - rotationSpan * powf(left, p.rampExponent)
                                 : from.rotation + rotationSpan * powf(done, p.rampExponent);
  r.rotation = p.sineShare * (from.rotation * powf(cosf(theta), p.sineExponent) +
                              to.rotation * powf(sinf(theta), p.sineExponent)) +
               (1.0f - p.sineShare) * ramp;
  r.offsetVector = from.offsetVector + static_cast<float>(k + 1) * offsetStep;
  r.alignOffset = from.alignOffset + static_cast<float>(k + 1) * alignStep;
}

}  // namespace

ZR_Morph_profile MorphProfileOf(const ZR_flow_values& v) {
  return {v.curvature + 1.0f, v.amplitude / 100.0f, (v.curvature + 10.0f) / 10.0f, (v.curvature + 50.0f) / 50.0f};
}

int MorphCount(int count) { return std::min(std::max(count, 0), kMaxMorphsPerPair); }

bool MorphWalksEnd(const Spline3D& a, const Spline3D& b, const ZR_Morph_profile& p) {
  return p.exponent > 0.0f ? (a.Closed() != b.Closed() ? a.Closed() : b.SplineLength() > a.SplineLength())
                           : b.SplineLength() < a.SplineLength();
}

// The sine ease is scaled by the ramp as far as the sine share leaves room; a negative
// exponent lifts the base by 1 so that its power stays finite, and the factor takes the sine
// back out (positive exponent) or in once more (negative one).
float MorphWeight(const ZR_Morph_profile& p, int k, int N, bool walksEnd) {
  const float place = static_cast<float>(walksEnd ? N - k : k + 1) / static_cast<float>(N + 1);
  const float sine = std::fabs(sinf(static_cast<float>(static_cast<double>(place) * std::numbers::pi * 0.5)));
  const float factor = sine == 0.0f ? 1.0f : (p.exponent < 0.0f ? sine : 1.0f / sine);
  const float lift = p.exponent < 0.0f ? 1.0f : 0.0f;
  return powf(sine * (1.0f - p.sineShare) * place + sine * p.sineShare + lift, p.exponent) * factor;
}

float MorphEndShare(const ZR_Morph_profile& p, const Spline3D& a, const Spline3D& b, int k, int N) {
  const bool walksEnd = MorphWalksEnd(a, b, p);
  const float w = MorphWeight(p, k, N, walksEnd);
  return walksEnd ? 1.0f - w : w;
}

void ZR_Flow_builder::Morphs(const Spline3D& a, const Spline3D& b, int n, int section, int pair) {
  const ZR_Flow_section& sec = sections[section];
  const int N = MorphCount(n);
  if (N == 0) return;

  const ZR_Morph_profile profile = MorphProfileOf(snapshot->current);
  WorkingPair w = ChooseWalked(a, b, profile);
  BlendEnds from = EndsOf(*sec.start), to = EndsOf(*sec.end);
  // Walking b with a non-positive exponent also exchanges the ends the vectors blend.
  if (w.reversed && !(profile.exponent > 0.0f)) std::swap(from, to);

  // The first morph maps its knots with the counts from before the opening, the others with
  // the opened spline's.
  const bool closed = w.walked.Closed() && w.partner.Closed();
  const float firstRatio = KnotRatio(w);
  if (MixedClosure(w)) OpenTheClosedOne(w);
  const float ratio = KnotRatio(w);
  const std::vector<int> firstPartners = PartnerIndexes(w, firstRatio);
  const std::vector<int> partners = ratio == firstRatio ? firstPartners : PartnerIndexes(w, ratio);

  // The records in order, as locating a copy follows the path from the copy before; then
  // the knots and vectors of every morph located, each on one of the worker threads.
  struct Located {
    int copy, k;
    float weight;
  };
  std::vector<Located> located;
  located.reserve(static_cast<size_t>(N));
  for (int k = 0; k < N; ++k) {
    ZR_Spline r = MorphRecord(sec, section, pair, k);
    if (!FindOnPath(r)) continue;  // not placeable: the morph is not made
    located.push_back(Located{copies.Append(r), k, MorphWeight(profile, k, N, w.reversed)});
  }
  const bool odd = section % 2 != 0;
  const size_t firstSpare = nextSpare_;
  nextSpare_ += located.size();
  ParallelFor(located.size(), kCopiesPerClaim, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
      const Located& m = located[i];
      ZR_Spline& r = copies[m.copy];
      SampleOnPath(r);
      r.spline = TakeSpare(spares, firstSpare + i);
      r.owned = 1;
      BlendSplines(*r.spline, w, m.k == 0 ? firstPartners : partners, m.weight, closed);
      BlendVectors(r, profile, from, to, m.k, N, odd);
    }
  });
}
