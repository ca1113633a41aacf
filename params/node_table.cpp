// The per-node settings table: the block's per-node tables kept as long as NodeList, the
// list order, and one snapshot element per node in list order.

#include <algorithm>
#include <cassert>
#include <memory>
#include <numbers>
#include <vector>

#include "host/core/hold_guard.h"
#include "host/interface/core_interface.h"
#include "host/paramblock/param_block.h"
#include "host/scene/object.h"
#include "params/param_ids.h"
#include "params/param_reader.h"
#include "params/spline_copy.h"

namespace {

constexpr int kPerNodeTables[] = {113, 114, 115, 116, 117, 118, 119, 120, 121, 122,
                                  124, 125, 126, 127, 128, 129, 130, 131, 132};

float Radians(float degrees) { return static_cast<float>(static_cast<double>(degrees) * std::numbers::pi / 180.0); }

// The Euler order that goes with a shape axis; -1 for an axis outside 0..2.
int EulerOrderForAxis(int shapeAxis) {
  switch (shapeAxis) {
    case 0: return EULER_YZX;
    case 1: return EULER_ZYX;
    case 2: return EULER_XYZ;
    default: return -1;
  }
}

}  // namespace

void TR_ParamReader::SyncNodeTables() {
  keptPositions_ = 0;
  if (pblock == nullptr || theHold.Replaying()) {
    numberedInBatch_ = -1;  // nothing was numbered: the next synchronisation orders afresh
    return;
  }
  const int n = pblock->Count(pb_NodeList);
  bool resized = false;
  for (int id : kPerNodeTables) {
    if (pblock->Count(id) != n) {
      pblock->SetCount(id, n);
      resized = true;
    }
  }
  if (resized) {
    // A node appended at the end takes the first node's shared settings.
    if (current.sameShapeAxis) CopyFirstSettingToLast(pb_shape_axis);
    if (current.samePivot) {
      CopyFirstSettingToLast(pb_PivotType);
      CopyFirstSettingToLast(pb_PivotPosition);
      CopyFirstSettingToLast(pb_PivotVertex);
    }
  }
  // Renumbering the positions is bookkeeping, never an undo step of its own.
  HoldSuspension bookkeeping;
  if (appendBatch_ > 0 && ExtendOrders()) {
    keptPositions_ = numberedInBatch_;
  } else {
    RebuildOrders();
  }
  for (int k = keptPositions_; k < orders.Count(); ++k) {
    if (orders[k].position != k) {
      orders[k].position = k;
      pblock->SetValue(pb_NodeOrder, 0, k, orders[k].tabIndex);
    }
  }
  numberedInBatch_ = appendBatch_ > 0 ? orders.Count() : -1;
}

bool TR_ParamReader::ExtendOrders() {
  const int m = orders.Count();
  const int n = pblock->Count(pb_NodeOrder);
  if (numberedInBatch_ != m || n < m) return false;
  // The entries numbered last hold the positions 0 .. m-1 in the table; a new entry with a
  // position among theirs would go between them, which only a full rebuild orders.
  std::vector<ZR_orders> added;
  added.reserve(static_cast<size_t>(n - m));
  for (int i = m; i < n; ++i) {
    int p = pblock->GetInt(pb_NodeOrder, 0, i);
    if (p < 0) {  // a new entry takes its own index as position, as RebuildOrders gives it
      p = i;
      pblock->SetValue(pb_NodeOrder, 0, i, i);
    }
    if (p < m) return false;
    added.push_back(ZR_orders{i, p});
  }
  std::stable_sort(added.begin(), added.end(), [](const ZR_orders& a, const ZR_orders& b) { return a.position < b.position; });
  for (const ZR_orders& o : added) orders.Append(o);
  return true;
}

void TR_ParamReader::RebuildOrders() {
  const int n = pblock->Count(pb_NodeOrder);
  orders.SetCount(n);
  if (n == 0) return;
  for (int i = 0; i < n; ++i) {
    orders[i].tabIndex = i;
    int p = pblock->GetInt(pb_NodeOrder, 0, i);
    if (!theHold.Replaying() && p < 0) {  // a new entry takes its own index as position
      p = i;
      pblock->SetValue(pb_NodeOrder, 0, i, i);
    }
    orders[i].position = p;
  }
  orders.Sort([](const ZR_orders& a, const ZR_orders& b) { return a.position < b.position; });
}

