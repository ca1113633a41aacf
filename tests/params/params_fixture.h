/*
 * Sets up a fresh host interface, a live block and a snapshot at time 0 for a test, wired to an
 * owner that records calls instead of acting on them. A test typically adds nodes to the scene,
 * appends them to the block's node list, refreshes the snapshot, and then reads its records or the
 * owner's counters. The host interface and theHold are global, so they are reset both before and
 * after a test.
 */
#pragma once
// A real parameter block "params" in a real scene, with a snapshot and a stand-in owner.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "host/core/hold.h"
#include "host/interface/core_interface.h"
#include "host/paramblock/param_block.h"
#include "host/scene/node.h"
#include "host/scene/scene.h"
#include "params/param_ids.h"
#include "params/param_reader.h"
#include "params/params_block.h"
#include "params/snapshot_owner.h"

namespace paramstest {

struct TestOwner : TR_Owner {
  TR_ParamReader* snap = nullptr;
  bool knowsNode = true;
  // Keeps the last value set until the test changes it, whereas the two counters below only grow.
  bool rebuildPending = false;
  int geometryNotices = 0;
  int rolloutRefreshes = 0;

  TR_ParamReader* Snapshot() override { return snap; }
  bool KnowsOwnNode() override { return knowsNode; }
  void SetRebuildPending(bool p) override { rebuildPending = p; }
  void RefreshRolloutControls() override { ++rolloutRefreshes; }
  void NotifyGeometryChanged() override { ++geometryNotices; }
};

// Listens to a target's notifications (stands in for the object that owns the block).
struct Listener : ReferenceMaker {
  int changes = 0;
  ReferenceTarget* held = nullptr;
  int NumRefs() override { return 1; }
  ReferenceTarget* GetReference(int) override { return held; }
  void SetReference(int, ReferenceTarget* t) override { held = t; }
  RefResult NotifyRefChanged(const Interval&, ReferenceTarget*, PartID&, RefMessage m, bool) override {
    // Other messages, such as the start or end of an edit, are accepted but not counted.
    if (m == REFMSG_CHANGE) ++changes;
    return REF_SUCCEED;
  }
  // Done here because virtual calls stop reaching this type's overrides once its own destructor
  // has finished.
  ~Listener() override { DeleteAllRefsFromMe(); }
};

inline Spline3D OpenPoly(const std::vector<Point3>& pts, bool closed = false) {
  Spline3D s;
  // Both handles sit on the knot itself, so the segments run straight although their type is
  // curve.
  for (const Point3& p : pts) s.AddKnot(SplineKnot(KTYPE_CORNER, LTYPE_CURVE, p, p, p));
  s.SetClosed(closed ? 1 : 0);
  return s;
}

struct ParamsFixture : ::testing::Test {
  TestOwner owner;
  std::unique_ptr<IParamBlock2> block;
  std::unique_ptr<TR_ParamReader> snap;

  ParamsFixture() {
    ResetCOREInterface();
    theHold.Reset();
    block = std::make_unique<IParamBlock2>(&TressorParamsDesc(), nullptr);
    snap = std::make_unique<TR_ParamReader>(&owner, block.get(), 0);
    owner.snap = snap.get();
  }
  ~ParamsFixture() override {
    // The snapshot goes before the block it was given as a raw pointer. Members of a derived
    // fixture are already destroyed by now, so their listeners let go while the block still
    // exists.
    snap.reset();
    block.reset();
    theHold.Reset();
    ResetCOREInterface();
  }

  Scene& scene() { return GetCOREInterface()->GetScene(); }

  // A spline-shape node at `position`.
  INode* SplineNode(const char* name, const std::vector<Spline3D>& splines, Point3 position = Point3()) {
    auto* shape = new SplineShape();
    // The shape receives its own copies; the caller's splines stay independent of it.
    for (const Spline3D& s : splines) shape->shape.AddSpline(new Spline3D(s));
    shape->shape.UpdateSels();
    std::wstring wname(name, name + std::char_traits<char>::length(name));
    INode* n = scene().CreateNode(WStr(wname), shape);
    n->SetNodeTM(0, TransMatrix(position));
    return n;
  }

  void AppendSource(INode* n) { block->Append(pb_NodeList, 1, &n); }

  // What shape building does around the snapshot: evaluate while refreshing.
  void EvaluatingRefresh(TimeValue t = 0) {
    snap->evaluating = true;
    snap->Refresh(t);
    snap->evaluating = false;
  }

  // The cast is unchecked: call this after a refresh that left a SplineShape in element k.
  const BezierShape& SourceShape(int k) { return static_cast<SplineShape*>(snap->nodes[k].source.shape)->shape; }
};

}  // namespace paramstest
