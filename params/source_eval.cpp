// Source shape acquisition: a scene node evaluated into a Bezier copy that its record owns,
// brought into the frame the flow expects.

#include <algorithm>
#include <cassert>
#include <cmath>
#include <memory>
#include <numbers>
#include <utility>

#include "host/interface/core_interface.h"
#include "host/paramblock/param_block.h"
#include "host/scene/evaluation_error.h"
#include "host/scene/node.h"
#include "host/scene/object.h"
#include "params/notify_mgr.h"
#include "params/param_reader.h"
#include "params/spline_copy.h"

namespace {

constexpr float kHandlePerSize = 0.05f;    // handle length per unit of shape size
constexpr float kOffCentre = 1e-6f;        // the smallest centre distance that counts
constexpr float kQuarter = static_cast<float>(std::numbers::pi / 2.0);

// Releases what the record owns and empties its shape fields; the node and watcher stay.
void DropShape(ZR_node_shape& r) {
  if (r.owned && r.shape != nullptr) delete r.shape;
  r.shape = nullptr;
  r.owned = 0;
  r.valid = 0;
  r.nodeTM.IdentityMatrix();
}

// The shape the record owns, taken out of it; null when it owns none.
std::unique_ptr<Object> TakeOwnedShape(ZR_node_shape& r) {
  std::unique_ptr<Object> taken;
  if (r.owned && r.shape != nullptr) taken.reset(r.shape);
  r.shape = nullptr;
  r.owned = 0;
  return taken;
}

int TotalKnots(const BezierShape& b) {
  int n = 0;
  for (int i = 0; i < b.SplineCount(); ++i) n += b.GetSpline(i)->KnotCount();
  return n;
}

int TotalSegments(const BezierShape& b) {
  int n = 0;
  for (int i = 0; i < b.SplineCount(); ++i) n += b.GetSpline(i)->Segments();
  return n;
}

void CountKnotsAndSegments(ZR_node_shape& record, const BezierShape& b) {
  record.vertexCount = TotalKnots(b);
  record.segmentCount = TotalSegments(b);
}

}  // namespace

void TR_ParamReader::EvaluateNodeShape(ZR_node_shape& record, INode* node, int k, std::unique_ptr<Object>* earlierOut) {
  if (!evaluating) return;
  // Outside shape building the record's node follows the block, so the node evaluated last
  // is the one its watcher still watches (a watcher released for this build watches none,
  // and is kept with its flags).
  const bool watchesOther = record.watcher != nullptr && record.watcher->node != nullptr && record.watcher->node != node;
  const bool sameNode = record.node == node;
  // The earlier shape lives until its successor is made, to hand on what was measured on it.
  std::unique_ptr<Object> earlier = TakeOwnedShape(record);
  if (!sameNode || watchesOther) {
    DropShape(record);
    delete record.watcher;
    record.watcher = nullptr;
    record.node = node;
  } else {
    DropShape(record);  // an unchanged node keeps its watcher
  }
  record.relativePosition = Point3();
  record.vertexCount = 0;
  record.segmentCount = 0;
  // Sources are evaluated at the scene's time, not at the refresh time.
  const TimeValue now = GetCOREInterface()->GetTime();
  const int r = EvaluateSource(record, now, k);
  assert(r == 0 || record.shape != nullptr);  // an evaluation that succeeded left a shape
  if (r != 0 && sameNode) {
    if (earlierOut != nullptr) *earlierOut = std::move(earlier);
    else KeepMeasuredLengths(record.shape, earlier.get());
  }
  if (r == 0 || !record.shape->IsShapeObject()) return;
  auto* spline = dynamic_cast<SplineShape*>(record.shape);
  if (spline != nullptr && spline->shape.SplineCount() > 0) record.valid = r;
}

// The steps of one evaluation: the node's object at t, the watcher on the node, the spline
// shape of what the object gives, and for shape objects the copy's counts and its frame.
int TR_ParamReader::EvaluateSource(ZR_node_shape& record, TimeValue t, int k) {
  if (record.node == nullptr) return 0;
  // The record was emptied for this evaluation: nothing it held can leak or dangle.
  assert(record.shape == nullptr && record.owned == 0);
  try {
    const ZR_node_evaluation evaluation = EvaluateNodeObject(*record.node, t);
    if (evaluation.result == nullptr) return 0;
    WatchSourceNode(record);
    record.watcher->followsPlacement = k >= 0;
    Object& result = *evaluation.result;
    if (!result.IsShapeObject()) return TakeNonShapeObject(record, result, t, evaluation.Locked());
    std::unique_ptr<SplineShape> copy = SplineShapeOf(result, t, ZR_spline_rules{}).owned;
    if (copy == nullptr) return 0;
    BezierShape& b = copy->shape;
    CountKnotsAndSegments(record, b);
    const Point3 centre = MoveToPivot(b, *record.node, k);
    if (k < 0) {
      pathCentre = centre;
      TurnPath(b);
    } else {
      FrameSource(record, b, t, k);
    }
    b.UpdateSels(0);
    b.InvalidateGeomCache();
    record.shape = copy.release();
    record.owned = 1;
    return 1;
  } catch (const EvaluationError&) {
    // A node that cannot be evaluated leaves a record without a shape. Any other exception
    // is a fault and passes.
    return 0;
  }
}

void TR_ParamReader::WatchSourceNode(ZR_node_shape& record) {
  if (record.watcher == nullptr) record.watcher = new ZR_NotifyMgr();
  record.watcher->WatchNode(record.node);
  record.watcher->pblock = pblock;
}

