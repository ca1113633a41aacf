// The flow builder's pipeline, emission and teardown. Each stage lives in a file of its own.

#include "flow/flow_builder.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "host/base/worker_pool.h"
#include "host/geometry/knot_lanes.h"
#include "host/scene/object.h"
#include "params/param_reader.h"

void ZR_Flow_builder::Initialise(TimeValue t, TR_ParamReader* snap) {
  assert(snap != nullptr);
  Destroy();
  snapshot = snap;
  time = t;
  refusal.reset();
  reservation.Release();
  nextSpare_ = 0;
  nextDisplaySpare_.store(0);
}

Spline3D* ZR_Flow_builder::TakeSpare(std::vector<std::unique_ptr<Spline3D>>& pool, size_t i) {
  return i < pool.size() && pool[i] != nullptr ? pool[i].release() : new Spline3D();
}

bool ZR_Flow_builder::Admit(const ZR_Output_estimate& e, ZR_Build_refusal::Stage stage) {
  MemoryBudget& budget = TheMemoryBudget();
  reservation.Release();
  if (budget.Reserve(e.Bytes(), reservation)) return true;
  refusal = ZR_Build_refusal{stage, e, budget.Available()};
  return false;
}

void ZR_Flow_builder::Build(TimeValue t, BezierShape& output, TR_ParamReader* snap, BezierShape& keyCopies,
                            BezierShape& selectedCopies) {
  Initialise(t, snap);
  snapshot->Refresh(time);
  if (!AcquirePath()) return;  // no path: nothing is made
  ShapeStage();
  if (!Admit(EstimateSections(*flowPath, shapes), ZR_Build_refusal::Sections)) return;
  SectionStage();
  const ZR_Output_estimate estimate = EstimateCopies(*flowPath, shapes, sections);
  if (!Admit(estimate, ZR_Build_refusal::Output)) return;
  // The estimate's count bounds the copies made, and the budget took their records.
  copies.Resize(static_cast<int>(std::min(estimate.copies, static_cast<double>(std::numeric_limits<int>::max()))));
  KeysAndMorphs();
  if (snapshot->current.modulationOn) {
    MakeMorphs();
    PlaceAll();
    Modulate();
    Emit(output, keyCopies, selectedCopies);
  } else {
    PlaceAndEmit(output, keyCopies, selectedCopies);
  }
}

void ZR_Flow_builder::BuildPathOnly(TimeValue t, BezierShape&, TR_ParamReader* snap, BezierShape&, BezierShape&) {
  Initialise(t, snap);
  snapshot->Refresh(time);
  AcquirePath();
}

namespace {

// Whether every point and handle is finite: a float is not when its exponent bits are all
// set. Checked without a branch per number, as nearly every spline passes.
bool AllFinite(const Spline3D& s) {
  const auto notFinite = [](const Point3& p) {
    constexpr uint32_t kExponent = 0x7f800000u;
    return ((std::bit_cast<uint32_t>(p.x) & kExponent) == kExponent) |
           ((std::bit_cast<uint32_t>(p.y) & kExponent) == kExponent) |
           ((std::bit_cast<uint32_t>(p.z) & kExponent) == kExponent);
  };
  bool bad = false;
  for (const SplineKnot& k : s.Knots()) bad |= notFinite(k.Knot()) | notFinite(k.InVec()) | notFinite(k.OutVec());
  return !bad;
}

}  // namespace

void ZR_Flow_builder::FinishAndEmit(bool place, BezierShape& output, BezierShape& keyCopies,
                                    BezierShape& selectedCopies) {
  std::vector<Finished> finished(static_cast<size_t>(copies.Count()));
  ParallelFor(finished.size(), kCopiesPerClaim, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
      if (place) {
        TakeHeading(static_cast<int>(i));
        PlaceCopy(copies[static_cast<int>(i)]);
      }
      finished[i] = FinishCopy(static_cast<int>(i), place);
    }
  });
  int kept = 0;
  // The records were last written on the worker threads: those a few places ahead are asked
  // for while one is emitted, so that the waits overlap.
  constexpr int kAhead = 8;
  for (int i = 0; i < copies.Count(); ++i) {
    if (i + kAhead < copies.Count()) __builtin_prefetch(copies.Addr(i + kAhead), 1);
    if (!EmitCopy(copies[i], finished[static_cast<size_t>(i)], output, keyCopies, selectedCopies)) continue;
    if (kept != i) copies[kept] = copies[i];
    ++kept;
  }
  copies.SetCount(kept);
}

