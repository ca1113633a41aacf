// Pick modes: starting, toggling, replacing and ending them (ExitMode on every end), clicks
// on nodes in the viewport with filters, overlapping and hidden nodes, right clicks, and
// nodes or callbacks that go away while a mode is active.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/host/interaction_test_util.h"

namespace {

// A pick mode that records what the host asks of it.
class Recording : public PickModeCallback, public PickNodeCallback {
 public:
  explicit Recording(int id = 1) : id_(id) {}

  bool HitTest(Interface* ip, HWND hWnd, ViewExp*, IPoint2 m, int) override {
    ++hitTests;
    return ip->PickNode(hWnd, m, this) != nullptr;
  }
  bool Pick(Interface*, ViewExp* vpt) override {
    INode* n = vpt->GetClosestHit();
    picked.push_back(n != nullptr ? n->GetName().str() : L"(none)");
    return pickEnds;
  }
  bool RightClick(Interface*, ViewExp*) override { return rightClickEnds; }
  void EnterMode(Interface*) override { ++entered; }
  void ExitMode(Interface* ip) override {
    ++exited;
    if (next != nullptr) ip->SetPickMode(std::exchange(next, nullptr));
  }
  PickNodeCallback* GetFilter() override { return this; }
  bool Filter(INode* node) override { return rejected.count(node->GetName().str()) == 0; }
  int GetPickModeID() override { return id_; }

  int entered = 0, exited = 0, hitTests = 0;
  std::vector<std::wstring> picked;
  std::set<std::wstring> rejected;
  bool pickEnds = false, rightClickEnds = true;
  PickModeCallback* next = nullptr;  // started from ExitMode

