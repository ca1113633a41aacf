// Shape building as its steps: whether a rebuild is needed, the watchers, the memory budget,
// the snapshot, the flow build, the sorted copy table, the generated path, the bounds shape,
// and the alignment of the node to its path.

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <memory>
#include <numbers>
#include <tuple>
#include <utility>
#include <vector>

#include "flow/flow_builder.h"
#include "host/core/hold.h"
#include "host/interface/core_interface.h"
#include "host/scene/node.h"
#include "params/notify_mgr.h"
#include "params/param_ids.h"
#include "plugin/strings.h"
#include "plugin/tressor.h"

namespace {

constexpr float kQuarterTurn = 1.5707964f;

}  // namespace

Interval Tressor::ObjectValidity(TimeValue) const { return evalInstant; }

bool Tressor::ValidForDisplay(TimeValue) const {
  return readyForDisplay && pblock2 != nullptr && pblock2->Count(pb_NodeList) > 0;
}

void Tressor::ReadInterpolation(TimeValue t, BezierShape& out) {
  const InterpSettings s = ReadInterpSettings(t, ivalid);
  for (BezierShape* b : {&out, &keyCopies, &selectedCopies}) {
    b->interp.steps = s.adaptive ? -1 : s.steps;
    b->interp.optimize = s.optimize;
    b->interp.adaptive = s.adaptive;
  }
}

// The steps of a build. The conventions: `evaluating` stays set from the evaluation of the
// sources to the end of a complete build; every build that gets past the skip check ends
// with AlignToPath (which closes the object's pending undo step) and a geometry change.
void Tressor::BuildShape(TimeValue t, BezierShape& out) {
  // Nothing while the host plays back recorded changes (an undo, a redo or a cancel).
  if (theHold.Replaying()) return;
  evalInstant = Interval(t, t);
  if (reader == nullptr) return;
  if (!RebuildRequested()) return;  // the previous output stands
  RestartWatchers();
  if (RefusedByBudget(t, out)) return;
  reader->evaluating = true;
  // The refreshes below evaluate each node once; the pass ends with this build.
  struct PassGuard {
    TR_ParamReader& r;
    ~PassGuard() { r.EndEvaluationPass(); }
  } pass{*reader};
  reader->BeginEvaluationPass();
  RefreshSnapshot(t);
  ZR_Flow_builder builder;
  EmptyOutputs(out, builder);
  // A new object without sources stays empty (and `evaluating` stays set until the next
  // complete build, so that sources added meanwhile are evaluated then).
  if (reader->nodes.Count() == 0) return;
  ReadInterpolation(t, out);
  reader->Refresh(t);
  RunFlow(t, out, builder);
  KeepGeneratedPath(builder);
  FillCopyTableAndSelections(out, builder);
  KeepPathBounds(out, builder);
  FinishBuild(t);
}

bool Tressor::RebuildRequested() {
  const ZR_NotifyMgr* pathWatcher = reader->current.path.watcher;
  return rebuildPending || (pathWatcher != nullptr && pathWatcher->changed) || WatchersReportChange();
}

void Tressor::RestartWatchers() {
  // Every watcher starts afresh with the evaluation of the build, and the request is taken.
  ZR_NotifyMgr* pathWatcher = reader->current.path.watcher;
  if (pathWatcher != nullptr) pathWatcher->ReleaseWatch();
  for (int i = 0; i < reader->nodes.Count(); ++i)
    if (ZR_NotifyMgr* w = reader->nodes[i].source.watcher) w->ReleaseWatch();
  rebuildPending = false;
  if (pathWatcher != nullptr) pathWatcher->changed = false;
}

bool Tressor::RefusedByBudget(TimeValue t, BezierShape& out) {
  // A path or sources too large to evaluate within the memory budget: nothing is made. No
  // watcher follows the nodes then, so the next evaluation asks again.
  outputReservation.Release();
  inputsReservation.Release();
  buildRefusal = ReserveInputs(t);
  if (!buildRefusal) return false;
  rebuildPending = true;
  shapeOrders.ZeroCount();
  for (BezierShape* b : {&out, &keyCopies, &selectedCopies, &pathBounds}) b->NewShape();
  ivalid = NEVER;
  AlignToPath(t);  // also closes the object's pending undo step, as every build does
  NotifyDependents(FOREVER, PART_GEOM, REFMSG_CHANGE);
  return true;
}

