// Source evaluation: scene nodes turned into centred, scaled and turned Bezier copies, the
// path, pivot vertices, the placement of sources without a path, objects that give no
// shape, locked objects and the records' watchers.

#include <cmath>
#include <exception>
#include <functional>
#include <new>
#include <numbers>
#include <string>
#include <vector>

#include "host/scene/derived_object.h"
#include "host/scene/evaluation_error.h"
#include "params/notify_mgr.h"
#include "params_fixture.h"
#include "probe_shapes.h"

using namespace paramstest;

namespace {

constexpr float kTol = 1e-4f;
constexpr float kQuarter = static_cast<float>(std::numbers::pi / 2.0);

// An L of three knots, box (0,0,0) - (20,10,0), centre (10,5,0).
Spline3D L3() { return OpenPoly({{0, 0, 0}, {20, 0, 0}, {20, 10, 0}}); }

// A 20 x 10 rectangle centred on the origin.
Spline3D Rect() { return OpenPoly({{-10, -5, 0}, {10, -5, 0}, {10, 5, 0}, {-10, 5, 0}}, true); }

std::string Str(const Point3& p) {
  return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + ")";
}

void ExpectKnots(const Spline3D& s, const std::vector<Point3>& want, const std::string& what) {
  ASSERT_EQ(s.KnotCount(), static_cast<int>(want.size())) << what;
  for (int i = 0; i < s.KnotCount(); ++i)
    EXPECT_TRUE(s.GetKnotPoint(i).Equals(want[static_cast<size_t>(i)], kTol))
        << what << ": knot " << i << " is " << Str(s.GetKnotPoint(i)) << ", expected " << Str(want[static_cast<size_t>(i)]);
}

struct SourceEval : ParamsFixture {
  // The post-evaluation transforms of the per-node table are kept out: these tests look at
  // what the evaluation itself made.
  SourceEval() { block->SetValue(pb_Transform_Sources, 0, 0); }

