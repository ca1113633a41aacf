/*
 * Filters the messages of one watched node, so that the block's dependents are told to rebuild
 * only when something they were built from differs. WatchNode stores a baseline of pivot offset
 * and shape, and NotifyRefChanged later measures the node against it. The cheap offset test comes
 * first, and the shape is evaluated again only when the offset is unchanged. A new shape capture
 * replaces the old one together with its time, while a failed one leaves the old one standing.
 */
#include "params/notify_mgr.h"

#include <memory>
#include <utility>

#include "host/interface/core_interface.h"
#include "host/paramblock/param_block.h"
#include "host/scene/evaluation_error.h"
#include "host/scene/node.h"
#include "host/scene/object.h"
#include "params/param_ids.h"
#include "params/spline_copy.h"

namespace {

constexpr float kOffsetTolerance = 1e-6f;

// Cheap counts are compared before any vertex. The segment count matters beside the vertex count,
// since closing a spline can add a segment without adding a vertex.
bool SameShape(const SplineShape& a, TimeValue ta, const SplineShape& b, TimeValue tb) {
  if (a.NumberOfCurves(ta) != b.NumberOfCurves(tb)) return false;
  const BezierShape &x = a.shape, &y = b.shape;
  if (x.SplineCount() != y.SplineCount()) return false;
  for (int i = 0; i < x.SplineCount(); ++i) {
    const Spline3D &p = *x.GetSpline(i), &q = *y.GetSpline(i);
    if (p.Verts() != q.Verts() || p.Segments() != q.Segments()) return false;
    for (int v = 0; v < p.Verts(); ++v)
      if (!p.GetVert(v).Equals(q.GetVert(v), 1e-6f)) return false;
  }
  return true;
}

}  // namespace

ZR_NotifyMgr::~ZR_NotifyMgr() {
  // The reference is dropped while node still names its target, because GetReference answers from
  // that field.
  DeleteAllRefsFromMe();
  node = nullptr;
  pblock = nullptr;
  DiscardCapture();
}

ReferenceTarget* ZR_NotifyMgr::GetReference(int i) { return i == 0 ? node : nullptr; }

void ZR_NotifyMgr::SetReference(int i, ReferenceTarget* target) {
  // The cast is unchecked, so whatever is set as reference 0 must be an INode.
  if (i == 0) node = static_cast<INode*>(target);
}

void ZR_NotifyMgr::WatchNode(INode* n) {
  if (n == node) return;
  // This also clears pblock, so the owner has to set the block after watching a new node, not
  // before.
  ReleaseWatch();
  if (n == nullptr) return;
  offsetCached = n->GetObjOffsetPos();
  ReplaceReference(0, n);
  captureTime = GetCOREInterface()->GetTime();
  Capture(captureTime);
}

void ZR_NotifyMgr::ReleaseWatch() {
  DiscardCapture();
  if (node != nullptr) {
    ReplaceReference(0, nullptr);  // dropping a reference does not fail in this host
    node = nullptr;
  }
  pblock = nullptr;
}

void ZR_NotifyMgr::DiscardCapture() { captured.reset(); }

std::unique_ptr<SplineShape> ZR_NotifyMgr::Acquire(TimeValue t) const {
  if (node == nullptr) return nullptr;
  try {
    const ZR_node_evaluation evaluation = EvaluateNodeObject(*node, t);
    if (evaluation.result == nullptr) return nullptr;
    // A shape without curves is captured empty: losing or gaining every curve is a change.
    ZR_spline_rules rules;
    rules.keepWithoutCurves = true;
    rules.keepWithoutSplines = true;
    return SplineShapeOf(*evaluation.result, t, rules).owned;
  } catch (const EvaluationError&) {
    return nullptr;  // a node that cannot be evaluated gives no capture
  }
}

int ZR_NotifyMgr::Capture(TimeValue t) {
  std::unique_ptr<SplineShape> c = Acquire(t);
  // A failed attempt keeps the earlier capture; a caller that must not keep it discards it first,
  // as the start of an edit does.
  if (c == nullptr) return 0;
  captured = std::move(c);
  return 1;
}

void ZR_NotifyMgr::NotifyBlock() {
  if (pblock != nullptr) pblock->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE, true);
}

bool ZR_NotifyMgr::PlacementMatters() const {
  return followsPlacement && pblock != nullptr && pblock->GetINode(pb_path) == nullptr;
}

void ZR_NotifyMgr::CheckShapeChange() {
  const TimeValue t = GetCOREInterface()->GetTime();
  if (captured == nullptr) return;
  std::unique_ptr<SplineShape> fresh = Acquire(t);
  if (fresh == nullptr) return;  // a failed capture changes nothing
  changed = !SameShape(*captured, captureTime, *fresh, t);
  captured = std::move(fresh);
  // The time moves with the capture because SameShape asks each shape for its curve count at that
  // shape's own time.
  captureTime = t;
  if (changed) NotifyBlock();
}

RefResult ZR_NotifyMgr::NotifyRefChanged(const Interval&, ReferenceTarget* target, PartID& part, RefMessage message,
                                         bool) {
  if (target == nullptr || target != node) return REF_SUCCEED;
  if (message == REFMSG_CHANGE) {
    // A move is settled here without comparing shapes. When placement does not matter, a message
    // carrying PART_TM alone ends at the next test and has no effect.
    if ((part & PART_TM) != 0 && PlacementMatters()) {
      changed = true;
      NotifyBlock();
      return REF_SUCCEED;
    }
    if ((part & (PART_TOPO | PART_GEOM)) == 0) return REF_SUCCEED;
    changed = false;
    // The equality is exact: a change that also carries PART_TOPO is compared at once. After
    // REFMSG_BEGIN_EDIT, the first pure PART_GEOM message sets the flag without notifying, and the
    // second is compared with the capture made when the edit began.
    if (part == PART_GEOM && cycleActive) {
      // The first geometry change of an interactive edit only marks the node as changed.
      changed = true;
      cycleActive = false;
      return REF_SUCCEED;
    }
    offsetNow = node->GetObjOffsetPos();
    if (!offsetNow.Equals(offsetCached, kOffsetTolerance)) {
      offsetCached = offsetNow;
      changed = true;
      NotifyBlock();
    } else {
      CheckShapeChange();
    }
  } else if (message == REFMSG_BEGIN_EDIT) {
    changed = false;
    cycleActive = true;
    captureTime = GetCOREInterface()->GetTime();
    DiscardCapture();
    Capture(captureTime);
  } else if (message == REFMSG_END_EDIT) {
    cycleActive = false;
    DiscardCapture();
  } else if (message == REFMSG_TARGET_DELETED) {
    // The watched node goes: what was built from it is out of date.
    changed = true;
  }
  return REF_SUCCEED;
}
