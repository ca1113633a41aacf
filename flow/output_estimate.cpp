// The memory estimate of a flow build. The figures are the sizes of the host's records plus
// what the allocator and the growth of tables add; they were checked against the heap of
// real builds (flow/estimate tests: the estimate stays within a factor of two above it).

#include "flow/output_estimate.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "flow/flow_records.h"
#include "flow/path_sampling.h"
#include "host/geometry/arc_length.h"
#include "host/geometry/bezier_shape.h"
#include "host/geometry/spline3d.h"
#include "host/scene/object.h"

namespace {

constexpr double kMallocOverhead = 16.0;  // per heap block
constexpr double kTableGrowth = 1.5;      // a table grown by appending holds this much on average
// Morph splines reserve their knots before they are appended: no growth.
constexpr double kMorphKnotGrowth = 1.0;
// One entry of the caller's sorted copy table: two matrices and a few indexes.
constexpr double kCallerPerCopy = 128.0;

// One spline held by a shape: its pointer, the object, its knot block and selection sets.
double SplineBytes(double knots) {
  const double object = sizeof(std::unique_ptr<Spline3D>) * kTableGrowth + sizeof(Spline3D) + kMallocOverhead;
  const double knotBlock = knots * sizeof(SplineKnot) + kMallocOverhead;
  const double selections = 2.0 * (sizeof(std::vector<bool>) * kTableGrowth + 8.0 + kMallocOverhead) + knots * 0.5;
  return object + knotBlock + selections;
}

double ShapeBytes(const BezierShape& b) {
  double bytes = 0.0;
  for (int i = 0; i < b.SplineCount(); ++i) bytes += SplineBytes(b.GetSpline(i)->KnotCount());
  return bytes;
}

// A section end: its record and its own snapshot of the shape.
double SectionEndBytes(const ZR_Shape_for_flow& rec) {
  double bytes = sizeof(ZR_Shape_for_flow) + kMallocOverhead;
  if (rec.shape != nullptr) bytes += sizeof(SplineShape) + kMallocOverhead + ShapeBytes(rec.shape->shape);
  return bytes;
}

// The path: the length tables that measuring it builds, the segment sums of placement and
// the copy that the object keeps for its bounds.
double PathBytes(const BezierShape& path) {
  double bytes = 0.0;
  for (int i = 0; i < path.SplineCount(); ++i) {
    const Spline3D& s = *path.GetSpline(i);
    const double segments = s.Segments();
    // Each segment's lengths, and the inverse a located copy builds on it.
    bytes += segments * (sizeof(ArcLengthTable) + ArcLengthTable::kInverseBytes + kMallocOverhead) + kMallocOverhead;
    bytes += sizeof(PathLocator) + segments * 2.0 * sizeof(float) + 2.0 * kMallocOverhead;
    bytes += SplineBytes(s.KnotCount());
  }
  return bytes;
}

struct Tally {
  ZR_Output_estimate e;
  void Add(double copies, double knotsEach, double knotBuilderGrowth) {
    e.copies += copies;
    e.knots += copies * knotsEach;
    // The builder's copy, which the output takes over, and the display shape's.
    const double perCopy = sizeof(ZR_Spline) * kTableGrowth + kCallerPerCopy + 2.0 * SplineBytes(0.0);
    const double perKnot = sizeof(SplineKnot) * (knotBuilderGrowth + 1.0) + 0.5;
    e.bytes += copies * (perCopy + knotsEach * perKnot);
  }
  void AddKeys(const ZR_Shape_for_flow* rec) {
    const BezierShape* b = SectionEndShape(rec);
    if (b == nullptr) return;
    for (int s = 0; s < b->SplineCount(); ++s) Add(1.0, b->GetSpline(s)->KnotCount(), 1.0);
  }
};

}  // namespace

uint64_t ZR_Output_estimate::Bytes() const {
  constexpr double kMax = static_cast<double>(std::numeric_limits<uint64_t>::max());
  if (!(bytes < kMax)) return std::numeric_limits<uint64_t>::max();  // NaN included
  return bytes > 0.0 ? static_cast<uint64_t>(bytes) : 0;
}

ZR_Output_estimate EstimateEvaluation(const Tab<const BezierShape*>& inputs) {
  constexpr double kEvaluationCopies = 4.0;
  ZR_Output_estimate e;
  for (const BezierShape* b : inputs)
    if (b != nullptr) e.bytes += kEvaluationCopies * ShapeBytes(*b);
  return e;
}

ZR_Output_estimate EstimateSections(const BezierShape& path, const Tab<ZR_Shape_for_flow>& shapes) {
  ZR_Output_estimate e;
  e.bytes = PathBytes(path);
  const int n = shapes.Count();
  if (n < 2) return e;
  // Every path spline has n - 1 sections; section j ends at shapes j and j + 1.
  double perPathSpline = 0.0;
  for (int j = 0; j + 1 < n; ++j)
    perPathSpline += sizeof(ZR_Flow_section) * kTableGrowth + SectionEndBytes(shapes[j]) + SectionEndBytes(shapes[j + 1]);
  e.bytes += perPathSpline * path.SplineCount();
  return e;
}

ZR_Output_estimate EstimateCopies(const BezierShape& path, const Tab<ZR_Shape_for_flow>& shapes,
                                  const Tab<ZR_Flow_section>& sections) {
  Tally t;
  t.e = EstimateSections(path, shapes);
  // As the builder goes: the first keys of every path spline, then section by section its
  // morphs and its end keys.
  int pathSpline = -1;
  for (const ZR_Flow_section& sec : sections) {
    if (sec.pathSpline != pathSpline) {
      pathSpline = sec.pathSpline;
      t.AddKeys(sec.start);
    }
    const BezierShape* a = SectionEndShape(sec.start);
    const BezierShape* b = SectionEndShape(sec.end);
    const int nA = a ? a->SplineCount() : 0, nB = b ? b->SplineCount() : 0;
    const int morphs = std::min(std::max(sec.count, 0), kMaxMorphsPerPair);
    if (nA > 0 && nB > 0 && morphs > 0) {
      for (int p = 0; p < std::max(nA, nB); ++p) {
        const Spline3D& sa = *a->GetSpline(std::min(p, nA - 1));
        const Spline3D& sb = *b->GetSpline(std::min(p, nB - 1));
        const int knots = std::max(sa.KnotCount(), sb.KnotCount()) + (sa.Closed() != sb.Closed() ? 1 : 0);
        t.Add(morphs, knots, kMorphKnotGrowth);
      }
    }
    t.AddKeys(sec.end);
  }
  return t.e;
}