void ZR_Flow_builder::Emit(BezierShape& output, BezierShape& keyCopies, BezierShape& selectedCopies) {
  FinishAndEmit(false, output, keyCopies, selectedCopies);
}

void ZR_Flow_builder::PlaceAndEmit(BezierShape& output, BezierShape& keyCopies, BezierShape& selectedCopies) {
  CarryHeadings();
  FinishAndEmit(true, output, keyCopies, selectedCopies);
}

ZR_Flow_builder::Finished ZR_Flow_builder::FinishCopy(int copy, bool transformsPending) {
  ZR_Spline& r = copies[copy];
  std::optional<TransformLanes> onto;
  if (transformsPending && !snapshot->current.transformSources) {
    const Matrix3 align = TransMatrix(r.alignOffset), offset = TransMatrix(r.offsetVector);
    const Matrix3* const inTurn[] = {&align, &r.rotationMatrix, &offset, &r.placement};
    onto.emplace(inTurn, 4);
  } else {
    onto.emplace(r.placement);
  }
  // A morph still to make is blended and carried onto its frame in one pass.
  const std::optional<bool> made = MakeMorphOnto(copy, *onto);
  assert(r.spline != nullptr);
  const bool transformedFinite = made ? *made : r.spline->Transform(*onto);
  // The transform's verdict holds unless handles were made afresh after it.
  const bool recomputed = r.spline->ComputeBezPoints();
  r.spline->InvalidateGeomCache();
  Finished f;
  f.finite = recomputed ? AllFinite(*r.spline) : transformedFinite;
  // Morphs carry shape index -1, so they join the selected copies when nothing is selected.
  if (f.finite && (r.shapeIndex == snapshot->current.selectedNode || r.isKey)) {
    // The next display spare, in whatever order the threads come to them: they are alike.
    f.display.reset(TakeSpare(displaySpares, nextDisplaySpare_.fetch_add(1, std::memory_order_relaxed)));
    *f.display = *r.spline;
  }
  return f;
}

bool ZR_Flow_builder::EmitCopy(ZR_Spline& r, Finished& f, BezierShape& output, BezierShape& keyCopies,
                               BezierShape& selectedCopies) {
  // Non-finite parameters or geometry (NaN, overflow) make copies without a place in
  // space. They are dropped here, table and all, so the output only ever holds finite
  // points and spline i of the output stays copy i.
  if (!f.finite) {
    if (r.owned) delete r.spline;
    r.spline = nullptr;
    r.owned = 0;
    return false;
  }
  if (f.display != nullptr) (r.shapeIndex == snapshot->current.selectedNode ? selectedCopies : keyCopies).AddSpline(f.display.release());
  // The output takes the copy's spline over; the record keeps pointing at it.
  if (r.owned) {
    output.AddSpline(r.spline);
    r.owned = 0;
  } else {
    output.AddSpline(new Spline3D(*r.spline));
  }
  return true;
}

void ZR_Flow_builder::Destroy() {
  for (ZR_Spline& r : copies)
    if (r.owned) delete r.spline;
  for (ZR_Flow_section& s : sections) {
    for (ZR_Shape_for_flow* end : {s.start, s.end}) {
      if (end == nullptr) continue;
      if (end->owned) delete end->shape;
      delete end;
    }
  }
  for (ZR_Shape_for_flow& s : shapes)
    if (s.owned) delete s.shape;
  if (ownsPath) delete flowPath;
  flowPath = nullptr;
  ownsPath = false;
  locators_.clear();
  pending_.clear();
  morphPairs_.clear();
  ownHeadings_.clear();
  sections.ZeroCount();
  shapes.ZeroCount();
  copies.ZeroCount();
}
