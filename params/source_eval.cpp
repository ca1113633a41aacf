// Source shape acquisition: a scene node evaluated into a Bezier copy that its record owns,
// brought into the frame the flow expects.

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "host/interface/core_interface.h"
#include "host/paramblock/param_block.h"
#include "host/scene/evaluation_error.h"
#include "host/scene/node.h"
#include "host/scene/object.h"
#include "params/notify_mgr.h"
#include "params/param_reader.h"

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

}  // namespace

void TR_ParamReader::EvaluateNodeShape(ZR_node_shape& record, INode* node, int k) {
  if (!evaluating) return;
  // Outside shape building the record's node follows the block, so the node evaluated last
  // is the one its watcher still watches (a watcher released for this build watches none,
  // and is kept with its flags).
  const bool watchesOther = record.watcher != nullptr && record.watcher->node != nullptr && record.watcher->node != node;
  if (record.node != node || watchesOther) {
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
  if (r == 0 || record.shape == nullptr || !record.shape->IsShapeObject()) return;
  auto* spline = dynamic_cast<SplineShape*>(record.shape);
  if (spline != nullptr && spline->shape.SplineCount() > 0) record.valid = r;
}

int TR_ParamReader::EvaluateSource(ZR_node_shape& record, TimeValue t, int k) {
  if (record.node == nullptr) return 0;
  INode& node = *record.node;
  int result = 0;
  // Objects made here are released on every way out, an exception included.
  std::unique_ptr<ReferenceTarget> lockedClone;
  std::unique_ptr<SplineShape> made;
  try {
    Object* obj = node.GetObjectRef();
    if (obj == nullptr) return 0;
    // A locked object is evaluated through a clone of its hierarchy.
    if (obj->TestAFlag(A_OBJECT_LOCKED)) {
      lockedClone.reset(CloneRefHierarchy(obj));
      if (auto* clone = dynamic_cast<Object*>(lockedClone.get())) obj = clone;
    }
    ObjectState os = obj->Eval(t);
    if (os.obj == nullptr) return 0;

    if (record.watcher == nullptr) record.watcher = new ZR_NotifyMgr();
    record.watcher->WatchNode(record.node);
    record.watcher->pblock = pblock;

    if (!os.obj->IsShapeObject()) {
      // Used in place when it already is a spline shape, converted otherwise; nothing is
      // copied, centred or counted on this way. A clone made for a locked object is ours.
      Object* inPlace = nullptr;
      std::unique_ptr<Object> converted;  // ours until the record takes it
      if (os.obj->IsSubClassOf(SPLINESHAPE_CLASS_ID)) {
        inPlace = os.obj;
      } else if (os.obj->CanConvertToType(SPLINESHAPE_CLASS_ID)) {
        inPlace = os.obj->ConvertToType(t, SPLINESHAPE_CLASS_ID);
        if (inPlace == nullptr) return 0;
        if (inPlace != os.obj) converted.reset(inPlace);
        if (auto* s = dynamic_cast<SplineShape*>(inPlace)) s->shape.InvalidateGeomCache();
      } else {
        return 0;
      }
      // What lives inside the clone of a locked object goes with it: keep a copy instead.
      if (lockedClone != nullptr && converted == nullptr) {
        auto* s = dynamic_cast<SplineShape*>(inPlace);
        if (s == nullptr) return 0;
        auto copy = std::make_unique<SplineShape>(s->shape);
        copy->CopyBaseData(*s);
        inPlace = copy.get();
        converted = std::move(copy);
      }
      record.owned = converted != nullptr ? 1 : 0;
      record.shape = converted != nullptr ? converted.release() : inPlace;
      return 1;
    }

    auto* source = static_cast<ShapeObject*>(os.obj);
    made = std::make_unique<SplineShape>();
    made->shape.UpdateSels(0);
    made->shape.InvalidateGeomCache();
    made->CopyBaseData(*source);
    BezierShape b;
    if (source->NumberOfCurves(t) == 0) return 0;
    if (source->CanMakeBezier()) {
      source->MakeBezier(t, b);
      if (b.SplineCount() == 0) return 0;
    } else {
      PolyShape p;
      source->MakePolyShape(t, p, -2, false);
      if (p.numLines() == 0) return 0;
      b = p;
    }
    record.vertexCount = TotalKnots(b);
    record.segmentCount = TotalSegments(b);

    bool pivotFromNode = false;
    if (k >= 0 && nodes[k].pivotType == 1) {
      b.Transform(TransMatrix(node.GetObjOffsetPos()));
      pivotFromNode = true;
    }
    Box3 box;
    b.GetBoundingBox(box);
    const Point3 c = box.IsEmpty() ? Point3() : box.Center();
    if (!pivotFromNode) b.Transform(TransMatrix(-c));

    if (k < 0) {
      pathCentre = c;
      TurnPath(b);
    } else {
      ZR_param_values_tab& e = nodes[k];
      if (e.reverse)
        for (int i = 0; i < b.SplineCount(); ++i) b.Reverse(i, true);
      SetAxisRotation(k);
      ScaleAndTurn(b, k);
      if (e.pivotType == 2) ApplyPivotVertex(b, e.pivotVertex);
      if (!current.path.valid) {
        // Without a usable path the flow draws one through the nodes: each source gets
        // its position relative to the first and a tangent along its own X axis.
        record.nodeTM = node.GetObjectTM(t);
        Box3 bb;
        b.GetBoundingBox(bb);
        const Point3 d = bb.IsEmpty() ? Point3() : bb.Width();
        if (k == 0) {
          record.relativePosition = Point3();
          record.handle = Point3(kHandlePerSize * d.Length(), 0.0f, 0.0f);
        } else {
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
      }
    }

    made->shape = b;
    if (auto* sourceSpline = dynamic_cast<SplineShape*>(source)) made->shape.interp = sourceSpline->shape.interp;
    made->shape.UpdateSels(0);
    made->shape.InvalidateGeomCache();
    record.shape = made.release();
    record.owned = 1;
    result = 1;
  } catch (const EvaluationError&) {
    // A node that cannot be evaluated leaves a record without a shape; conversions that
    // succeeded before the failure keep theirs. Any other exception is a fault and passes.
    if (result == 0 && record.owned && record.shape != nullptr) {
      delete record.shape;
      record.shape = nullptr;
      record.owned = 0;
    }
  }
  return result;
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
  const int total = [&] {
    int n = 0;
    for (int i = 0; i < b.SplineCount(); ++i) n += b.GetSpline(i)->Segments();
    return n;
  }();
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