void TR_ParamReader::SyncNodes(TimeValue t) {
  time = t;
  if (pblock == nullptr) return;
  SyncNodeTables();
  Interval valid = validity;
  pblock->GetValue(pb_SelectedNodeIndex, t, current.selectedNode, valid, 0);
  const int n = pblock->Count(pb_NodeList);
  if (current.selectedNode < 0 || current.selectedNode >= n) {
    if (theHold.Replaying()) return;
    current.selectedNode = n - 1;
    if (current.selectedNode >= 0) pblock->SetValue(pb_SelectedNodeIndex, t, current.selectedNode, 0);
  }
  // Inside an append batch the elements of the positions that stayed are left as the last
  // synchronisation made them; the batch's end brings every element up to date.
  const bool keep = appendBatch_ > 0 && keptPositions_ == nodes.Count() && keptPositions_ <= n;
  for (int k = keep ? keptPositions_ : 0; k < n; ++k) SyncNodeElement(t, k);
  // With no node left no element synchronises, yet the elements of removed nodes must not
  // outlive them: the flow would still draw their shapes.
  while (nodes.Count() > n) {
    ClearNodeShape(nodes[nodes.Count() - 1].source);
    nodes.Delete(nodes.Count() - 1, 1);
  }
}

void TR_ParamReader::BeginAppendBatch() {
  // The first synchronisation of a batch orders and synchronises everything.
  if (appendBatch_++ == 0) numberedInBatch_ = -1;
}

void TR_ParamReader::EndAppendBatch() {
  assert(appendBatch_ > 0);
  if (--appendBatch_ > 0) return;
  numberedInBatch_ = -1;
  SyncNodes(GetCOREInterface()->GetTime());
}

void TR_ParamReader::SyncNodeElement(TimeValue t, int k) {
  time = t;
  if (pblock == nullptr) return;
  ++elementSyncs_;
  const int n = pblock->Count(pb_NodeList);
  while (nodes.Count() > n) {
    ClearNodeShape(nodes[nodes.Count() - 1].source);
    nodes.Delete(nodes.Count() - 1, 1);
  }
  while (nodes.Count() < n) nodes.Append(ZR_param_values_tab());

  const int ti = orders[k].tabIndex;
  ZR_param_values_tab& e = nodes[k];
  IParamBlock2& b = *pblock;
  Interval& v = validity;
  int axis = 2;
  b.GetValue(pb_shape_axis, t, axis, v, ti);
  e.shapeAxis = axis;
  SetAxisRotation(k);
  b.GetValue(pb_Reserved_124, t, e.reserved124, v, ti);
  b.GetValue(pb_Reverse, t, e.reverse, v, ti);
  b.GetValue(pb_PivotType, t, e.pivotType, v, ti);
  b.GetValue(pb_PivotVertex, t, e.pivotVertex, v, ti);
  b.GetValue(pb_NodeDisabled, t, e.disabled, v, ti);
  b.GetValue(pb_PivotPosition, t, e.pivotPosition, v, ti);
  b.GetValue(pb_SizeX, t, e.size.x, v, ti);
  b.GetValue(pb_SizeY, t, e.size.y, v, ti);
  b.GetValue(pb_SizeZ, t, e.size.z, v, ti);
  b.GetValue(pb_OffsetX, t, e.offset.x, v, ti);
  b.GetValue(pb_OffsetY, t, e.offset.y, v, ti);
  b.GetValue(pb_OffsetZ, t, e.offset.z, v, ti);
  b.GetValue(pb_RotationX, t, e.rotation.x, v, ti);
  b.GetValue(pb_RotationY, t, e.rotation.y, v, ti);
  b.GetValue(pb_RotationZ, t, e.rotation.z, v, ti);
  b.GetValue(pb_LockScale, t, e.lockScale, v, ti);
  b.GetValue(pb_LockedScales, t, e.lockedScales, v, ti);
  INode* node = nullptr;
  b.GetValue(pb_NodeList, t, node, v, ti);

  // Outside shape building the record keeps its shape but follows the block's node, so it
  // never keeps pointing at a node that was deleted meanwhile.
  if (!evaluating && e.source.node != node) e.source.node = node;
  // The shape is new only when this synchronisation evaluated it; otherwise it already
  // carries its transform and is left alone.
  const bool fresh = evaluating;
  if (evaluating) {
    if (sourceInputs_.size() < static_cast<size_t>(nodes.Count())) sourceInputs_.resize(static_cast<size_t>(nodes.Count()));
    // Evaluated earlier in this build from the same inputs: its shape is already finished.
    if (EvaluatedInPass(sourceInputs_[static_cast<size_t>(k)], SourceInputs(k, node))) return;
  }
  std::unique_ptr<Object> earlier;
  EvaluateNodeShape(nodes[k].source, node, k, &earlier);
  if (!nodes[k].source.valid || !fresh) return;
  PostEvaluationTransform(k);
  KeepMeasuredLengths(nodes[k].source.shape, earlier.get());
}

