// Morphs: the splines blended knot by knot from a spline of a section's start shape to the
// matching spline of its end shape.
//
// Arithmetic is single precision except where a step says otherwise; powers are powf.

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <utility>

#include "flow/flow_builder.h"
#include "host/base/numeric.h"
#include "params/param_reader.h"

namespace {

struct BlendEnds {
  Point3 rotation, offsetVector, alignOffset;
};

BlendEnds EndsOf(const ZR_Shape_for_flow& r) { return {r.rotation, r.offsetVector, r.alignOffset}; }

// The blend of one knot pair at weight w.
SplineKnot BlendKnot(const SplineKnot& k1, const SplineKnot& k2, float w) {
  const Point3 p = k1.Knot() + (k2.Knot() - k1.Knot()) * w;
  const Point3 in1 = k1.InVec() - k1.Knot(), in2 = k2.InVec() - k2.Knot();
  const Point3 out1 = k1.OutVec() - k1.Knot(), out2 = k2.OutVec() - k2.Knot();
  return SplineKnot(p, p + in1 + (in2 - in1) * w, p + out1 + (out2 - out1) * w);
}

}  // namespace

void ZR_Flow_builder::Morphs(const Spline3D& a, const Spline3D& b, int n, int section, int pair) {
  const ZR_Flow_section& sec = sections[section];
  const ZR_flow_values& v = snapshot->current;
  const int N = std::min(std::max(n, 0), kMaxMorphsPerPair);
  if (N == 0) return;

  Spline3D w1(a), w2(b);  // working copies: a and b belong to the section's snapshots
  int d = 1, base = 0;
  const float C = v.curvature + 1.0f;
  const float alpha = v.amplitude / 100.0f;
  BlendEnds sv = EndsOf(*sec.start), ev = EndsOf(*sec.end);

  // The walked spline (w1): with a positive exponent the open one of an open/closed pair,
  // else the longer; with a non-positive one the shorter. Walking b reverses the weights.
  const bool walkB = C > 0.0f ? (a.Closed() != b.Closed() ? a.Closed() : b.SplineLength() > a.SplineLength())
                              : b.SplineLength() < a.SplineLength();
  if (walkB) {
    std::swap(w1, w2);
    base = N - 1;
    d = -1;
    if (!(C > 0.0f)) std::swap(sv, ev);
  }

  const float c0 = C < 0.0f ? 1.0f : 0.0f;
  const float invN1 = 1.0f / static_cast<float>(N + 1);
  const Point3 dRot = ev.rotation - sv.rotation;
  const Point3 dOff = (ev.offsetVector - sv.offsetVector) * invN1;
  const Point3 dAl = (ev.alignOffset - sv.alignOffset) * invN1;
  const float e1 = (v.curvature + 10.0f) / 10.0f;
  const float e2 = (v.curvature + 50.0f) / 50.0f;

  for (int k = 0; k < N; ++k) {
    const float u = static_cast<float>(k * d + base + 1) / static_cast<float>(N + 1);
    const float sigma = std::fabs(sinf(static_cast<float>(static_cast<double>(u) * std::numbers::pi * 0.5)));
    const float phi = sigma == 0.0f ? 1.0f : (C < 0.0f ? sigma : 1.0f / sigma);
    const float w = powf(sigma * (1.0f - alpha) * u + sigma * alpha + c0, C) * phi;

    const int n1 = w1.KnotCount(), n2Before = w2.KnotCount();
    const float ratio = n1 > 0 ? static_cast<float>(n2Before) / static_cast<float>(n1) : 0.0f;
    const bool bothClosed = w1.Closed() && w2.Closed();
    if (w1.Closed() != w2.Closed()) {
      // Blending a closed spline into an open one: the closed one is opened at knot 0 and
      // closed off by a copy of that knot. Both stay open for the following passes.
      Spline3D& closed = w1.Closed() ? w1 : w2;
      closed.SetClosed(0);
      if (closed.KnotCount() > 0) closed.AddKnot(closed.GetKnot(0), -1);
      closed.ComputeBezPoints();
    }

    const int n2 = w2.KnotCount();
    auto m = std::make_unique<Spline3D>(KTYPE_CORNER, KTYPE_BEZIER, PARAM_SIMPLE);
    if (n1 > 0 && n2 > 0) {
      m->Reserve(w1.KnotCount());
      for (int j = 0; j < w1.KnotCount(); ++j) {
        const int q = std::clamp(TruncToInt(std::ceil(static_cast<float>(j) * ratio)), 0, n2 - 1);
        m->AddKnot(BlendKnot(w1.KnotRef(j), w2.KnotRef(q), w), -1);
      }
    }
    m->SetClosed(bothClosed ? 1 : 0);

    ZR_Spline r;
    r.spline = m.release();  // AppendLocated takes it over
    r.pathSpline = sec.pathSpline;
    r.position = sec.position + static_cast<float>(k + 1) * sec.spacing;
    r.order = k;
    r.splineIndex = pair;
    r.sectionIndex = section;
    r.isKey = false;
    r.shapeIndex = -1;
    ZR_Spline* appended = AppendLocated(r);
    if (appended == nullptr) continue;

    // The blended vectors: rotation along an eased profile, the offsets linearly.
    const float theta =
        static_cast<float>(static_cast<double>(k + 1) * std::numbers::pi / (2.0 * static_cast<double>(N + 1)));
    const Point3 baseRot =
        (section % 2 != 0)
            ? ev.rotation - dRot * powf(static_cast<float>(N - k) / static_cast<float>(N + 1), e2)
            : sv.rotation + dRot * powf(static_cast<float>(k + 1) / static_cast<float>(N + 1), e2);
    appended->rotation = alpha * (sv.rotation * powf(cosf(theta), e1) + ev.rotation * powf(sinf(theta), e1)) +
                         (1.0f - alpha) * baseRot;
    appended->offsetVector = sv.offsetVector + static_cast<float>(k + 1) * dOff;
    appended->alignOffset = sv.alignOffset + static_cast<float>(k + 1) * dAl;
  }
}