void Tressor::RefreshSnapshot(TimeValue t) {
  reader->SetParamBlock(pblock2);
  reader->Refresh(t);
  reader->SyncNodes(t);
}

void Tressor::EmptyOutputs(BezierShape& out, ZR_Flow_builder& builder) {
  shapeOrders.ZeroCount();
  // The new copies are made in the storage of the last ones.
  builder.spares = out.TakeSplines();
  for (BezierShape* display : {&keyCopies, &selectedCopies})
    for (std::unique_ptr<Spline3D>& s : display->TakeSplines()) builder.displaySpares.push_back(std::move(s));
  pathBounds.NewShape();
  keyCopies.CopyShapeDataFrom(out);
  keyCopies.NewShape();
  selectedCopies.CopyShapeDataFrom(out);
  selectedCopies.NewShape();
}

void Tressor::RunFlow(TimeValue t, BezierShape& out, ZR_Flow_builder& builder) {
  if (reader->current.flowOff)
    builder.BuildPathOnly(t, out, reader.get(), keyCopies, selectedCopies);
  else
    builder.Build(t, out, reader.get(), keyCopies, selectedCopies);
  buildRefusal = builder.refusal;
  outputReservation = std::move(builder.reservation);
}

void Tressor::FillCopyTable(const ZR_Flow_builder& builder) {
  // One entry per copy, sorted by section, order, shape and spline; copies that tie keep
  // their table order. The keys are sorted, not the entries, which are large.
  struct Key {
    int section, order, shape, spline, copy;
  };
  const int n = builder.copies.Count();
  std::vector<Key> keys;
  keys.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const ZR_Spline& r = builder.copies[i];
    keys.push_back(Key{r.sectionIndex, r.order, r.shapeIndex, r.splineIndex, i});
  }
  const auto less = [](const Key& a, const Key& b) {
    return std::tie(a.section, a.order, a.shape, a.spline, a.copy) <
           std::tie(b.section, b.order, b.shape, b.spline, b.copy);
  };
  // The table is sorted in runs already (a section's morphs, then its end keys, which sort
  // first in the next run's section): the runs are merged, pairwise, until one is left.
  std::vector<size_t> runs{0};
  for (size_t i = 1; i < keys.size(); ++i)
    if (less(keys[i], keys[i - 1])) runs.push_back(i);
  runs.push_back(keys.size());
  while (runs.size() > 2) {
    std::vector<size_t> merged{0};
    for (size_t r = 0; r + 2 < runs.size(); r += 2) {
      std::inplace_merge(keys.begin() + static_cast<std::ptrdiff_t>(runs[r]),
                         keys.begin() + static_cast<std::ptrdiff_t>(runs[r + 1]),
                         keys.begin() + static_cast<std::ptrdiff_t>(runs[r + 2]), less);
      merged.push_back(runs[r + 2]);
    }
    if (merged.back() != keys.size()) merged.push_back(keys.size());
    runs = std::move(merged);
  }
  assert(std::is_sorted(keys.begin(), keys.end(), less));
  Matrix3 turn;
  turn.RotateY(kQuarterTurn);
  shapeOrders.Resize(n);
  for (const Key& k : keys) {
    ZR_Shape_Orders e;
    e.placement = builder.copies[k.copy].placement;
    e.axisTurn = turn;
    e.order = k.order;
    e.shapeIndex = k.shape;
    e.sectionIndex = k.section;
    e.splineIndex = k.spline;
    e.copyIndex = k.copy;
    shapeOrders.Append(e);
  }
}

void Tressor::KeepGeneratedPath(const ZR_Flow_builder& builder) {
  // The generated path is kept for display while no path node is in use.
  if (reader->current.path.valid) return;
  if (pathShape == nullptr) pathShape = std::make_unique<SplineShape>();
  if (pathShape->shape.SplineCount() > 0) pathShape->shape.DeleteSpline(0);
  if (builder.flowPath != nullptr && builder.flowPath->SplineCount() > 0)
    pathShape->shape.AddSpline(new Spline3D(*builder.flowPath->GetSpline(0)));
}

