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
#include <new>
#include <numbers>
#include <span>
#include <utility>
#include <vector>

#include "flow/flow_builder.h"
#include "flow/knot_blend.h"
#include "flow/morph_weight.h"
#include "flow/placement.h"
#include "host/base/numeric.h"
#include "host/base/worker_pool.h"
#include "params/param_reader.h"

namespace {

// The vectors a morph blends: those of one end of the section.
struct BlendEnds {
  Point3 rotation, offsetVector, alignOffset;
};

BlendEnds EndsOf(const ZR_Shape_for_flow& r) { return {r.rotation, r.offsetVector, r.alignOffset}; }

std::unique_ptr<ZR_Morph_pair> ChooseWalked(const Spline3D& a, const Spline3D& b, const ZR_Morph_profile& p) {
  const bool walkB = MorphWalksEnd(a, b, p);
  auto w = std::make_unique<ZR_Morph_pair>();
  w->walked = walkB ? b : a;
  w->partner = walkB ? a : b;
  w->reversed = walkB;
  return w;
}

bool MixedClosure(const ZR_Morph_pair& w) { return w.walked.Closed() != w.partner.Closed(); }

// Blending a closed spline with an open one: the closed one is opened at knot 0 and closed off
// by a copy of that knot. Done once; the pair stays open for all its morphs.
void OpenTheClosedOne(ZR_Morph_pair& w) {
  Spline3D& closed = w.walked.Closed() ? w.walked : w.partner;
  closed.SetClosed(0);
  if (closed.KnotCount() > 0) closed.AddKnot(closed.GetKnot(0), -1);
  closed.ComputeBezPoints();
}

// The partner's knots per walked knot; 0 when the walked spline has none.
float KnotRatio(const ZR_Morph_pair& w) {
  const int walked = w.walked.KnotCount();
  return walked > 0 ? static_cast<float>(w.partner.KnotCount()) / static_cast<float>(walked) : 0.0f;
}

// The partner of every walked knot: knot j is paired with the partner's knot j × ratio,
// rounded up and kept inside the partner. Empty when either spline has no knot. The same for
// every morph of a pair that uses the same ratio, so it is made once.
std::vector<int> PartnerIndexes(const ZR_Morph_pair& w, float ratio) {
  std::vector<int> map;
  const int walked = w.walked.KnotCount(), partner = w.partner.KnotCount();
  if (walked == 0 || partner == 0) return map;
  map.reserve(static_cast<size_t>(walked));
  for (int j = 0; j < walked; ++j)
    map.push_back(std::clamp(TruncToInt(std::ceil(static_cast<float>(j) * ratio)), 0, partner - 1));
  return map;
}

// Makes a record made afresh that of morph k of a section, without its spline and vectors.
void SetMorphRecord(ZR_Spline& r, const ZR_Flow_section& sec, int section, int pair, int k) {
  r.pathSpline = sec.pathSpline;
  r.position = sec.position + static_cast<float>(k + 1) * sec.spacing;
  r.order = k;
  r.splineIndex = pair;
  r.sectionIndex = section;
  r.isKey = false;
  r.shapeIndex = -1;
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

// Morph k made afresh in `morph`, its knots written by write(from, to, partners, out).
template <typename Write>
void ZR_Morph_pair::Make(Spline3D& morph, int k, Write&& write) const {
  const std::vector<int>& map = k == 0 ? firstPartners : partners;
  morph.Reset(KTYPE_CORNER, KTYPE_BEZIER, PARAM_SIMPLE);
  if (!map.empty()) {
    assert(static_cast<int>(map.size()) == walked.KnotCount());
    const std::span<const SplineKnot> from = walked.Knots(), to = partner.Knots();
    assert(std::all_of(map.begin(), map.end(), [&](int i) { return i >= 0 && static_cast<size_t>(i) < to.size(); }));
    morph.AppendKnotsWritten(static_cast<int>(map.size()),
                             [&](std::span<SplineKnot> out) { write(from, to, std::span<const int>(map), out); });
  }
  morph.SetClosed(closed ? 1 : 0);
}

void ZR_Morph_pair::Blend(Spline3D& morph, int k, float weight) const {
  Make(morph, k, [&](auto from, auto to, auto map, auto out) { BlendKnots(from, to, map, weight, out); });
}

bool ZR_Morph_pair::BlendOnto(Spline3D& morph, int k, float weight, const TransformLanes& onto) const {
  bool finite = true;
  Make(morph, k, [&](auto from, auto to, auto map, auto out) { finite = BlendKnotsOnto(from, to, map, weight, onto, out); });
  return finite;
}

void ZR_Flow_builder::Morphs(const Spline3D& a, const Spline3D& b, int n, int section, int pair) {
  const ZR_Flow_section& sec = sections[section];
  const int N = MorphCount(n);
  if (N == 0) return;

  const ZR_Morph_profile profile = MorphProfileOf(snapshot->current);
  std::unique_ptr<ZR_Morph_pair> blended = ChooseWalked(a, b, profile);
  ZR_Morph_pair& w = *blended;
  BlendEnds from = EndsOf(*sec.start), to = EndsOf(*sec.end);
  // Walking b with a non-positive exponent also exchanges the ends the vectors blend.
  if (w.reversed && !(profile.exponent > 0.0f)) std::swap(from, to);

  w.closed = w.walked.Closed() && w.partner.Closed();
  const float firstRatio = KnotRatio(w);
  if (MixedClosure(w)) OpenTheClosedOne(w);
  const float ratio = KnotRatio(w);
  w.firstPartners = PartnerIndexes(w, firstRatio);
  w.partners = ratio == firstRatio ? w.firstPartners : PartnerIndexes(w, ratio);

  // The records are made, located and sampled on the worker threads, each range finding its
  // segments from a cursor of its own (what a locator finds does not depend on its cursor).
  // The morphs that have no place on the path are then taken out in order, and the spares
  // promised to the others in copy order. Their knots are made later (MakeMorph).
  const int first = copies.Count();
  const size_t count = static_cast<size_t>(N);
  copies.SetCount(first + N);
  pending_.resize(static_cast<size_t>(first) + count);
  ownHeadings_.resize(static_cast<size_t>(first) + count);
  const PathLocator& locator = LocatorOf(sec.pathSpline);
  std::vector<unsigned char> placed(count);
  const bool odd = section % 2 != 0;
  const auto makeAll = [&](size_t begin, size_t end) {
    int cursor = 0;
    for (size_t i = begin; i < end; ++i) {
      const int k = static_cast<int>(i), copy = first + k;
      ZR_Spline& r = *::new (static_cast<void*>(copies.Addr(copy))) ZR_Spline();  // unset until here
      SetMorphRecord(r, sec, section, pair, k);
      if (!FindOn(locator, r, cursor)) continue;  // not placeable: the morph is not made
      placed[i] = 1;
      SampleOnPath(r);
      ownHeadings_[static_cast<size_t>(copy)] = TangentHeading(r, snapshot->current.orientationType);
      BlendVectors(r, profile, from, to, k, N, odd);
      pending_[static_cast<size_t>(copy)] = PendingMorph{&w, k, MorphWeight(profile, k, N, w.reversed), 0};
    }
  };
  try {
    ParallelFor(count, kCopiesPerClaim, makeAll);
  } catch (...) {
    // The records a failed job left unset go, and what it noted for them.
    copies.SetCount(first);
    pending_.resize(static_cast<size_t>(first));
    ownHeadings_.resize(static_cast<size_t>(first));
    throw;
  }
  size_t kept = static_cast<size_t>(first);
  for (size_t i = 0; i < count; ++i) {
    if (!placed[i]) continue;
    const size_t at = static_cast<size_t>(first) + i;
    if (kept != at) {
      copies[static_cast<int>(kept)] = copies[static_cast<int>(at)];
      pending_[kept] = pending_[at];
      ownHeadings_[kept] = ownHeadings_[at];
    }
    pending_[kept].spare = nextSpare_++;
    ++kept;
  }
  copies.SetCount(static_cast<int>(kept));
  pending_.resize(kept);
  ownHeadings_.resize(kept);
  morphPairs_.push_back(std::move(blended));
}

ZR_Flow_builder::PendingMorph* ZR_Flow_builder::MorphToMake(int copy) {
  if (static_cast<size_t>(copy) >= pending_.size()) return nullptr;
  PendingMorph& m = pending_[static_cast<size_t>(copy)];
  if (m.pair == nullptr) return nullptr;
  ZR_Spline& r = copies[copy];
  assert(r.spline == nullptr);
  r.spline = TakeSpare(spares, m.spare);
  r.owned = 1;
  return &m;
}

void ZR_Flow_builder::MakeMorph(int copy) {
  PendingMorph* m = MorphToMake(copy);
  if (m == nullptr) return;
  m->pair->Blend(*copies[copy].spline, m->k, m->weight);
  m->pair = nullptr;
}

std::optional<bool> ZR_Flow_builder::MakeMorphOnto(int copy, const TransformLanes& onto) {
  PendingMorph* m = MorphToMake(copy);
  if (m == nullptr) return std::nullopt;
  const bool finite = m->pair->BlendOnto(*copies[copy].spline, m->k, m->weight, onto);
  m->pair = nullptr;
  return finite;
}

void ZR_Flow_builder::MakeMorphs() {
  ParallelFor(pending_.size(), kCopiesPerClaim, [this](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) MakeMorph(static_cast<int>(i));
  });
}