void TR_ParamReader::PostEvaluationTransform(int k) {
  ZR_param_values_tab& e = nodes[k];
  // Only a record whose shape is a spline shape with splines is valid.
  auto* spline = dynamic_cast<SplineShape*>(e.source.shape);
  assert(spline != nullptr);
  BezierShape& shape = spline->shape;
  // A shape used in place belongs to the scene: it is measured, never changed.
  const bool mayChange = e.source.owned != 0;

  Matrix3 m;
  const int order = EulerOrderForAxis(e.shapeAxis);
  if (order >= 0) {
    const float angles[3] = {Radians(e.rotation.x), Radians(e.rotation.y), Radians(e.rotation.z)};
    EulerToMatrix(angles, m, order);
  }
  if (current.transformSources && mayChange) {
    ApplyAlignment(k, shape);
    shape.Transform(m);
  }
  Box3 box;
  shape.GetBoundingBox(box);
  const Point3 ext = box.IsEmpty() ? Point3() : box.Width();
  float L = ext.x > ext.y ? ext.x : ext.y;
  if (!(L > ext.z)) L = ext.z;
  Point3 o;
  o[e.axisOrder[0]] = 0.0f;
  o[e.axisOrder[1]] = L * e.offset.y / 100.0f;
  o[e.axisOrder[2]] = L * e.offset.z / 100.0f;
  e.offsetVector = o;
  if (current.transformSources && mayChange) shape.Transform(TransMatrix(o));
}

void TR_ParamReader::SetAxisRotation(int k) {
  ZR_param_values_tab& e = nodes[k];
  if (e.shapeAxis < 0 || e.shapeAxis > 2) return;
  e.axisOrder[0] = 0;
  e.axisOrder[1] = 1;
  e.axisOrder[2] = 2;
  const float quarter = static_cast<float>(std::numbers::pi / 2.0);
  if (e.shapeAxis == 0) e.axisRotation = Quat();
  if (e.shapeAxis == 1) e.axisRotation = QFromAngAxis(quarter, Point3(0, 0, 1));
  if (e.shapeAxis == 2) e.axisRotation = QFromAngAxis(quarter, Point3(0, 1, 0));
}

void TR_ParamReader::ApplyAlignment(int k, BezierShape& shape) {
  ZR_param_values_tab& e = nodes[k];
  e.alignOffset = Point3();
  if (e.pivotType != 0) return;
  Box3 box;
  shape.GetBoundingBox(box);
  if (box.IsEmpty()) return;
  const Point3 h = (box.pmax - box.pmin) / 2.0f, c = (box.pmax + box.pmin) / 2.0f;
  const int u = e.axisOrder[1], v = e.axisOrder[2];
  Point3 o;
  const int p = e.pivotPosition;
  if (p >= 0 && p <= 8) {
    switch (p % 3) {  // column: left, centre, right
      case 0: o[u] = -h[u]; break;
      case 1: o[u] = c[u]; break;
      default: o[u] = h[u]; break;
    }
    switch (p / 3) {  // row: top, middle, bottom
      case 0: o[v] = h[v]; break;
      case 1: o[v] = c[v]; break;
      default: o[v] = -h[v]; break;
    }
  }
  e.alignOffset = o;
  shape.Transform(TransMatrix(o));
}

void TR_ParamReader::CopyFirstSettingToLast(int id) {
  if (pblock == nullptr) return;
  const int n = pblock->Count(id);
  if (n == 0) return;
  const int base = BaseType(pblock->GetParameterType(id));
  if (base == TYPE_FLOAT) {
    pblock->SetValue(id, time, pblock->GetFloat(id, time, 0), n - 1);
  } else if (base == TYPE_INT || base == TYPE_BOOL) {
    pblock->SetValue(id, time, pblock->GetInt(id, time, 0), n - 1);
  }
}

void TR_ParamReader::CopySettingToAllNodes(int id, int tabIndex) {
  if (pblock == nullptr) return;
  const int n = pblock->Count(id);
  if (tabIndex < 0 || tabIndex >= n) return;
  const int base = BaseType(pblock->GetParameterType(id));
  // An animated source entry has no single stored value: its value now is copied.
  const float f = base == TYPE_FLOAT ? pblock->GetFloat(id, time, tabIndex) : 0.0f;
  const int i = (base == TYPE_INT || base == TYPE_BOOL) ? pblock->GetInt(id, time, tabIndex) : 0;
  for (int j = 0; j < n; ++j) {
    if (base == TYPE_FLOAT) {
      if (pblock->GetController(id, j) != nullptr) continue;  // keeps its animation
      pblock->SetValue(id, time, f, j);
    } else if (base == TYPE_INT || base == TYPE_BOOL) {
      pblock->SetValue(id, time, i, j);
    } else {
      continue;
    }
    // The element of the node at table index j, wherever it stands in the list.
    for (int k = 0; k < orders.Count() && k < nodes.Count(); ++k) {
      if (orders[k].tabIndex != j) continue;
      ZR_param_values_tab& e = nodes[k];
      if (id == pb_PivotVertex) e.pivotVertex = f;
      if (id == pb_shape_axis) {
        e.shapeAxis = i;
        SetAxisRotation(k);
      }
      if (id == pb_PivotPosition) e.pivotPosition = i;
      if (id == pb_PivotType) e.pivotType = i;
    }
  }
}