int TR_ParamReader::TakeNonShapeObject(ZR_node_shape& record, Object& result, TimeValue t, bool locked) {
  // Used in place when it already is a spline shape, converted otherwise; nothing is copied,
  // centred or counted on this way. What lives inside the clone of a locked object goes with
  // the clone, so a copy is kept instead.
  ZR_spline_rules rules;
  rules.useInPlace = !locked;
  ZR_spline_of_object spline = SplineShapeOf(result, t, rules);
  if (spline.shape == nullptr) return 0;
  record.owned = spline.owned != nullptr ? 1 : 0;
  record.shape = spline.owned != nullptr ? spline.owned.release() : spline.shape;
  return 1;
}

Point3 TR_ParamReader::MoveToPivot(BezierShape& b, INode& node, int k) {
  // A source with its node's pivot keeps the pivot's place; every other shape is centred.
  const bool pivotFromNode = k >= 0 && nodes[k].pivotType == 1;
  if (pivotFromNode) b.Transform(TransMatrix(node.GetObjOffsetPos()));
  Box3 box;
  b.GetBoundingBox(box);
  const Point3 c = box.IsEmpty() ? Point3() : box.Center();
  if (!pivotFromNode) b.Transform(TransMatrix(-c));
  return c;
}

void TR_ParamReader::FrameSource(ZR_node_shape& record, BezierShape& b, TimeValue t, int k) {
  const ZR_param_values_tab& e = nodes[k];
  if (e.reverse)
    for (int i = 0; i < b.SplineCount(); ++i) b.Reverse(i, true);
  SetAxisRotation(k);
  ScaleAndTurn(b, k);
  if (e.pivotType == 2) ApplyPivotVertex(b, e.pivotVertex);
  if (!current.path.valid) PlaceAlongNodes(record, b, t, k);
}

void TR_ParamReader::PlaceAlongNodes(ZR_node_shape& record, BezierShape& b, TimeValue t, int k) {
  // Without a usable path the flow draws one through the nodes: each source gets its
  // position relative to the first and a tangent along its own X axis.
  const ZR_param_values_tab& e = nodes[k];
  record.nodeTM = record.node->GetObjectTM(t);
  Box3 bb;
  b.GetBoundingBox(bb);
  const Point3 d = bb.IsEmpty() ? Point3() : bb.Width();
  if (k == 0) {
    record.relativePosition = Point3();
    record.handle = Point3(kHandlePerSize * d.Length(), 0.0f, 0.0f);
    return;
  }
  const Matrix3& first = nodes[0].source.nodeTM;
  const Point3 delta = record.nodeTM.GetTrans() - first.GetTrans();
  Matrix3 r0 = first, rk = record.nodeTM;
  r0.NoTrans();
  r0.NoScale();
  rk.NoTrans();
  rk.NoScale();
  r0.Invert();
  // Node k's axes seen from the first node: its own rotation, then the first's undone.
  const Matrix3 m = rk * r0;
  const Point3 dd = r0.VectorTransform(delta);
  const Point3 a = m.VectorTransform(Point3::XAxis);
  record.relativePosition = Point3(dd[e.axisOrder[0]], dd[e.axisOrder[1]], dd[e.axisOrder[2]]);
  record.handle = a * d.Length() * kHandlePerSize;
  b.Transform(m);
}

void TR_ParamReader::ApplyPivotVertex(BezierShape& b, float vertex) {
  // Vertex numbers far beyond any shape only wrap; they are bounded before they become ints.
  const double whole = std::isfinite(vertex) ? std::clamp(std::trunc(static_cast<double>(vertex)), -1e9, 1e9) : 1.0;
  int seg = static_cast<int>(whole) - 1;
  float f = vertex - static_cast<float>(seg) - 1.0f;
  if (f < 0.001f && seg != 0) {  // an integral vertex names the end of the previous segment
    f = 1.0f - f;
    seg -= 1;
  }
  const int total = TotalSegments(b);
  if (total > 0) {
    seg %= total;  // wraps around the total segment count, like repeated subtraction
    if (seg < 0) seg += total;
  }
  // A shape without segments leaves a vertex below 1 naming no segment: no point is found
  // and the shape stays where it is.
  Point3 p;
  for (int i = 0; i < b.SplineCount() && seg >= 0; ++i) {
    const Spline3D& s = *b.GetSpline(i);
    if (seg < s.Segments()) {
      p = s.InterpBezier3D(seg, f, interpType);
      break;
    }
    seg -= s.Segments();
  }
  b.Transform(TransMatrix(-p));
}

void TR_ParamReader::ScaleAndTurn(BezierShape& b, int k) {
  const ZR_param_values_tab& e = nodes[k];
  Point3 s;
  for (int i = 0; i < 3; ++i) s[e.axisOrder[i]] = e.size[i] / 100.0f;
  Box3 box;
  b.GetBoundingBox(box);
  const Point3 c = box.IsEmpty() ? Point3() : (box.pmin + box.pmax) / 2.0f;
  if (c.Length() > kOffCentre) {
    b.Transform(TransMatrix(-c) * ScaleMatrix(s));
    b.Transform(TransMatrix(c));
  } else {
    b.Transform(ScaleMatrix(s));
  }
  if (e.shapeAxis == 1) b.Transform(RotateZMatrix(-kQuarter));
  if (e.shapeAxis == 2) b.Transform(RotateYMatrix(-kQuarter));
}

void TR_ParamReader::TurnPath(BezierShape& b) {
  if (current.pathAxis == 0) b.Transform(RotateYMatrix(kQuarter));
  if (current.pathAxis == 1) b.Transform(RotateXMatrix(kQuarter));
}