  // Appends a source and lets the refresh make its per-node settings.
  INode* AddSource(INode* n) {
    AppendSource(n);
    snap->Refresh(0);
    return n;
  }
  INode* AddSource(Object* obj) { return AddSource(scene().CreateNode(WStr(L"S"), obj)); }
  void Set(int id, int k, int v) { block->SetValue(id, 0, v, k); }
  void Set(int id, int k, float v) { block->SetValue(id, 0, v, k); }
  // Centred and not turned by an axis.
  void Centred(int k) {
    Set(pb_PivotType, k, 0);
    Set(pb_shape_axis, k, 0);
  }
  const ZR_node_shape& Record(int k) { return snap->nodes[k].source; }
};

// ---------------------------------------------------------------------------------------------
// The copy and its frame

TEST_F(SourceEval, TheCopyIsOwnedAndCentredAndTheSceneObjectIsLeftAlone) {
  INode* n = AddSource(SplineNode("A", {L3()}, Point3(500, 0, 0)));
  Centred(0);
  EvaluatingRefresh();
  const ZR_node_shape& r = Record(0);
  EXPECT_EQ(r.node, n);
  EXPECT_EQ(r.valid, 1);
  EXPECT_EQ(r.owned, 1);
  ASSERT_NE(r.shape, nullptr);
  EXPECT_NE(r.shape, n->GetObjectRef());
  ExpectKnots(*SourceShape(0).GetSpline(0), {{-10, -5, 0}, {10, -5, 0}, {10, 5, 0}}, "centred");
  ExpectKnots(*static_cast<SplineShape*>(n->GetObjectRef())->shape.GetSpline(0), {{0, 0, 0}, {20, 0, 0}, {20, 10, 0}},
              "scene object");
}

TEST_F(SourceEval, TheNodePivotMovesTheShapeByTheObjectOffsetWithoutCentring) {
  INode* n = AddSource(SplineNode("A", {L3()}));
  Set(pb_PivotType, 0, 1);
  Set(pb_shape_axis, 0, 0);
  n->SetObjOffsetPos(Point3(1, 2, 3));
  EvaluatingRefresh();
  ExpectKnots(*SourceShape(0).GetSpline(0), {{1, 2, 3}, {21, 2, 3}, {21, 12, 3}}, "node pivot");
}

struct FrameCase {
  const char* what;
  int pivotType;
  int shapeAxis;
  int reverse;
  Point3 size;
  std::vector<Point3> knots;
};

TEST_F(SourceEval, ReverseScaleAndShapeAxisInThatOrder) {
  // The L centred: (-10,-5) (10,-5) (10,5). Axis 1 turns (x,y) to (y,-x), axis 2 (x,y,0) to
  // (0,y,x); the scale comes before the turn and is taken about the box centre.
  const FrameCase cases[] = {
      {"as it is", 0, 0, 0, {100, 100, 100}, {{-10, -5, 0}, {10, -5, 0}, {10, 5, 0}}},
      {"reversed", 0, 0, 1, {100, 100, 100}, {{10, 5, 0}, {10, -5, 0}, {-10, -5, 0}}},
      {"scaled", 0, 0, 0, {200, 50, 100}, {{-20, -2.5f, 0}, {20, -2.5f, 0}, {20, 2.5f, 0}}},
      {"axis 1", 0, 1, 0, {100, 100, 100}, {{-5, 10, 0}, {-5, -10, 0}, {5, -10, 0}}},
      {"axis 2", 0, 2, 0, {100, 100, 100}, {{0, -5, -10}, {0, -5, 10}, {0, 5, 10}}},
      {"scaled, then axis 1", 0, 1, 0, {200, 100, 100}, {{-5, 20, 0}, {-5, -20, 0}, {5, -20, 0}}},
      {"node pivot, scaled about the box centre", 1, 0, 0, {200, 200, 100}, {{-10, -5, 0}, {30, -5, 0}, {30, 15, 0}}},
      {"node pivot, reversed", 1, 0, 1, {100, 100, 100}, {{20, 10, 0}, {20, 0, 0}, {0, 0, 0}}},
  };
  AddSource(SplineNode("A", {L3()}));
  for (const FrameCase& c : cases) {
    Set(pb_PivotType, 0, c.pivotType);
    Set(pb_shape_axis, 0, c.shapeAxis);
    Set(pb_Reverse, 0, c.reverse);
    Set(pb_SizeX, 0, c.size.x);
    Set(pb_SizeY, 0, c.size.y);
    Set(pb_SizeZ, 0, c.size.z);
    EvaluatingRefresh();
    ExpectKnots(*SourceShape(0).GetSpline(0), c.knots, c.what);
  }
}

TEST_F(SourceEval, CountsKnotsAndSegmentsOfEverySpline) {
  for (bool firstClosed : {false, true}) {
    block->ZeroCount(pb_NodeList);
    Spline3D four = OpenPoly({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, firstClosed);
    Spline3D three = OpenPoly({{20, 0, 0}, {30, 0, 0}, {30, 10, 0}});
    AddSource(SplineNode("A", {four, three}));
    EvaluatingRefresh();
    EXPECT_EQ(Record(0).vertexCount, 7) << firstClosed;
    EXPECT_EQ(Record(0).segmentCount, firstClosed ? 6 : 5) << firstClosed;
    EXPECT_EQ(SourceShape(0).SplineCount(), 2);
  }
}

TEST_F(SourceEval, SourcesAreEvaluatedAtTheScenesTime) {
  auto* probe = new ProbeShape();
  probe->growthPerTick = 0.1f;
  AddSource(probe);
  Centred(0);
  GetCOREInterface()->SetTime(100);  // the L is then 20 long
  EvaluatingRefresh(0);
  Box3 b;
  SourceShape(0).GetBoundingBox(b);
  EXPECT_NEAR(b.Width().x, 20.0f, kTol);
  ExpectKnots(*SourceShape(0).GetSpline(0), {{-10, -5, 0}, {10, -5, 0}, {10, 5, 0}}, "at time 100");
}

// ---------------------------------------------------------------------------------------------
// Pivot vertex

struct VertexCase {
  float vertex;
  Point3 atOrigin;  // the point of the shape that ends at the origin
};

TEST_F(SourceEval, APivotVertexPutsItsPointAtTheOrigin) {
  // Two splines, three segments in all: (0,0) - (10,0) - (10,10), then (20,0) - (30,0).
  BezierShape shape;
  shape.AddSpline(new Spline3D(OpenPoly({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}})));
  shape.AddSpline(new Spline3D(OpenPoly({{20, 0, 0}, {30, 0, 0}})));
  const VertexCase cases[] = {
      {1.0f, {0, 0, 0}},       // knot 0
      {2.0f, {10, 0, 0}},      // knot 1, the end of segment 0
      {2.5f, {10, 5, 0}},      // the middle of segment 1
      {2.0005f, {9.995f, 0, 0}},  // just short of the end of segment 0
      {3.0f, {10, 10, 0}},     // the end of the first spline, not the start of the second
      {3.5f, {25, 0, 0}},      // the middle of the second spline's segment
      {4.0f, {30, 0, 0}},      // the end of the last segment
      {4.5f, {5, 0, 0}},       // beyond the last segment: wraps round to segment 0
      {5.0f, {10, 0, 0}},
      {8.5f, {10, 5, 0}},      // wraps twice
  };
  for (const VertexCase& c : cases) {
    BezierShape b = shape;
    snap->ApplyPivotVertex(b, c.vertex);
    // Everything moved by -atOrigin.
    EXPECT_TRUE(b.GetSpline(0)->GetKnotPoint(0).Equals(-c.atOrigin, 2e-4f))
        << c.vertex << ": knot 0 went to " << Str(b.GetSpline(0)->GetKnotPoint(0));
    EXPECT_TRUE(b.GetSpline(1)->GetKnotPoint(0).Equals(Point3(20, 0, 0) - c.atOrigin, 2e-4f)) << c.vertex;
  }
}

// A shape whose splines have no segments (single knots) has no point to name: whatever the
// vertex, even one below 1 that a damaged scene may hold, the shape stays where it is.
TEST_F(SourceEval, APivotVertexOfAShapeWithoutSegmentsMovesNothing) {
  BezierShape shape;
  shape.AddSpline(new Spline3D(OpenPoly({{3, 4, 0}})));
  for (float vertex : {1.0f, 0.5f, -7.25f, 2.0f, 1e9f}) {
    BezierShape b = shape;
    snap->ApplyPivotVertex(b, vertex);
    EXPECT_TRUE(b.GetSpline(0)->GetKnotPoint(0).Equals(Point3(3, 4, 0))) << vertex;
  }
}

TEST_F(SourceEval, APivotVertexIsTakenAfterReverseAndScale) {
  struct Case {
    int reverse;
    float size;
    float vertex;
    std::vector<Point3> knots;
  };
  // The square-cornered U (0,0) (10,0) (10,10) (0,10), centred to (-5,-5) ... (-5,5).
  const Case cases[] = {
      {0, 100, 1.0f, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}},
      {1, 100, 1.0f, {{0, 0, 0}, {10, 0, 0}, {10, -10, 0}, {0, -10, 0}}},
      {0, 200, 2.0f, {{-20, 0, 0}, {0, 0, 0}, {0, 20, 0}, {-20, 20, 0}}},
      {0, 100, 2.5f, {{-10, -5, 0}, {0, -5, 0}, {0, 5, 0}, {-10, 5, 0}}},
  };
  AddSource(SplineNode("A", {OpenPoly({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}})}));
  Centred(0);
  Set(pb_PivotType, 0, 2);
  for (const Case& c : cases) {
    Set(pb_Reverse, 0, c.reverse);
    Set(pb_SizeX, 0, c.size);
    Set(pb_SizeY, 0, c.size);
    Set(pb_PivotVertex, 0, c.vertex);
    EvaluatingRefresh();
    ExpectKnots(*SourceShape(0).GetSpline(0), c.knots, "vertex " + std::to_string(c.vertex));
  }
}

