// Modulation: copies inside the limits of their path spline are scaled about the centre of
// their own box by a wave along the path, before their frame is applied.
//
// Arithmetic is single precision except where a step says otherwise.

#include <cassert>
#include <cmath>
#include <numbers>

#include "flow/flow_builder.h"
#include "host/base/numeric.h"
#include "host/geometry/spline3d.h"
#include "params/param_reader.h"

void ZR_Flow_builder::Modulate() {
  const ZR_flow_values& v = snapshot->current;
  const int T = v.modulationType;
  // One term per type; a type outside 0..2 selects none, so its copies keep their size.
  const float m0 = T == 0 ? 1.0f : 0.0f, m1 = T == 1 ? 1.0f : 0.0f, m2 = T == 2 ? 1.0f : 0.0f;
  const float F = v.modulationFrequency, A = v.modulationAmplitude, phase = v.phase;
  const double omega = (static_cast<double>(F) + static_cast<double>(F)) * std::numbers::pi;

  int remembered = -1;
  float L = 0.0f, lo = 0.0f, hi = 0.0f, sign = 1.0f;
  for (int i = 0; i < copies.Count(); ++i) {
    ZR_Spline& r = copies[i];
    assert(r.spline != nullptr);  // every copy holds its spline
    if (r.pathSpline != remembered) {
      remembered = r.pathSpline;
      L = flowPath->GetSpline(r.pathSpline)->SplineLength();
      lo = L * v.limitStart / 100.0f;
      hi = L * v.limitEnd / 100.0f;
    }
    if (lo > r.position || r.position > hi) continue;  // a NaN limit excludes nothing

    Box3 box;
    r.spline->GetBBox(time, Matrix3(), box);
    const Point3 c = (box.pmin + box.pmax) * 0.5f;

    const float x = r.position;
    const float s = static_cast<float>(std::sin(static_cast<double>(x) * omega / static_cast<double>(L) + static_cast<double>(phase)));
    const float wave = 0.5f * (std::fabs(s) + 1.0f) * m1 * A + 0.5f * (s + 1.0f) * m0 * A;
    const float w = x + L * phase / 100.0f;
    float P = L;
    int n = 0;
    if (F != 0.0f) {
      P = L / F;
      n = TruncToInt(w / (P * 0.5f));
      sign = (n % 2 == 0) ? 1.0f : -1.0f;
    }
    const float k = ((2.0f * w / P - static_cast<float>(n) * P) * (m2 * sign * A) / 25000.0f + wave) / 10.0f;

    const Point3 factors(1.0f + k * v.modulationScale.x / 100.0f, 1.0f + k * v.modulationScale.y / 100.0f,
                         1.0f + k * v.modulationScale.z / 100.0f);
    Matrix3 scale;
    scale.SetScale(factors);
    r.spline->Transform(TransMatrix(-c));
    r.spline->Transform(scale);
    r.spline->Transform(TransMatrix(c));
  }
}
