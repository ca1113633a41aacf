// Node watchers and the time callback: what counts as a change of a watched node, the
// interactive edit cycle, deleted nodes, and the snapshot brought up to date on time changes.

#include <exception>
#include <functional>
#include <memory>

#include "host/scene/derived_object.h"
#include "host/scene/evaluation_error.h"
#include "params/notify_mgr.h"
#include "params/time_change.h"
#include "params_fixture.h"
#include "probe_shapes.h"

using namespace paramstest;

namespace {

// The corner (0,0,0) - (10,0,0) - (10,10,0): knot 0 at the origin, so that tiny moves of it
// are representable.
Spline3D Corner() { return OpenPoly({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}); }

// A watcher whose block holds no node, so that what its listener hears comes from the
// watcher alone (a block passes on the changes of the nodes it holds).
struct Watcher : ParamsFixture {
  std::unique_ptr<IParamBlock2> quiet = std::make_unique<IParamBlock2>(&TressorParamsDesc(), nullptr);
  Listener heard;
  ZR_NotifyMgr w;

  Watcher() { heard.ReplaceReference(0, quiet.get()); }

  INode* Watch(INode* n) {
    w.WatchNode(n);
    w.pblock = quiet.get();
    return n;
  }
  static BezierShape& ShapeOf(INode* n) { return static_cast<SplineShape*>(n->GetObjectRef())->shape; }
  static void Changed(INode* n) { static_cast<SplineShape*>(n->GetObjectRef())->NotifyGeometryChanged(); }
};

struct EditCase {
  const char* what;
  std::function<void(BezierShape&)> edit;
  bool change;
};

TEST_F(Watcher, AGeometryChangeIsComparedWithTheCapture) {
  const EditCase cases[] = {
      {"nothing", [](BezierShape&) {}, false},
      {"the same point again", [](BezierShape& b) { b.GetSpline(0)->SetKnotPoint(1, Point3(10, 0, 0)); }, false},
      {"a knot moved by 1e-7", [](BezierShape& b) { b.GetSpline(0)->SetKnotPoint(0, Point3(1e-7f, 0, 0)); }, false},
      {"a knot moved by 1e-4", [](BezierShape& b) { b.GetSpline(0)->SetKnotPoint(0, Point3(1e-4f, 0, 0)); }, true},
      {"a knot added",
       [](BezierShape& b) {
         const Point3 p(0, 10, 0);
         b.GetSpline(0)->AddKnot(SplineKnot(KTYPE_CORNER, LTYPE_CURVE, p, p, p));
       },
       true},
      {"closed", [](BezierShape& b) { b.GetSpline(0)->SetClosed(); }, true},
      {"a spline added", [](BezierShape& b) { b.AddSpline(new Spline3D(Corner())); }, true},
      {"every spline removed", [](BezierShape& b) { b.NewShape(); }, true},
  };
  for (const EditCase& c : cases) {
    INode* n = Watch(SplineNode("S", {Corner()}));
    const int before = heard.changes;
    c.edit(ShapeOf(n));
    Changed(n);
    EXPECT_EQ(w.changed, c.change) << c.what;
    EXPECT_EQ(heard.changes - before, c.change ? 1 : 0) << c.what;
    // The shape just compared is the new capture.
    Changed(n);
    EXPECT_FALSE(w.changed) << c.what;
    EXPECT_EQ(heard.changes - before, c.change ? 1 : 0) << c.what;
  }
}

TEST_F(Watcher, AMovedPivotIsAChangeWithoutComparingShapes) {
  INode* n = Watch(SplineNode("S", {Corner()}));
  BezierShape& shape = ShapeOf(n);

  shape.GetSpline(0)->SetKnotPoint(2, Point3(10, 20, 0));  // edited without telling anyone
  n->SetObjOffsetPos(Point3(1e-7f, 0, 0));                 // not a move: the shapes are compared
  EXPECT_TRUE(w.changed);
  EXPECT_EQ(heard.changes, 1);

  shape.GetSpline(0)->SetKnotPoint(2, Point3(10, 30, 0));
  n->SetObjOffsetPos(Point3(1, 0, 0));  // a move: changed, and the capture is kept
  EXPECT_TRUE(w.changed);
  EXPECT_EQ(heard.changes, 2);
  Changed(n);  // so the unannounced edit is still seen
  EXPECT_TRUE(w.changed);
  EXPECT_EQ(heard.changes, 3);

  n->SetObjOffsetPos(Point3(1, 0, 0));  // where it already is
  EXPECT_FALSE(w.changed);
  EXPECT_EQ(heard.changes, 3);
}

TEST_F(Watcher, ATransformChangeLeavesTheWatcherAlone) {
  INode* n = Watch(SplineNode("S", {Corner()}));
  ShapeOf(n).GetSpline(0)->SetKnotPoint(2, Point3(10, 20, 0));
  w.changed = true;
  n->SetNodeTM(0, TransMatrix(Point3(50, 0, 0)));
  EXPECT_TRUE(w.changed);
  EXPECT_EQ(heard.changes, 0);
  Changed(n);  // the capture from before the move still stands
  EXPECT_TRUE(w.changed);
  EXPECT_EQ(heard.changes, 1);
}

TEST_F(Watcher, TheEditCycle) {
  INode* n = Watch(SplineNode("S", {Corner()}));
  Object* obj = n->GetObjectRef();
  auto send = [&](PartID part, RefMessage m) { obj->NotifyDependents(FOREVER, part, m); };

  ShapeOf(n).GetSpline(0)->SetKnotPoint(2, Point3(10, 20, 0));  // before the edit begins
  w.changed = true;
  send(PART_ALL, REFMSG_BEGIN_EDIT);
  EXPECT_FALSE(w.changed);
  EXPECT_TRUE(w.cycleActive);
  ASSERT_NE(w.captured, nullptr);

  // A change of topology as well is no first geometry change: compared in full.
  send(PART_GEOM | PART_TOPO, REFMSG_CHANGE);
  EXPECT_FALSE(w.changed);  // the capture was taken when the edit began
  EXPECT_TRUE(w.cycleActive);
  // A transform change is ignored throughout.
  send(PART_TM, REFMSG_CHANGE);
  EXPECT_TRUE(w.cycleActive);

  // The first change of geometry only is marked without comparing.
  send(PART_GEOM, REFMSG_CHANGE);
  EXPECT_TRUE(w.changed);
  EXPECT_FALSE(w.cycleActive);
  // The next is compared in full.
  send(PART_GEOM, REFMSG_CHANGE);
  EXPECT_FALSE(w.changed);
  ShapeOf(n).GetSpline(0)->SetKnotPoint(2, Point3(10, 30, 0));
  const int before = heard.changes;
  send(PART_GEOM, REFMSG_CHANGE);
  EXPECT_TRUE(w.changed);
  EXPECT_EQ(heard.changes, before + 1);

  send(PART_ALL, REFMSG_BEGIN_EDIT);
  send(PART_ALL, REFMSG_END_EDIT);
  EXPECT_FALSE(w.cycleActive);
  EXPECT_EQ(w.captured, nullptr);
}

TEST_F(Watcher, WatchesWhatTheObjectYields) {
  // A procedural circle: compared through its splines.
  auto* circle = new CircleShape(10.0f);
  Watch(scene().CreateNode(WStr(L"C"), circle));
  circle->SetRadius(10.0f);
  EXPECT_FALSE(w.changed);
  circle->SetRadius(12.0f);
  EXPECT_TRUE(w.changed);
  EXPECT_EQ(heard.changes, 1);

  // A modifier stack: a modifier's change passes through the stack and the node.
  auto* base = new SplineShape();
  base->shape.AddSpline(new Spline3D(Corner()));
  auto* stack = new DerivedObject(base);
  auto* xform = new XFormModifier();
  stack->AddModifier(xform);
  Watch(scene().CreateNode(WStr(L"D"), stack));
  xform->SetTM(Matrix3());
  EXPECT_FALSE(w.changed);
  xform->SetTM(ScaleMatrix(Point3(2, 2, 2)));
  EXPECT_TRUE(w.changed);
  EXPECT_EQ(heard.changes, 2);

  // A locked object is watched through clones: the scene's object never builds.
  auto* probe = new ProbeShape();
  probe->SetAFlag(A_OBJECT_LOCKED);
  INode* p = Watch(scene().CreateNode(WStr(L"P"), probe));
  probe->length = 20.0f;
  p->NotifyDependents(FOREVER, PART_GEOM, REFMSG_CHANGE);
  EXPECT_TRUE(w.changed);
  EXPECT_EQ(probe->builds, 0);
}

TEST_F(Watcher, AFailedCaptureChangesNothingAndFaultsPassOn) {
  auto* probe = new ProbeShape();
  INode* p = Watch(scene().CreateNode(WStr(L"P"), probe));
  Object* before = w.captured.get();
  ASSERT_NE(before, nullptr);
  probe->length = 20.0f;
  probe->failure = std::make_exception_ptr(EvaluationError("probe shape failed"));
  p->NotifyDependents(FOREVER, PART_GEOM, REFMSG_CHANGE);
  EXPECT_FALSE(w.changed);
  EXPECT_EQ(w.captured.get(), before);
  probe->failure = std::make_exception_ptr(TabIndexError());
  EXPECT_THROW(p->NotifyDependents(FOREVER, PART_GEOM, REFMSG_CHANGE), TabIndexError);
  EXPECT_EQ(w.captured.get(), before);
  probe->failure = nullptr;
  p->NotifyDependents(FOREVER, PART_GEOM, REFMSG_CHANGE);
  EXPECT_TRUE(w.changed);
}

TEST_F(Watcher, ShapesWithoutCurvesAreComparedToo) {
  struct Case {
    float from, to;
    bool change;
  };
  const Case cases[] = {{10.0f, 0.0f, true}, {0.0f, 10.0f, true}, {0.0f, 0.0f, false}};
  for (const Case& c : cases) {
    auto* circle = new CircleShape(c.from);
    Watch(scene().CreateNode(WStr(L"C"), circle));
    circle->SetRadius(c.to);
    EXPECT_EQ(w.changed, c.change) << c.from << " to " << c.to;
  }
}

TEST_F(Watcher, HoldsItsNodeAsAReference) {
  INode* a = SplineNode("A", {Corner()});
  INode* b = SplineNode("B", {Corner()});
  auto watcher = std::make_unique<ZR_NotifyMgr>();
  watcher->WatchNode(a);
  EXPECT_EQ(watcher->GetReference(0), a);
  EXPECT_EQ(a->NumDependents(), 1);
  watcher->WatchNode(b);
  EXPECT_EQ(a->NumDependents(), 0);
  EXPECT_EQ(b->NumDependents(), 1);
  watcher->pblock = quiet.get();
  watcher->ReleaseWatch();
  EXPECT_EQ(watcher->node, nullptr);
  EXPECT_EQ(watcher->captured, nullptr);
  EXPECT_EQ(watcher->pblock, nullptr);
  EXPECT_EQ(b->NumDependents(), 0);
  watcher->WatchNode(a);
  watcher.reset();
  EXPECT_EQ(a->NumDependents(), 0);
}

TEST_F(Watcher, ADeletedNodeLeavesTheWatcherWithoutANode) {
  INode* n = Watch(SplineNode("S", {Corner()}));
  scene().DeleteNode(n);
  EXPECT_EQ(w.node, nullptr);
  EXPECT_EQ(w.GetReference(0), nullptr);
  EXPECT_TRUE(w.changed);  // what was built from the node is out of date
  w.changed = false;
  w.CheckShapeChange();  // nothing to compare with (sanitizer build)
  EXPECT_FALSE(w.changed);
  EXPECT_EQ(heard.changes, 0);

  INode* again = Watch(SplineNode("T", {Corner()}));  // the watcher can watch again
  EXPECT_EQ(w.node, again);
  ShapeOf(again).GetSpline(0)->SetKnotPoint(1, Point3(11, 0, 0));
  Changed(again);
  EXPECT_TRUE(w.changed);
}

// ---------------------------------------------------------------------------------------------
// The time callback

struct TimeChange : ParamsFixture {
  ZRTimeChangeCallback callback{&owner};
  Listener heard;  // of the object's block