void Tressor::FillCopyTableAndSelections(BezierShape& out, const ZR_Flow_builder& builder) {
  // The output's selection sets are made with the display shapes' in one job, and the copy
  // table is filled on this thread meanwhile: neither touches what the other does.
  BezierShape::UpdateSels({&out, &keyCopies, &selectedCopies}, [&] { FillCopyTable(builder); });
}

void Tressor::KeepPathBounds(BezierShape& out, const ZR_Flow_builder& builder) {
  // The object's bounds are the box of the output and the path's splines; the output is not
  // copied for it, only the path.
  out.InvalidateGeomCache();
  pathBounds.NewShape();
  pathBounds.interp = out.interp;
  if (builder.flowPath != nullptr)
    for (int i = 0; i < builder.flowPath->SplineCount(); ++i)
      pathBounds.AddSpline(new Spline3D(*builder.flowPath->GetSpline(i)));
  pathBounds.UpdateSels();
  pathBounds.InvalidateGeomCache();
}

void Tressor::FinishBuild(TimeValue t) {
  reader->evaluating = false;
  outputBuilt = true;
  for (BezierShape* b : {&keyCopies, &selectedCopies}) b->InvalidateGeomCache();  // sets made with the output's
  ivalid = NEVER;
  InvalidateGeomCache();
  InvalidateUI();
  AlignToPath(t);
  NotifyDependents(FOREVER, PART_GEOM, REFMSG_CHANGE);
}

std::optional<ZR_Build_refusal> Tressor::ReserveInputs(TimeValue t) {
  if (pblock2 == nullptr) return std::nullopt;
  Tab<const BezierShape*> inputs;
  // Spline shapes and procedural splines (another Tressor among them) hold their shape.
  auto add = [&](INode* node) {
    Object* obj = node != nullptr ? node->GetObjectRef() : nullptr;
    if (auto* s = dynamic_cast<SplineShape*>(obj)) inputs.Append(&s->shape);
    else if (auto* p = dynamic_cast<SimpleSpline*>(obj)) inputs.Append(&p->shape);
  };
  add(pblock2->GetINode(pb_path, t));
  for (int k = 0; k < pblock2->Count(pb_NodeList); ++k) add(pblock2->GetINode(pb_NodeList, t, k));
  const ZR_Output_estimate e = EstimateEvaluation(inputs);
  MemoryBudget& budget = TheMemoryBudget();
  if (budget.Reserve(e.Bytes(), inputsReservation)) return std::nullopt;
  return ZR_Build_refusal{ZR_Build_refusal::Inputs, e, budget.Available()};
}

void Tressor::AlignToPath(TimeValue t) {
  if (reader == nullptr || !reader->current.linkToSpline) return;
  INode* path = reader->current.path.node;
  INode* own = OwnNode();
  if (path != nullptr && own != nullptr && pblock2 != nullptr && pblock2->GetINode(pb_path) == path) {
    const Matrix3 pathTM = path->GetNodeTM(t), ownTM = own->GetNodeTM(t);
    // The world offsets of the two pivots: object-offset positions turned by the rotations.
    Matrix3 pathRot = pathTM, ownRot = ownTM;
    pathRot.NoTrans();
    ownRot.NoTrans();
    const Point3 pathPivot = pathRot.VectorTransform(path->GetObjOffsetPos());
    const Point3 ownPivot = ownRot.VectorTransform(own->GetObjOffsetPos());
    Matrix3 tm = pathTM;
    tm.PreTranslate(reader->pathCentre - ownPivot + pathPivot);
    Quat quarter;
    const int axis = reader->current.pathAxis;
    if (axis == 0) quarter = QFromAngAxis(-std::numbers::pi_v<float> / 2, Point3(0, 1, 0));
    else if (axis == 1) quarter = QFromAngAxis(-std::numbers::pi_v<float> / 2, Point3(1, 0, 0));
    else quarter = QFromAngAxis(0.0f, Point3(0, 0, 1));
    PreRotateMatrix(tm, own->GetObjOffsetRot().Conjugate() * quarter * path->GetObjOffsetRot());
    if (!tm.Equals(ownTM, 1e-6f)) own->SetNodeTM(t, tm);
  }
  // A pending undo step of the object's closes with the edit name.
  if (undo.bracketOpen && theHold.Holding()) {
    theHold.Accept(WStr(GetWString(1163)));
    undo.bracketOpen = false;
  }
}