// ---------------------------------------------------------------------------------------------
// The path

TEST_F(SourceEval, ThePathIsCentredAndTurnedByItsAxis) {
  struct Case {
    int axis;
    std::vector<Point3> knots;
  };
  // The L centred: (-10,-5) (10,-5) (10,5). Axis 0 turns (x,y,0) to (0,y,-x), axis 1 to (x,0,y).
  const Case cases[] = {
      {0, {{0, -5, 10}, {0, -5, -10}, {0, 5, -10}}},
      {1, {{-10, 0, -5}, {10, 0, -5}, {10, 0, 5}}},
      {2, {{-10, -5, 0}, {10, -5, 0}, {10, 5, 0}}},
  };
  INode* p = SplineNode("P", {L3()}, Point3(0, 0, 300));
  p->SetObjOffsetPos(Point3(7, 7, 7));  // a node pivot means nothing to the path
  block->SetValue(pb_path, 0, p);
  for (const Case& c : cases) {
    block->SetValue(pb_path_axis, 0, c.axis);
    EvaluatingRefresh();
    const ZR_node_shape& path = snap->current.path;
    EXPECT_EQ(path.node, p);
    EXPECT_EQ(path.valid, 1);
    EXPECT_EQ(path.owned, 1);
    EXPECT_EQ(path.vertexCount, 3);
    EXPECT_EQ(path.segmentCount, 2);
    EXPECT_TRUE(snap->pathCentre.Equals(Point3(10, 5, 0), kTol)) << Str(snap->pathCentre);
    ExpectKnots(*static_cast<SplineShape*>(path.shape)->shape.GetSpline(0), c.knots, "path axis " + std::to_string(c.axis));
  }
}

