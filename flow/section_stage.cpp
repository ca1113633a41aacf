// The section stage: positions of the shapes along every path spline, and the sections
// between consecutive shapes with the count and spacing of their morphs.

#include <algorithm>
#include <cassert>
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

// The spacing on a path spline of length L. Fitting (unless the spacing is exact or next to
// nothing): a whole number of intervals of about the asked spacing fills the length left
// free by the first shape's positive gap and the last shape's negative one.
float FittedSpacing(const ZR_flow_values& v, float L, float firstGap, float lastGap) {
  float step = v.spacing;
  if (!v.exactSpacing && step > 0.0001f) {
    const float c = std::min(L / step, kMaxIntervals);
    const float head = firstGap > 0.0f ? L * firstGap / 100.0f : 0.0f;
    const float tail = lastGap < 0.0f ? L * (-lastGap) / 100.0f : 0.0f;
    const float freeLength = std::max(0.0f, L - (tail + head));
    if (c >= 0.99f) step = freeLength / static_cast<float>(TruncToInt(c + 0.01f));
  }
  return step;
}

// The place of one shape between the shapes placed on either side, [lo, hi]: its planned
// place kept inside, then moved by its gap, a positive gap toward hi by that percentage of
// the room ahead, a negative one toward lo by that percentage of the room behind, and kept
// inside again. The same for the shapes placed from the start and from the end.
float PlaceByGap(float planned, float gap, float lo, float hi) {
  const float x = std::min(hi, std::max(lo, planned));
  const float room = gap < 0.0f ? x - lo : hi - x;
  return std::min(hi, std::max(lo, room * gap / 100.0f + x));
}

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

std::vector<float> ZR_Flow_builder::ShapePositions(float L) const {
  const int n = shapes.Count();
  assert(n > 0);
  const bool throughNodes = !snapshot->current.path.valid && flowPath->SplineCount() > 0;

  // Pair k places shape k from the start and shape n-1-k from the end.
  std::vector<ZR_int_interval> pairs(static_cast<size_t>((n + 1) / 2));
  for (int k = 0; k < static_cast<int>(pairs.size()); ++k) pairs[static_cast<size_t>(k)] = {k, n - 1 - k};

  // Two shapes at a time from both ends inward; no shape passes those already placed.
  std::vector<float> pos(static_cast<size_t>(n), 0.0f);
  float lo = 0.0f, hi = L, nextA = 0.0f, nextB = L;
  int rem = n;
  for (size_t k = 0; k < pairs.size(); ++k) {
    const int a = pairs[k].first, b = pairs[k].last;
    float& posA = pos[static_cast<size_t>(a)];
    float& posB = pos[static_cast<size_t>(b)];
    lo = posA = PlaceByGap(nextA, shapes[a].gap, lo, hi);
    if (a == b) break;
    hi = posB = PlaceByGap(nextB, shapes[b].gap, lo, hi);

    rem -= 2;
    float spread = (posB - posA) / static_cast<float>(rem + 1);
    // On a path drawn through the nodes, the inner shapes sit on the nodes' knots.
    if (throughNodes && static_cast<int>(k) < flowPath->GetSpline(0)->Segments())
      spread = flowPath->GetSpline(0)->SegmentLength(static_cast<int>(k));
    nextA = posA + spread;
    nextB = posB - spread;
  }
  return pos;
}

void ZR_Flow_builder::AppendSections(int pathSpline, const std::vector<float>& pos, float step) {
  for (int j = 0; j + 1 < shapes.Count(); ++j) {
    ZR_Flow_section sec;
    sec.pathSpline = pathSpline;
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

void ZR_Flow_builder::SectionStage() {
  const int n = shapes.Count();
  if (n == 0) return;
  for (int s = 0; s < flowPath->SplineCount(); ++s) {
    const float L = flowPath->GetSpline(s)->SplineLength();
    const float step = FittedSpacing(snapshot->current, L, shapes[0].gap, shapes[n - 1].gap);
    AppendSections(s, ShapePositions(L), step);
  }
}
