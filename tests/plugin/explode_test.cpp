// The explode tool: pieces per copy placed where the copies are drawn, the group, replacing
// a previous explode, undo, and nodes of an explode deleted meanwhile.

#include <algorithm>
#include <cmath>
#include <ostream>
#include <stdexcept>
#include <string>

#include "host/core/broadcast.h"
#include "host/scene/derived_object.h"
#include "host/windows/user_actions.h"
#include "plugin/explode.h"
#include "plugin_fixture.h"
#include "ui/distribution_rollout.h"

using namespace plugintest;

namespace {

const Spline3D kSquare = Poly({{-5, -5, 0}, {5, -5, 0}, {5, 5, 0}, {-5, 5, 0}}, true);
const Spline3D kBar = Poly({{-2, 0, 0}, {2, 0, 0}, {2, 1, 0}});

bool Near(const Point3& a, const Point3& b, float eps = 1e-3f) { return (a - b).Length() <= eps; }

// The base spline shape of a node, under its modifiers.
SplineShape* PieceShape(INode* n) {
  Object* o = n->GetObjectRef();
  if (auto* d = dynamic_cast<DerivedObject*>(o)) o = d->GetObjRef();
  return dynamic_cast<SplineShape*>(o);
}

// One section between two shapes of two splines each, along a path 100 long with a spacing
// of 25: the two key copies and three morphs.
struct ExplodeScene : PluginFixture {
  INode* node = nullptr;
  Tressor* t = nullptr;

  void SetUp() override {
    t = NewTressor(L"T", &node);
    INode* a = SplineNode(L"A", {kSquare, kBar});
    INode* b = SplineNode(L"B", {kSquare, kBar}, Point3(40, 0, 0));
    INode* path = SplineNode(L"P", {Poly({{0, 0, 0}, {100, 0, 0}})});
    Append(t, a);
    Append(t, b);
    t->pblock2->SetValue(pb_path, 0, path);
    t->pblock2->SetValue(pb_Density, 0, 400.0f);
    // The object sits turned and moved, its object offset moved too.
    node->SetNodeTM(0, RotateZMatrix(0.6f) * TransMatrix(Point3(7, -3, 2)));
    node->SetObjOffsetPos(Point3(1, 2, 3));
    t->BeginEditParams(GetCOREInterface(), 0, nullptr);
    Evaluate(node);
  }
  void TearDown() override {
    if (t->ip != nullptr) t->EndEditParams(GetCOREInterface(), 0, nullptr);
  }

  std::vector<INode*> Pieces() const {
    std::vector<INode*> out;
    for (int i = 0; i < t->pblock2->Count(pb_ExplodeNodes); ++i) out.push_back(t->pblock2->GetINode(pb_ExplodeNodes, 0, i));
    return out;
  }
  INode* Group() const { return t->pblock2->GetINode(pb_ExplodeGroup); }