// ---------------------------------------------------------------------------------------------
// Sources placed relative to the first when there is no path

struct PlacementCase {
  const char* what;
  Matrix3 firstRot, secondRot;
  Point3 secondPos;
  Point3 relative;   // of the second source
  Point3 handleDir;  // the second source's X axis seen from the first
  Point3 extent;     // of the second source's 20 x 10 rectangle, seen from the first
};

TEST_F(SourceEval, WithoutAPathSourcesArePlacedInTheFrameOfTheFirst) {
  const Matrix3 none, rz = RotateZMatrix(kQuarter), rx = RotateXMatrix(kQuarter);
  const float handle = 0.05f * std::sqrt(500.0f);  // 5% of the rectangle's diagonal
  const PlacementCase cases[] = {
      {"both unrotated", none, none, {110, 20, 0}, {100, 0, 0}, {1, 0, 0}, {20, 10, 0}},
      {"both turned alike, the second along the first's X", rz, rz, {10, 120, 0}, {100, 0, 0}, {1, 0, 0}, {20, 10, 0}},
      {"only the second turned", none, rz, {110, 20, 0}, {100, 0, 0}, {0, 1, 0}, {10, 20, 0}},
      {"only the first turned", rz, none, {10, 120, 0}, {100, 0, 0}, {0, -1, 0}, {10, 20, 0}},
      {"turned about different axes", rz, rx, {10, 120, 0}, {100, 0, 0}, {0, -1, 0}, {0, 20, 10}},
  };
  INode* a = AddSource(SplineNode("A", {Rect()}));
  INode* b = AddSource(SplineNode("B", {Rect()}));
  for (int k : {0, 1}) Centred(k);
  for (const PlacementCase& c : cases) {
    Matrix3 ta = c.firstRot, tb = c.secondRot;
    ta.SetTrans(Point3(10, 20, 0));
    tb.SetTrans(c.secondPos);
    a->SetNodeTM(0, ta);
    b->SetNodeTM(0, tb);
    EvaluatingRefresh();
    const ZR_node_shape &first = Record(0), &second = Record(1);
    EXPECT_EQ(first.relativePosition, Point3()) << c.what;
    EXPECT_TRUE(first.handle.Equals(Point3(handle, 0, 0), kTol)) << c.what << ": " << Str(first.handle);
    EXPECT_TRUE(first.nodeTM.Equals(a->GetObjectTM(0))) << c.what;
    EXPECT_TRUE(second.nodeTM.Equals(b->GetObjectTM(0))) << c.what;
    EXPECT_TRUE(second.relativePosition.Equals(c.relative, kTol)) << c.what << ": " << Str(second.relativePosition);
    EXPECT_TRUE(second.handle.Equals(c.handleDir * handle, kTol)) << c.what << ": " << Str(second.handle);
    Box3 box;
    SourceShape(1).GetBoundingBox(box);
    EXPECT_TRUE(box.Width().Equals(c.extent, kTol)) << c.what << ": " << Str(box.Width());
    // The first source's shape stays in its own frame.
    SourceShape(0).GetBoundingBox(box);
    EXPECT_TRUE(box.Width().Equals(Point3(20, 10, 0), kTol)) << c.what;
  }
}

TEST_F(SourceEval, WithAValidPathSourcesAreNotPlaced) {
  INode* a = AddSource(SplineNode("A", {Rect()}));
  AddSource(SplineNode("B", {Rect()}, Point3(100, 0, 0)));
  a->SetNodeTM(0, TransMatrix(Point3(0, 50, 0)));
  EvaluatingRefresh();
  ASSERT_TRUE(Record(1).relativePosition.Equals(Point3(100, -50, 0), kTol));

  block->SetValue(pb_path, 0, SplineNode("P", {L3()}));
  EvaluatingRefresh();
  ASSERT_EQ(snap->current.path.valid, 1);
  for (int k : {0, 1}) {
    EXPECT_EQ(Record(k).relativePosition, Point3()) << k;
    EXPECT_TRUE(Record(k).nodeTM.IsIdentity()) << k;
  }
}

