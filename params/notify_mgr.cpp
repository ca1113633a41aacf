#include "params/notify_mgr.h"

#include <memory>

#include "host/interface/core_interface.h"
#include "host/paramblock/param_block.h"
#include "host/scene/evaluation_error.h"
#include "host/scene/node.h"
#include "host/scene/object.h"

namespace {

constexpr float kOffsetTolerance = 1e-6f;

bool SameShape(const Object& a, TimeValue ta, const Object& b, TimeValue tb) {
  auto* sa = dynamic_cast<const SplineShape*>(&a);
  auto* sb = dynamic_cast<const SplineShape*>(&b);
  if (sa == nullptr || sb == nullptr) return sa == sb;
  if (sa->NumberOfCurves(ta) != sb->NumberOfCurves(tb)) return false;
  const BezierShape &x = sa->shape, &y = sb->shape;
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
  DeleteAllRefsFromMe();
  node = nullptr;
  pblock = nullptr;
  DiscardCapture();
}

ReferenceTarget* ZR_NotifyMgr::GetReference(int i) { return i == 0 ? node : nullptr; }

void ZR_NotifyMgr::SetReference(int i, ReferenceTarget* target) {
  if (i == 0) node = static_cast<INode*>(target);
}

void ZR_NotifyMgr::WatchNode(INode* n) {
  if (n == node) return;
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

void ZR_NotifyMgr::DiscardCapture() {
  if (ownsCaptured && captured != nullptr) delete captured;
  captured = nullptr;
  ownsCaptured = 0;
}

Object* ZR_NotifyMgr::Acquire(TimeValue t) const {
  if (node == nullptr) return nullptr;
  try {
    Object* obj = node->GetObjectRef();
    if (obj == nullptr) return nullptr;
    std::unique_ptr<ReferenceTarget> lockedClone;
    if (obj->TestAFlag(A_OBJECT_LOCKED)) {
      lockedClone.reset(CloneRefHierarchy(obj));
      if (auto* clone = dynamic_cast<Object*>(lockedClone.get())) obj = clone;
    }
    ObjectState os = obj->Eval(t);
    if (os.obj == nullptr) return nullptr;
    auto copy = std::make_unique<SplineShape>();
    if (auto* s = dynamic_cast<SplineShape*>(os.obj)) {
      copy->shape = s->shape;
      copy->CopyBaseData(*s);
    } else if (auto* shape = dynamic_cast<ShapeObject*>(os.obj)) {
      copy->CopyBaseData(*shape);
      // A shape without curves is captured empty: losing or gaining every curve is a change.
      if (shape->NumberOfCurves(t) == 0) {
        copy->shape.NewShape();
      } else if (shape->CanMakeBezier()) {
        shape->MakeBezier(t, copy->shape);
      } else {
        PolyShape p;
        shape->MakePolyShape(t, p, -2, false);
        copy->shape = p;
      }
    } else if (os.obj->CanConvertToType(SPLINESHAPE_CLASS_ID)) {
      Object* converted = os.obj->ConvertToType(t, SPLINESHAPE_CLASS_ID);
      std::unique_ptr<Object> owned(converted != os.obj ? converted : nullptr);
      auto* s = dynamic_cast<SplineShape*>(converted);
      if (s == nullptr) return nullptr;
      copy->shape = s->shape;
    } else {
      return nullptr;
    }
    return copy.release();
  } catch (const EvaluationError&) {
    return nullptr;  // a node that cannot be evaluated gives no capture
  }
}

int ZR_NotifyMgr::Capture(TimeValue t) {
  Object* c = Acquire(t);
  if (c == nullptr) return 0;
  DiscardCapture();
  captured = c;
  ownsCaptured = 1;
  return 1;
}

void ZR_NotifyMgr::NotifyBlock() {
  if (pblock != nullptr) pblock->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE, true);
}

void ZR_NotifyMgr::CheckShapeChange() {
  const TimeValue t = GetCOREInterface()->GetTime();
  if (captured == nullptr) return;
  Object* fresh = Acquire(t);
  if (fresh == nullptr) return;  // a failed capture changes nothing
  changed = !SameShape(*captured, captureTime, *fresh, t);
  DiscardCapture();
  captured = fresh;
  ownsCaptured = 1;
  captureTime = t;
  if (changed) NotifyBlock();
}

RefResult ZR_NotifyMgr::NotifyRefChanged(const Interval&, ReferenceTarget* target, PartID& part, RefMessage message,
                                         bool) {
  if (target == nullptr || target != node) return REF_SUCCEED;
  if (message == REFMSG_CHANGE) {
    if ((part & (PART_TOPO | PART_GEOM)) == 0) return REF_SUCCEED;
    changed = false;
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