  // Every knot of every piece lies, in the world, on a knot of an output spline as the object
  // draws it, moved by `shift`.
  void ExpectPiecesWhereDrawn(const Point3& shift) {
    const Matrix3 m = node->GetObjectTM(0);
    for (INode* p : Pieces()) {
      ASSERT_NE(p, nullptr);
      const Matrix3 pm = p->GetObjectTM(0);
      const BezierShape& s = PieceShape(p)->shape;
      for (int i = 0; i < s.SplineCount(); ++i) {
        const Spline3D& sp = *s.GetSpline(i);
        bool matched = false;
        for (int j = 0; j < t->shape.SplineCount() && !matched; ++j) {
          const Spline3D& o = *t->shape.GetSpline(j);
          if (o.KnotCount() != sp.KnotCount()) continue;
          matched = true;
          for (int k = 0; k < o.KnotCount(); ++k)
            matched = matched && Near(sp.GetKnotPoint(k) * pm, o.GetKnotPoint(k) * m + shift) &&
                      Near(sp.GetOutVec(k) * pm, o.GetOutVec(k) * m + shift);
        }
        EXPECT_TRUE(matched) << p->GetName().str() << " spline " << i;
      }
    }
  }
};

TEST_F(ExplodeScene, MakesOneGroupedPiecePerCopyWhereTheCopyIsDrawn) {
  ASSERT_EQ(t->shape.SplineCount(), 10);
  ExplodeCopies(*t, false);
  const std::vector<INode*> pieces = Pieces();
  ASSERT_EQ(pieces.size(), 5u);
  EXPECT_EQ(pieces[0]->GetName(), WStr(L"T_explode"));
  EXPECT_EQ(pieces[4]->GetName(), WStr(L"T_explode04"));
  INode* head = Group();
  ASSERT_NE(head, nullptr);
  EXPECT_TRUE(head->IsGroupHead());
  EXPECT_EQ(head->GetName(), WStr(L"T_group"));
  for (INode* p : pieces) {
    EXPECT_EQ(PieceShape(p)->shape.SplineCount(), 2);
    EXPECT_EQ(p->GetParentNode(), head);
    EXPECT_TRUE(p->Selected());
  }
  EXPECT_FALSE(node->Selected());
  ExpectPiecesWhereDrawn(Point3());
  // Made from the last copy of the sorted table to the first.
  const ZR_Shape_Orders& last = t->shapeOrders[t->shapeOrders.Count() - 1];
  const Spline3D& drawn = *t->shape.GetSpline(last.copyIndex);
  const Spline3D& first = *PieceShape(pieces[0])->shape.GetSpline(0);
  EXPECT_TRUE(Near(first.GetKnotPoint(1) * pieces[0]->GetObjectTM(0), drawn.GetKnotPoint(1) * node->GetObjectTM(0)));
  EXPECT_EQ(theHold.UndoNames().back(), WStr(L"Explode"));
  // Each piece's pivot lays its plane flat: the copies stand across the path.
  for (INode* p : pieces) {
    const BezierShape& s = PieceShape(p)->shape;
    for (int i = 0; i < s.SplineCount(); ++i)
      for (int k = 0; k < s.GetSpline(i)->KnotCount(); ++k) EXPECT_NEAR(s.GetSpline(i)->GetKnotPoint(k).z, 0.0f, 1e-3f);
  }
  EXPECT_FALSE(pieces[0]->GetNodeTM(0).Equals(node->GetObjectTM(0), 1e-3f));

  // With the option off the previous pieces stay and are forgotten.
  ExplodeCopies(*t, false);
  const std::vector<INode*> now = Pieces();
  ASSERT_EQ(now.size(), 5u);
  for (INode* p : pieces) {
    EXPECT_TRUE(scene().Contains(p));
    EXPECT_TRUE(std::find(now.begin(), now.end(), p) == now.end());
  }
  EXPECT_NE(Group(), head);
  EXPECT_EQ(Group()->GetName(), WStr(L"T_group01"));
}

// The Distribution rollout's buttons: explode, explode again replacing, select the pieces.
TEST_F(ExplodeScene, TheRolloutButtonsRunTheTool) {
  const TR_ExplodeService previous = SetExplodeService({});
  InstallExplodeService();
  t->pblock2->GetDesc()->SetUserDlgProc(2, new TressorDistributionDlgProc(t));
  HWND dlg = t->reader->distributionRollout;
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(UserClick(dlg, 1100), UserResult::Done);
  ASSERT_EQ(Pieces().size(), 5u);
  const INode* first = Pieces()[0];
  const Point3 d(0, 0, 12);
  Group()->SetNodeTM(0, Group()->GetNodeTM(0) * TransMatrix(d));
  EXPECT_EQ(UserClick(dlg, 1179), UserResult::Done);
  ASSERT_EQ(Pieces().size(), 5u);
  EXPECT_NE(Pieces()[0], first);
  ExpectPiecesWhereDrawn(d);
  GetCOREInterface()->SelectNode(node);
  EXPECT_EQ(UserClick(dlg, 1178), UserResult::Done);
  EXPECT_EQ(GetCOREInterface()->GetSelNodeCount(), 5);
  SetExplodeService(previous);
}

TEST_F(ExplodeScene, ReplacingKeepsTheMovedGroupAndThePiecesModifiers) {
  ExplodeCopies(*t, false);
  const std::vector<INode*> old = Pieces();
  const uint32_t oldHead = Group()->GetHandle();
  const Point3 d(10, 20, -5);
  const Matrix3 moved = Group()->GetNodeTM(0) * TransMatrix(d);
  Group()->SetNodeTM(0, moved);
  auto* mod = new XFormModifier(Matrix3());
  GetCOREInterface()->SelectNode(old[0]);
  ASSERT_TRUE(GetCOREInterface()->AddModifier(mod));
  auto* second = new XFormModifier(Matrix3());
  ASSERT_TRUE(GetCOREInterface()->AddModifier(second));
  INode* other = SplineNode(L"Other", {kBar});
  GetCOREInterface()->SelectNode(other);

  ExplodeCopies(*t, true);
  for (INode* n : old) EXPECT_EQ(GetCOREInterface()->GetINodeByHandle(n->GetHandle()), nullptr);
  EXPECT_EQ(GetCOREInterface()->GetINodeByHandle(oldHead), nullptr);
  ASSERT_EQ(Pieces().size(), 5u);
  ASSERT_NE(Group(), nullptr);
  EXPECT_TRUE(Group()->GetNodeTM(0).Equals(moved, 1e-4f));
  ExpectPiecesWhereDrawn(d);
  for (INode* p : Pieces()) {
    auto* stack = dynamic_cast<DerivedObject*>(p->GetObjectRef());
    ASSERT_NE(stack, nullptr);
    ASSERT_EQ(stack->NumModifiers(), 2);
    EXPECT_EQ(stack->GetModifier(0), mod);  // shared, in the same order
    EXPECT_EQ(stack->GetModifier(1), second);
  }
  // The selection is given back as it was.
  EXPECT_EQ(GetCOREInterface()->GetSelNodeCount(), 1);
  EXPECT_TRUE(other->Selected());
}

TEST_F(ExplodeScene, WithoutTheGroupTheNewPiecesTakeThePreviousPiecesCentre) {
  ExplodeCopies(*t, false);
  Tab<INode*> head;
  head.Append(Group());
  GetCOREInterface()->UngroupNodes(&head);
  EXPECT_EQ(Group(), nullptr);
  const Point3 d(0, 30, 0);
  for (INode* p : Pieces()) p->SetNodeTM(0, p->GetNodeTM(0) * TransMatrix(d));
  ExplodeCopies(*t, true);
  ASSERT_EQ(Pieces().size(), 5u);
  ExpectPiecesWhereDrawn(d);
}

TEST_F(ExplodeScene, UndoRemovesWhatAnExplodeMadeAndBringsBackWhatItReplaced) {
  ExplodeCopies(*t, false);
  std::vector<uint32_t> first;
  for (INode* p : Pieces()) first.push_back(p->GetHandle());
  const uint32_t firstHead = Group()->GetHandle();
  ExplodeCopies(*t, true);
  std::vector<uint32_t> second;
  for (INode* p : Pieces()) second.push_back(p->GetHandle());

  ASSERT_TRUE(theHold.Undo());
  for (uint32_t h : second) EXPECT_EQ(GetCOREInterface()->GetINodeByHandle(h), nullptr);
  ASSERT_EQ(Pieces().size(), 5u);
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(Pieces()[i]->GetHandle(), first[i]);
  ASSERT_NE(Group(), nullptr);
  EXPECT_EQ(Group()->GetHandle(), firstHead);

  ASSERT_TRUE(theHold.Undo());
  EXPECT_EQ(t->pblock2->Count(pb_ExplodeNodes), 0);
  EXPECT_EQ(Group(), nullptr);
  for (uint32_t h : first) EXPECT_EQ(GetCOREInterface()->GetINodeByHandle(h), nullptr);
  EXPECT_EQ(GetCOREInterface()->GetINodeByHandle(firstHead), nullptr);

  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(Pieces().size(), 5u);
  ExpectPiecesWhereDrawn(Point3());
  // A replacing explode after the redo works on the nodes brought back.
  ExplodeCopies(*t, true);
  EXPECT_EQ(Pieces().size(), 5u);
}

// Pieces, the group or the piece with the modifiers deleted (and their undo forgotten, so
// that they are really gone) before the next explode.
struct DeletedCase {
  const char* what;
  bool group, firstPiece, lastPiece;
};

void PrintTo(const DeletedCase& c, std::ostream* os) { *os << c.what; }

struct ExplodeAfterDeletion : ExplodeScene, ::testing::WithParamInterface<DeletedCase> {};

Point3 Centre(const std::vector<INode*>& nodes) {
  Box3 box;
  for (INode* n : nodes) box += n->GetNodeTM(0).GetTrans();
  return box.Center();
}

TEST_P(ExplodeAfterDeletion, SkipsWhatIsGone) {
  const DeletedCase& c = GetParam();
  ExplodeCopies(*t, false);
  std::vector<INode*> pieces = Pieces();
  GetCOREInterface()->SelectNode(pieces[0]);
  GetCOREInterface()->AddModifier(new XFormModifier(Matrix3()));
  const Point3 all = Centre(pieces);
  Tab<INode*> doomed;
  if (c.group) doomed.Append(Group());
  if (c.firstPiece) doomed.Append(pieces[0]);
  if (c.lastPiece) doomed.Append(pieces[4]);
  std::vector<INode*> kept;
  for (INode* p : pieces)
    if ((p != pieces[0] || !c.firstPiece) && (p != pieces[4] || !c.lastPiece)) kept.push_back(p);
  // Without the group the new pieces are centred where the remaining ones are.
  const Point3 shift = c.group ? Centre(kept) - all : Point3();
  GetCOREInterface()->DeleteNodes(doomed);
  theHold.Reset();

  ExplodeCopies(*t, true);
  ASSERT_EQ(Pieces().size(), 5u);
  EXPECT_NE(Group(), nullptr);
  ExpectPiecesWhereDrawn(shift);
  int exploded = 0;  // only the new pieces are left of the explodes
  for (int i = 0; i < scene().NodeCount(); ++i)
    if (scene().GetNode(i)->GetName().str().starts_with(L"T_explode")) ++exploded;
  EXPECT_EQ(exploded, 5);
  ASSERT_TRUE(theHold.Undo());
  // The undo brings back the remaining pieces; the deleted ones stay empty entries.
  int alive = 0;
  for (INode* p : Pieces())
    if (p != nullptr) {
      ++alive;
      EXPECT_TRUE(std::find(kept.begin(), kept.end(), p) != kept.end());
    }
  EXPECT_EQ(alive, static_cast<int>(kept.size()));
}

INSTANTIATE_TEST_SUITE_P(Explode, ExplodeAfterDeletion,
                         ::testing::Values(DeletedCase{"first piece", false, true, false},
                                           DeletedCase{"group", true, false, false},
                                           DeletedCase{"group and pieces", true, true, true}));

// With nothing to replace the pieces stay where the copies are drawn; node parameters set by
// hand, a plain node as the group and the object's own node among the pieces, are neither
// deleted nor taken for a previous placement.
TEST_F(ExplodeScene, ReplacingWithNothingToReplace) {
  ExplodeCopies(*t, true);
  EXPECT_EQ(Pieces().size(), 5u);
  ExpectPiecesWhereDrawn(Point3());
}

TEST_F(ExplodeScene, ReplacingLeavesForeignNodesAlone) {
  INode* plain = SplineNode(L"Plain", {kBar});
  t->pblock2->SetValue(pb_ExplodeGroup, 0, plain);
  t->pblock2->Append(pb_ExplodeNodes, 1, &node);
  ExplodeCopies(*t, true);
  EXPECT_TRUE(scene().Contains(plain));
  EXPECT_TRUE(scene().Contains(node));
  EXPECT_EQ(Pieces().size(), 5u);
  ExpectPiecesWhereDrawn(Point3());
}

TEST_F(ExplodeScene, StopsWithoutRolloutsButStillReplaces) {
  ExplodeCopies(*t, false);
  const uint32_t piece = Pieces()[0]->GetHandle();
  t->EndEditParams(GetCOREInterface(), 0, nullptr);
  ExplodeCopies(*t, false);
  EXPECT_EQ(t->pblock2->Count(pb_ExplodeNodes), 0);
  EXPECT_NE(GetCOREInterface()->GetINodeByHandle(piece), nullptr);  // option off: left as they were
  t->BeginEditParams(GetCOREInterface(), 0, nullptr);
  ExplodeCopies(*t, false);
  t->EndEditParams(GetCOREInterface(), 0, nullptr);
  const uint32_t replaced = Pieces()[0]->GetHandle();
  ExplodeCopies(*t, true);
  EXPECT_EQ(GetCOREInterface()->GetINodeByHandle(replaced), nullptr);
  EXPECT_EQ(t->pblock2->Count(pb_ExplodeNodes), 0);
  EXPECT_EQ(theHold.UndoNames().back(), WStr(L"Explode"));
  ASSERT_TRUE(theHold.Undo());
  EXPECT_NE(GetCOREInterface()->GetINodeByHandle(replaced), nullptr);
}

TEST_F(ExplodeScene, TheObjectsOwnModifiersAreLeftOutAndEnabledAgain) {
  auto* lift = new XFormModifier(TransMatrix(Point3(0, 0, 50)));
  GetCOREInterface()->SelectNode(node);
  ASSERT_TRUE(GetCOREInterface()->AddModifier(lift));
  ExplodeCopies(*t, false);
  ASSERT_EQ(Pieces().size(), 5u);
  ExpectPiecesWhereDrawn(Point3());  // the object's own output, not lifted
  EXPECT_TRUE(lift->IsEnabled());
}

// A fault in the middle of the tool: thrown by a watcher of the object's node when the node
// changes while recording is suspended (the tool turns the node's modifiers off), or by a
// handler of the host's node-added broadcast (the tool makes the pieces).
struct Tripwire : ReferenceMaker {
  explicit Tripwire(INode* n) { ReplaceReference(0, n); }
  ~Tripwire() override { DeleteAllRefsFromMe(); }
  RefResult NotifyRefChanged(const Interval&, ReferenceTarget*, PartID&, RefMessage m, bool) override {
    if (armed && m == REFMSG_CHANGE && theHold.Suspended()) throw std::runtime_error("fault while suspended");
    return REF_SUCCEED;
  }
  bool armed = false;
};

void ThrowOnNodeAdded(void*, NotifyInfo*) { throw std::runtime_error("fault while making pieces"); }

TEST_F(ExplodeScene, AFaultInTheMiddleLeavesNoStepOpenNothingSuspendedAndModifiersOn) {
  auto* lift = new XFormModifier(TransMatrix(Point3(0, 0, 50)));
  GetCOREInterface()->SelectNode(node);
  ASSERT_TRUE(GetCOREInterface()->AddModifier(lift));
  ExplodeCopies(*t, false);
  std::vector<uint32_t> first;
  for (INode* p : Pieces()) first.push_back(p->GetHandle());
  const uint32_t head = Group()->GetHandle();
  const std::vector<WStr> steps = theHold.UndoNames();
  const int nodes = scene().NodeCount();

  for (const char* where : {"suspended", "making pieces"}) {
    Tripwire tripwire(node);
    const bool suspended = std::string(where) == "suspended";
    tripwire.armed = suspended;
    if (!suspended) RegisterNotification(ThrowOnNodeAdded, nullptr, NOTIFY_NODE_ADDED);
    EXPECT_THROW(ExplodeCopies(*t, true), std::runtime_error) << where;
    UnRegisterNotification(ThrowOnNodeAdded, nullptr);
    tripwire.armed = false;

    EXPECT_EQ(theHold.Depth(), 0u) << where;
    EXPECT_EQ(theHold.SuperDepth(), 0u) << where;
    EXPECT_FALSE(theHold.Suspended()) << where;
    EXPECT_TRUE(lift->IsEnabled()) << where;
    // Nothing of the failed explode stays: the previous pieces and group are back.
    EXPECT_EQ(theHold.UndoNames(), steps) << where;
    EXPECT_EQ(scene().NodeCount(), nodes) << where;
    ASSERT_EQ(Pieces().size(), first.size()) << where;
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(Pieces()[i]->GetHandle(), first[i]) << where;
    ASSERT_NE(Group(), nullptr) << where;
    EXPECT_EQ(Group()->GetHandle(), head) << where;
  }
  // The tool works again afterwards, as one step.
  ExplodeCopies(*t, true);
  EXPECT_EQ(Pieces().size(), 5u);
  EXPECT_EQ(theHold.UndoNames().size(), steps.size() + 1);
}

TEST_F(ExplodeScene, SelectExplodedSelectsTheLastPieces) {
  ExplodeCopies(*t, false);
  GetCOREInterface()->SelectNode(node);
  SelectExploded(*t);
  EXPECT_FALSE(node->Selected());
  EXPECT_EQ(GetCOREInterface()->GetSelNodeCount(), 5);
  for (INode* p : Pieces()) EXPECT_TRUE(p->Selected());
  EXPECT_EQ(theHold.UndoNames().back(), WStr(t->RolloutString(kSelectExplodedUndoName)));
  ASSERT_TRUE(theHold.Undo());
  EXPECT_TRUE(node->Selected());
}

TEST_F(PluginFixture, AnObjectWithoutANodeExplodesNothing) {
  auto* obj = static_cast<Tressor*>(ThePluginRegistry().Create(SHAPE_CLASS_ID, TRESSOR_CLASS_ID));
  ExplodeCopies(*obj, true);
  SelectExploded(*obj);
  EXPECT_TRUE(theHold.UndoNames().empty());
  delete obj;
}

TEST(PivotFrame, LaysThePlaneOfTheShapeFlat) {
  struct Case {
    const char* what;
    Matrix3 turn;
  };
  const Spline3D l = Poly({{0, 0, 0}, {4, 0, 0}, {4, 3, 0}});
  for (const Case& c : {Case{"flat", Matrix3()}, Case{"upright", RotateXMatrix(1.5707964f)},
                        Case{"tilted", RotateYMatrix(0.7f) * RotateZMatrix(0.3f)},
                        Case{"upside down", RotateXMatrix(3.14159265f)}}) {
    SCOPED_TRACE(c.what);
    BezierShape s;
    s.AddSpline(new Spline3D(l));
    s.Transform(c.turn);
    const Matrix3 p = PivotFrame(s);
    s.Transform(p);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(s.GetSpline(0)->GetKnotPoint(k).z, 0.0f, 1e-4f);
    if (std::string(c.what) == "flat") {
      EXPECT_TRUE(p.IsIdentity());
    }
  }
  // Straight splines tell no plane.
  BezierShape straight;
  straight.AddSpline(new Spline3D(Poly({{0, 0, 0}, {0, 0, 5}, {0, 0, 9}})));
  straight.AddSpline(new Spline3D(Poly({{1, 1, 1}}, true)));
  EXPECT_TRUE(PivotFrame(straight).IsIdentity());
}

}  // namespace