// ---------------------------------------------------------------------------------------------
// Objects that give no usable shape

struct ObjectCase {
  const char* what;
  std::function<Object*()> make;
  bool shape;  // the record holds a shape
  int valid;
  int knots, segments;
};

TEST_F(SourceEval, WhatAnObjectGivesDecidesTheRecord) {
  const ObjectCase cases[] = {
      {"circle", [] { return new CircleShape(10.0f); }, true, 1, 4, 4},
      {"circle of radius 0", [] { return new CircleShape(0.0f); }, false, 0, 0, 0},
      {"spline shape without splines", [] { return new SplineShape(); }, false, 0, 0, 0},
      {"a single knot",
       [] {
         auto* s = new SplineShape();
         s->shape.AddSpline(new Spline3D(OpenPoly({{3, 4, 0}})));
         return s;
       },
       true, 1, 1, 0},
      {"mesh", [] { return new MeshObject(); }, false, 0, 0, 0},
      {"no object", [] { return nullptr; }, false, 0, 0, 0},
  };
  for (const ObjectCase& c : cases) {
    block->ZeroCount(pb_NodeList);
    AddSource(c.make());
    Centred(0);
    EvaluatingRefresh();
    const ZR_node_shape& r = Record(0);
    EXPECT_EQ(r.shape != nullptr, c.shape) << c.what;
    EXPECT_EQ(r.valid, c.valid) << c.what;
    EXPECT_EQ(r.vertexCount, c.knots) << c.what;
    EXPECT_EQ(r.segmentCount, c.segments) << c.what;
    if (c.shape) {
      EXPECT_EQ(r.owned, 1) << c.what;
    }
  }
}

TEST_F(SourceEval, ASplineShapeThatIsNoShapeObjectIsUsedInPlaceAndNeverChanged) {
  auto* loose = new LooseSpline();
  loose->shape.AddSpline(new Spline3D(L3()));
  const Spline3D before = *loose->shape.GetSpline(0);
  AddSource(loose);
  // Every setting that would move an owned copy.
  block->SetValue(pb_Transform_Sources, 0, 1);
  Set(pb_PivotType, 0, 0);
  Set(pb_Reverse, 0, 1);
  Set(pb_SizeX, 0, 300.0f);
  Set(pb_RotationZ, 0, 45.0f);
  Set(pb_OffsetY, 0, 50.0f);
  for (int i = 0; i < 2; ++i) {
    EvaluatingRefresh();
    EXPECT_EQ(Record(0).shape, loose);
    EXPECT_EQ(Record(0).owned, 0);
    EXPECT_TRUE(*loose->shape.GetSpline(0) == before);
  }
  snap.reset();  // the scene's object is not the snapshot's to delete (sanitizer build)
  owner.snap = nullptr;
  EXPECT_TRUE(*loose->shape.GetSpline(0) == before);
}

TEST_F(SourceEval, AFailingSourceLeavesARecordWithoutAShape) {
  auto* probe = new ProbeShape();
  AddSource(probe);
  AddSource(SplineNode("B", {L3()}));
  EvaluatingRefresh();
  ASSERT_EQ(Record(0).valid, 1);

  probe->failure = std::make_exception_ptr(EvaluationError("probe shape failed"));
  EvaluatingRefresh();  // the copy made before is released (sanitizer build)
  EXPECT_EQ(Record(0).shape, nullptr);
  EXPECT_EQ(Record(0).valid, 0);
  EXPECT_EQ(Record(0).owned, 0);
  EXPECT_EQ(Record(0).vertexCount, 0);
  EXPECT_EQ(Record(1).valid, 1);  // the next source is still evaluated

  probe->failure = nullptr;
  EvaluatingRefresh();
  EXPECT_EQ(Record(0).valid, 1);
}

TEST_F(SourceEval, FaultsOfASourceAreNoEvaluationFailures) {
  auto* probe = new ProbeShape();
  AddSource(probe);
  probe->failure = std::make_exception_ptr(TabIndexError());
  EXPECT_THROW(EvaluatingRefresh(), TabIndexError);
  probe->failure = std::make_exception_ptr(std::bad_alloc());
  EXPECT_THROW(EvaluatingRefresh(), std::bad_alloc);
  probe->failure = nullptr;
  EvaluatingRefresh();
  EXPECT_EQ(Record(0).valid, 1);
}