  TimeChange() {
    GetCOREInterface()->RegisterTimeChangeCallback(&callback);
    heard.ReplaceReference(0, block.get());
  }
  ~TimeChange() override { GetCOREInterface()->UnRegisterTimeChangeCallback(&callback); }

  void SetTime(TimeValue t) { GetCOREInterface()->SetTime(t); }
  ProbeShape* GrowingSource() {
    auto* probe = new ProbeShape();
    probe->growthPerTick = 0.1f;
    AppendSource(scene().CreateNode(WStr(L"G"), probe));
    return probe;
  }
};

TEST_F(TimeChange, AnimatedValuesAskForARebuild) {
  block->SetKey(pb_Curvature, 0, 1.0f);
  block->SetKey(pb_Curvature, 100, 5.0f);
  snap->Refresh(0);

  SetTime(50);
  EXPECT_EQ(snap->time, 50);
  EXPECT_FLOAT_EQ(snap->current.curvature, 3.0f);
  EXPECT_TRUE(owner.rebuildPending);
  EXPECT_EQ(owner.geometryNotices, 1);
  EXPECT_EQ(owner.rolloutRefreshes, 1);

  owner.rebuildPending = false;  // as a build would
  SetTime(200);  // past the last key: 5 instead of 3
  EXPECT_TRUE(owner.rebuildPending);
  EXPECT_EQ(owner.geometryNotices, 2);

  owner.rebuildPending = false;
  SetTime(300);  // 5 again
  EXPECT_FALSE(owner.rebuildPending);
  EXPECT_EQ(owner.geometryNotices, 2);
  EXPECT_EQ(owner.rolloutRefreshes, 3);

  // A rebuild asked for and not yet made survives a time change that changes nothing.
  owner.rebuildPending = true;
  SetTime(400);
  EXPECT_TRUE(owner.rebuildPending);
}

TEST_F(TimeChange, NothingHappensBeforeTheOwnerKnowsItsNode) {
  block->SetKey(pb_Curvature, 0, 1.0f);
  block->SetKey(pb_Curvature, 100, 5.0f);
  owner.knowsNode = false;
  SetTime(50);
  EXPECT_EQ(snap->time, 0);
  EXPECT_EQ(owner.rolloutRefreshes, 0);
  EXPECT_EQ(owner.geometryNotices, 0);

  owner.knowsNode = true;
  owner.snap = nullptr;
  SetTime(60);
  EXPECT_EQ(owner.rolloutRefreshes, 0);
}

TEST_F(TimeChange, TheWatchersCatchShapesThatFollowTheTime) {
  AppendSource(SplineNode("S", {Corner()}));
  GrowingSource();
  auto* pathProbe = new ProbeShape();
  pathProbe->growthPerTick = 0.1f;
  block->SetValue(pb_path, 0, scene().CreateNode(WStr(L"P"), pathProbe));
  EvaluatingRefresh();
  ZR_NotifyMgr* still = snap->nodes[0].source.watcher;
  ZR_NotifyMgr* growing = snap->nodes[1].source.watcher;
  ZR_NotifyMgr* path = snap->current.path.watcher;
  ASSERT_TRUE(still != nullptr && growing != nullptr && path != nullptr);
  const int before = heard.changes;

  SetTime(10);
  EXPECT_FALSE(owner.rebuildPending);  // no animated value changed
  EXPECT_EQ(owner.geometryNotices, 0);
  EXPECT_EQ(owner.rolloutRefreshes, 1);
  EXPECT_FALSE(still->changed);
  EXPECT_TRUE(growing->changed);
  EXPECT_TRUE(path->changed);
  EXPECT_EQ(heard.changes - before, 2);  // one for each shape that changed

  SetTime(20);  // compared with the shapes at 10 now
  EXPECT_TRUE(growing->changed);
  EXPECT_EQ(heard.changes - before, 4);
}

TEST_F(TimeChange, AChangedSnapshotLeavesTheWatchersAlone) {
  GrowingSource();
  block->SetKey(pb_Curvature, 0, 1.0f);
  block->SetKey(pb_Curvature, 100, 5.0f);
  EvaluatingRefresh();
  ZR_NotifyMgr* growing = snap->nodes[0].source.watcher;
  ASSERT_NE(growing, nullptr);
  const int before = heard.changes;

  SetTime(50);
  EXPECT_TRUE(owner.rebuildPending);
  EXPECT_EQ(owner.geometryNotices, 1);
  EXPECT_FALSE(growing->changed);
  EXPECT_EQ(growing->captureTime, 0);
  EXPECT_EQ(heard.changes, before);
}

TEST_F(TimeChange, ADeletedSourceNodeLeavesNoDanglingPointer) {
  GrowingSource();
  INode* second = scene().CreateNode(WStr(L"H"), new ProbeShape());
  AppendSource(second);
  EvaluatingRefresh();
  ZR_NotifyMgr* watcher = snap->nodes[1].source.watcher;
  ASSERT_NE(watcher, nullptr);

  scene().DeleteNode(second);
  EXPECT_EQ(watcher->node, nullptr);
  EXPECT_EQ(block->GetINode(pb_NodeList, 0, 1), nullptr);
  EXPECT_TRUE(watcher->changed);
  watcher->changed = false;
  SetTime(10);  // every watcher is asked, the orphan included (sanitizer build)
  EXPECT_FALSE(watcher->changed);
  EXPECT_TRUE(snap->nodes[0].source.watcher->changed);

  EvaluatingRefresh();
  const ZR_node_shape& orphan = snap->nodes[1].source;
  EXPECT_EQ(orphan.node, nullptr);
  EXPECT_EQ(orphan.shape, nullptr);
  EXPECT_EQ(orphan.valid, 0);
  if (orphan.watcher != nullptr) {
    EXPECT_EQ(orphan.watcher->node, nullptr);
  }
}

}  // namespace
