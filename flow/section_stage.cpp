// The section stage: positions of the shapes along every path spline, and the sections
// between consecutive shapes with the count and spacing of their morphs.

#include <algorithm>
#include <memory>
#include <vector>

#include "flow/flow_builder.h"
#include "flow/shape_snapshot.h"
#include "host/base/numeric.h"
#include "host/scene/object.h"
#include "params/param_reader.h"

namespace {

// The fitting count is capped so that a tiny spacing cannot make unbounded intervals.
constexpr float kMaxIntervals = 10000.0f;

// A copy of a shape record for one end of a section, with its own snapshot.
std::unique_ptr<ZR_Shape_for_flow> SectionEnd(const ZR_Shape_for_flow& from, TimeValue t) {
  auto rec = std::make_unique<ZR_Shape_for_flow>();
  rec->rotation = from.rotation;
  rec->offsetVector = from.offsetVector;
  rec->alignOffset = from.alignOffset;
  rec->gap = from.gap;
  rec->shapeIndex = from.shapeIndex;
  rec->shape = SnapshotShape(t, from.shape);
  rec->owned = 1;
  return rec;
}

}  // namespace

void ZR_Flow_builder::SectionStage() {
  const int n = shapes.Count();
  if (n == 0) return;
  const ZR_flow_values& v = snapshot->current;

  // Pair k places shape k from the start and shape n-1-k from the end.
  std::vector<ZR_int_interval> pairs(static_cast<size_t>((n + 1) / 2));
  for (int k = 0; k < static_cast<int>(pairs.size()); ++k) pairs[static_cast<size_t>(k)] = {k, n - 1 - k};

  for (int s = 0; s < flowPath->SplineCount(); ++s) {
    const float L = flowPath->GetSpline(s)->SplineLength();
    std::vector<float> pos(static_cast<size_t>(n), 0.0f);
    float step = v.spacing;

    // Fitting: a whole number of intervals of about `step` fills the free length.
    if (!v.exactSpacing && step > 0.0001f) {
      const float c = std::min(L / step, kMaxIntervals);
      const float g0 = shapes[0].gap, gl = shapes[n - 1].gap;
      const float head = g0 > 0.0f ? L * g0 / 100.0f : 0.0f;
      const float tail = gl < 0.0f ? L * (-gl) / 100.0f : 0.0f;
      const float freeLength = std::max(0.0f, L - (tail + head));
      if (c >= 0.99f) step = freeLength / static_cast<float>(TruncToInt(c + 0.01f));
    }

    // Placement of the shapes, two at a time from both ends inward. A positive gap moves a
    // shape toward the end by that percentage of the room ahead of it, a negative one
    // toward the start by that percentage of the room behind it; no shape passes the
    // shapes already placed on either side.
    float lo = 0.0f, hi = L, nextA = 0.0f, nextB = L;
    int rem = n;
    for (size_t k = 0; k < pairs.size(); ++k) {
      const int a = pairs[k].first, b = pairs[k].last;
      const float x = std::min(hi, std::max(lo, nextA));
      float g = shapes[a].gap;
      float d = g < 0.0f ? x - lo : hi - x;
      const float x2 = d * g / 100.0f + x;
      lo = std::max(lo, x2);
      pos[static_cast<size_t>(a)] = std::min(hi, lo);
      if (a == b) break;

      lo = pos[static_cast<size_t>(a)];
      const float y = std::min(hi, std::max(lo, nextB));
      g = shapes[b].gap;
      d = g < 0.0f ? y - lo : hi - y;
      const float y2 = d * g / 100.0f + y;
      pos[static_cast<size_t>(b)] = std::min(hi, std::max(lo, y2));
      hi = pos[static_cast<size_t>(b)];

      rem -= 2;
      float spread = (pos[static_cast<size_t>(b)] - pos[static_cast<size_t>(a)]) / static_cast<float>(rem + 1);
      // On a path drawn through the nodes, the inner shapes sit on the nodes' knots.
      if (!v.path.valid && flowPath->SplineCount() > 0 &&
          static_cast<int>(k) < flowPath->GetSpline(0)->Segments())
        spread = flowPath->GetSpline(0)->SegmentLength(static_cast<int>(k));
      nextA = pos[static_cast<size_t>(a)] + spread;
      nextB = pos[static_cast<size_t>(b)] - spread;
    }

    for (int j = 0; j + 1 < n; ++j) {
      ZR_Flow_section sec;
      sec.pathSpline = s;
      sec.position = pos[static_cast<size_t>(j)];
      sec.length = pos[static_cast<size_t>(j + 1)] - pos[static_cast<size_t>(j)];
      sec.spacing = step;
      sec.count = 0;
      if (step > 0.001f) {
        const int m = TruncToInt(sec.length / step + 0.5f);
        sec.count = std::max(m, 0) - 1;  // a negative m (no room) means no morph, like 0
        if (sec.count > 0) sec.spacing = sec.length / static_cast<float>(m);
      }
      auto start = SectionEnd(shapes[j], time);
      auto end = SectionEnd(shapes[j + 1], time);
      sec.start = start.get();
      sec.end = end.get();
      sections.Append(sec);
      start.release();  // now owned by the appended section
      end.release();
    }
  }
}