// A node whose stack cannot be evaluated (a transform on a mesh) is a source without a shape.
TEST_F(SourceEval, AStackThatCannotBeEvaluatedGivesNoShape) {
  auto* stack = new DerivedObject(new MeshObject());
  stack->AddModifier(new XFormModifier());
  AddSource(stack);
  EvaluatingRefresh();
  EXPECT_EQ(Record(0).valid, 0);
  EXPECT_EQ(Record(0).shape, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Locked objects

TEST_F(SourceEval, ALockedObjectIsEvaluatedThroughAClone) {
  for (bool locked : {false, true}) {
    block->ZeroCount(pb_NodeList);
    auto* probe = new ProbeShape();
    if (locked) probe->SetAFlag(A_OBJECT_LOCKED);
    AddSource(probe);
    Centred(0);
    EvaluatingRefresh();
    EXPECT_EQ(probe->builds == 0, locked) << locked;  // the watcher's capture included
    EXPECT_EQ(Record(0).valid, 1) << locked;
    EXPECT_EQ(Record(0).owned, 1) << locked;
    ExpectKnots(*SourceShape(0).GetSpline(0), {{-5, -5, 0}, {5, -5, 0}, {5, 5, 0}}, locked ? "locked" : "unlocked");
  }
}

TEST_F(SourceEval, ALockedStackOrInPlaceShapeGivesACopyOfItsOwn) {
  // A locked modifier stack: its result lives in the clone, which goes once the copy is made.
  auto* base = new SplineShape();
  base->shape.AddSpline(new Spline3D(L3()));
  auto* stack = new DerivedObject(base);
  stack->AddModifier(new XFormModifier(ScaleMatrix(Point3(2, 2, 2))));
  stack->SetAFlag(A_OBJECT_LOCKED);
  AddSource(stack);
  Centred(0);
  // A locked shape that would otherwise be used in place.
  auto* loose = new LooseSpline();
  loose->shape.AddSpline(new Spline3D(L3()));
  loose->SetAFlag(A_OBJECT_LOCKED);
  AddSource(loose);
  EvaluatingRefresh();

  ASSERT_EQ(Record(0).valid, 1);
  ExpectKnots(*SourceShape(0).GetSpline(0), {{-20, -10, 0}, {20, -10, 0}, {20, 10, 0}}, "locked stack");
  ExpectKnots(*base->shape.GetSpline(0), {{0, 0, 0}, {20, 0, 0}, {20, 10, 0}}, "the stack's base");

  ASSERT_NE(Record(1).shape, nullptr);
  EXPECT_NE(Record(1).shape, loose);
  EXPECT_EQ(Record(1).owned, 1);
  ExpectKnots(*SourceShape(1).GetSpline(0), {{0, 0, 0}, {20, 0, 0}, {20, 10, 0}}, "copy of the locked shape");
}

// ---------------------------------------------------------------------------------------------
// Watchers

TEST_F(SourceEval, ARecordKeepsItsWatcherForTheSameNodeOnly) {
  INode* a = AddSource(SplineNode("A", {L3()}));
  EvaluatingRefresh();
  ZR_NotifyMgr* w = Record(0).watcher;
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->node, a);
  EXPECT_EQ(w->pblock, block.get());
  EXPECT_NE(w->captured, nullptr);

  w->changed = true;  // a mark that only this watcher carries
  EvaluatingRefresh();
  EXPECT_EQ(Record(0).watcher, w);
  EXPECT_TRUE(Record(0).watcher->changed);

  INode* b = SplineNode("B", {L3()});
  block->SetValue(pb_NodeList, 0, b, 0);
  EvaluatingRefresh();
  ZR_NotifyMgr* fresh = Record(0).watcher;
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->node, b);
  EXPECT_FALSE(fresh->changed);
  EXPECT_EQ(a->NumDependents(), 0);  // the old watcher let go of its node

  // A node replaced between two evaluations, with refreshes outside shape building between.
  fresh->changed = true;
  fresh->cycleActive = true;
  INode* c = SplineNode("C", {L3()});
  block->SetValue(pb_NodeList, 0, c, 0);
  snap->Refresh(0);
  EvaluatingRefresh();
  ASSERT_NE(Record(0).watcher, nullptr);
  EXPECT_EQ(Record(0).watcher->node, c);
  EXPECT_FALSE(Record(0).watcher->changed);
  EXPECT_FALSE(Record(0).watcher->cycleActive);
  EXPECT_EQ(b->NumDependents(), 0);
}

}  // namespace