 private:
  int id_;
};

class PickModeTest : public interactiontest::InteractionTest {};

TEST_F(PickModeTest, EveryWayAModeEndsRunsExitModeOnce) {
  Recording a(3), b(4);
  ip.SetPickMode(&a);
  EXPECT_EQ(ip.GetPickMode(), &a);
  EXPECT_EQ(ip.GetActivePickModeID(), 3);
  ip.SetPickMode(&a);  // the second call with the active mode ends it
  EXPECT_EQ(ip.GetPickMode(), nullptr);
  EXPECT_EQ(ip.GetActivePickModeID(), 0);
  EXPECT_EQ(a.entered, 1);
  EXPECT_EQ(a.exited, 1);

  ip.SetPickMode(&a);
  ip.SetPickMode(&b);  // replaced
  EXPECT_EQ(a.exited, 2);
  EXPECT_EQ(ip.GetActivePickModeID(), 4);
  ip.ClearPickMode();
  ip.ClearPickMode();  // ended twice: nothing more
  EXPECT_EQ(b.exited, 1);

  b.rightClickEnds = false;
  ip.SetPickMode(&b);
  EXPECT_FALSE(ip.RightClickInViewport());
  EXPECT_EQ(ip.GetPickMode(), &b);
  b.rightClickEnds = true;
  EXPECT_TRUE(ip.RightClickInViewport());
  EXPECT_EQ(b.exited, 2);
  EXPECT_FALSE(ip.RightClickInViewport());  // no mode: nothing to end

  ip.SetPickMode(&a);
  ResetCOREInterface();  // a new scene ends it too
  EXPECT_EQ(a.exited, 3);
  EXPECT_EQ(ip.GetPickMode(), nullptr);
}

TEST_F(PickModeTest, ExitModeMayStartTheNextMode) {
  Recording a, b;
  a.next = &b;
  ip.SetPickMode(&a);
  ip.ClearPickMode();
  EXPECT_EQ(ip.GetPickMode(), &b);
  EXPECT_EQ(b.entered, 1);
}

TEST_F(PickModeTest, ADestroyedCallbackIsForgotten) {
  auto a = std::make_unique<Recording>();
  ip.SetPickMode(a.get());
  a.reset();
  EXPECT_EQ(ip.GetPickMode(), nullptr);
  ip.ClearPickMode();
  EXPECT_EQ(ip.ClickNodeInViewport(nullptr), PickClick::NoPickMode);
}

TEST_F(PickModeTest, ClicksPickTheNamedNodeAndTheFilterDecides) {
  // A and B overlap between x = 10 and 20; each is still clicked where it is alone.
  LineNode(L"A", Point3(0, 0, 0), Point3(20, 0, 0));
  INode* b = LineNode(L"B", Point3(10, 0, 0), Point3(30, 0, 0));
  INode* c = LineNode(L"C", Point3(0, 50, 0), Point3(0, 80, 0));
  INode* box = Node(L"Box", new MeshObject());
  Recording add;
  add.rejected = {L"Box"};
  EXPECT_EQ(ip.ClickNodeInViewport(c), PickClick::NoPickMode);

  ip.SetPickMode(&add);
  EXPECT_EQ(ip.ClickNodeInViewport(scene.FindNode(WStr(L"A"))), PickClick::Picked);
  EXPECT_EQ(ip.ClickNodeInViewport(b), PickClick::Picked);
  EXPECT_EQ(ip.ClickNodeInViewport(b), PickClick::Picked);
  EXPECT_EQ(ip.ClickNodeInViewport(box), PickClick::Missed);  // rejected: no Pick
  EXPECT_EQ(add.picked, (std::vector<std::wstring>{L"A", L"B", L"B"}));
  EXPECT_EQ(ip.GetPickMode(), &add);  // Pick returned false: the mode goes on
  EXPECT_EQ(ip.GetActiveViewExp()->GetClosestHit(), nullptr);  // only during the pick

  add.pickEnds = true;
  EXPECT_EQ(ip.ClickNodeInViewport(c), PickClick::Picked);
  EXPECT_EQ(ip.GetPickMode(), nullptr);
  EXPECT_EQ(add.exited, 1);
}

TEST_F(PickModeTest, AClickAimsAtTheNamedNodeWhereOthersLieOnIt) {
  // Three lines drawn on the same place: C first, then D, then R, which the filter rejects.
  INode* c = LineNode(L"C", Point3(0, 50, 0), Point3(0, 80, 0));
  INode* d = LineNode(L"D", Point3(0, 50, 0), Point3(0, 80, 0));
  INode* r = LineNode(L"R", Point3(0, 50, 0), Point3(0, 80, 0));
  Recording add;
  add.rejected = {L"R"};
  ip.SetPickMode(&add);
  EXPECT_EQ(ip.ClickNodeInViewport(r), PickClick::Missed);  // not C or D beneath it
  EXPECT_EQ(ip.ClickNodeInViewport(d), PickClick::Picked);
  EXPECT_EQ(ip.ClickNodeInViewport(c), PickClick::Picked);
  EXPECT_EQ(add.picked, (std::vector<std::wstring>{L"D", L"C"}));
  EXPECT_EQ(ip.GetPickMode(), &add);
}

TEST_F(PickModeTest, PickNodeFindsTheClosestVisibleNode) {
  INode* a = LineNode(L"A", Point3(0, 0, 0), Point3(100, 0, 0));
  INode* b = LineNode(L"B", Point3(0, 3, 0), Point3(100, 3, 0));
  GraphicsWindow& gw = *ip.GetActiveViewExp()->getGW();
  const IPoint2 nearA = gw.worldToScreen(Point3(50, 1, 0));
  const IPoint2 nearB = gw.worldToScreen(Point3(50, 2, 0));
  EXPECT_EQ(ip.PickNode(nullptr, nearA), a);
  EXPECT_EQ(ip.GetActiveViewExp()->GetClosestHit(), a);
  EXPECT_EQ(ip.PickNode(nullptr, nearB), b);
  EXPECT_EQ(ip.PickNode(nullptr, gw.worldToScreen(Point3(50, 60, 0))), nullptr);
  b->Hide(true);
  EXPECT_EQ(ip.PickNode(nullptr, nearB), a);
  a->Hide(true);
  EXPECT_EQ(ip.PickNode(nullptr, nearB), nullptr);
}

TEST_F(PickModeTest, PickNodeFindsACurveWhereItBulgesBeyondItsKnots) {
  // Two splines: a far straight one first, then an arc from (0,0) to (100,0) whose handles
  // lift its middle to (50, 75), far from both knots and their chord.
  auto* shape = new SplineShape();
  Spline3D* far = shape->shape.NewSpline();
  far->AddKnot(SplineKnot(KTYPE_CORNER, LTYPE_LINE, Point3(0, -200, 0), Point3(0, -200, 0), Point3(0, -200, 0)));
  far->AddKnot(SplineKnot(KTYPE_CORNER, LTYPE_LINE, Point3(100, -200, 0), Point3(100, -200, 0), Point3(100, -200, 0)));
  Spline3D* arc = shape->shape.NewSpline();
  arc->AddKnot(SplineKnot(KTYPE_BEZIER_CORNER, LTYPE_CURVE, Point3(0, 0, 0), Point3(0, 0, 0), Point3(0, 100, 0)));
  arc->AddKnot(SplineKnot(KTYPE_BEZIER_CORNER, LTYPE_CURVE, Point3(100, 0, 0), Point3(100, 100, 0), Point3(100, 0, 0)));
  shape->shape.UpdateSels();
  INode* n = Node(L"Arc", shape);
  n->SetNodeTM(0, TransMatrix(Point3(10, 20, 0)));
  GraphicsWindow& gw = *ip.GetActiveViewExp()->getGW();
  struct Case {
    Point3 world;
    bool hit;
  } cases[] = {
      {{60, 95, 0}, true},    // the arc's top, moved with the node
      {{60, -180, 0}, true},  // the far spline
      {{60, 20, 0}, false},   // the chord of the arc's knots
      {{60, 150, 0}, false},  // above the arc, inside no line's reach
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.world.y);
    EXPECT_EQ(ip.PickNode(nullptr, gw.worldToScreen(c.world)) == n, c.hit);
  }
}

TEST_F(PickModeTest, NodesDeletedDuringAModeAreNeverHandedOut) {
  INode* a = LineNode(L"A", Point3(0, 0, 0), Point3(20, 0, 0));
  Recording add;
  ip.SetPickMode(&add);
  GraphicsWindow& gw = *ip.GetActiveViewExp()->getGW();
  ASSERT_EQ(ip.PickNode(nullptr, gw.worldToScreen(Point3(10, 0, 0))), a);
  Tab<INode*> t = TabOf({a});
  ip.DeleteNodes(t);
  EXPECT_EQ(ip.GetActiveViewExp()->GetClosestHit(), nullptr);
  EXPECT_EQ(ip.ClickNodeInViewport(a), PickClick::Missed);  // only its address is looked at
  theHold.Undo();
  EXPECT_EQ(ip.ClickNodeInViewport(a), PickClick::Picked);
  scene.DeleteNode(a);
  EXPECT_EQ(ip.ClickNodeInViewport(a), PickClick::Missed);
  EXPECT_EQ(add.picked, std::vector<std::wstring>{L"A"});
  EXPECT_EQ(ip.GetPickMode(), &add);
}

}  // namespace
