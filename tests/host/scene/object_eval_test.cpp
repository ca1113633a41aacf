// Object kinds and evaluation: the procedural circle and its conversion, the mesh that is no
// shape, deep clones, object flags, and the modifier stack.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <stdexcept>

#include "host/scene/derived_object.h"
#include "host/scene/evaluation_error.h"
#include "host/scene/object.h"
#include "host/scene/scene.h"
#include "tests/host/scene_test_util.h"

using scenetest::Line;
using scenetest::Near;
using scenetest::Recorder;

namespace {

// Checks what scene objects evaluate to, mostly by reading the end point of the first spline.
// LastKnot gets that point from an object and returns NaN coordinates when there is no spline, so
// a wrong result fails the comparison instead of crashing. The stack tests share a fixture: a
// scene holds a node, the node refers to a stack, and the stack holds a line and two transforms.
// Evaluating the node passes the line through whichever transforms are enabled. Objects outside
// the scene live as locals or in a unique_ptr, since no scene deletes them.
Point3 LastKnot(const Object* obj) {
  const auto* s = dynamic_cast<const SplineShape*>(obj);
  if (s == nullptr || s->shape.SplineCount() == 0) return Point3(NAN, NAN, NAN);
  const Spline3D* sp = s->shape.GetSpline(0);
  return sp->GetKnotPoint(sp->KnotCount() - 1);
}

// ---------------------------------------------------------------------------------------------
// CircleShape

TEST(CircleShape, MakesOneClosedCounterClockwiseSplineOnTheCircle) {
  CircleShape circle(5.0f);
  BezierShape out;
  out.NewSpline();  // replaced, not added to
  circle.MakeBezier(0, out);
  ASSERT_EQ(out.SplineCount(), 1);
  const Spline3D& s = *out.GetSpline(0);
  ASSERT_EQ(s.KnotCount(), 4);
  EXPECT_TRUE(s.Closed());
  EXPECT_TRUE(Near(s.GetKnotPoint(0), Point3(5, 0, 0)));
  EXPECT_TRUE(Near(s.GetKnotPoint(1), Point3(0, 5, 0)));
  // Cubic segments only approximate a circle. With the usual handle length a quarter arc strays by
  // about 2.7e-4 of the radius, so the bound of 3e-4, or 0.0015 at radius 5, admits that error and
  // little more.
  for (int seg = 0; seg < 4; ++seg)
    for (float t : {0.25f, 0.5f, 0.75f}) EXPECT_NEAR(s.InterpBezier3D(seg, t).Length(), 5.0f, 5.0f * 3e-4f);
  EXPECT_NEAR(s.SplineLength(), 2.0f * std::numbers::pi_v<float> * 5.0f, 0.01f);
}

TEST(CircleShape, ARadiusThatIsNotPositiveLeavesNothing) {
  // NaN fails every ordered comparison, so a test written as "radius <= 0" would let it through.
  // Starting from radius 3 shows that a bad value sets the radius to zero and does not leave the
  // old one in place.
  for (float r : {0.0f, -2.0f, NAN}) {
    SCOPED_TRACE(r);
    CircleShape circle(3.0f);
    circle.SetRadius(r);
    EXPECT_EQ(circle.GetRadius(), 0.0f);
    EXPECT_EQ(circle.NumberOfCurves(0), 0);
    BezierShape out;
    circle.MakeBezier(0, out);
    EXPECT_EQ(out.SplineCount(), 0);
    PolyShape poly;
    circle.MakePolyShape(0, poly);
    EXPECT_EQ(poly.numLines(), 0);
  }
}

TEST(CircleShape, SetRadiusTellsDependentsOfAGeometryChange) {
  CircleShape circle(1.0f);
  Recorder watcher(&circle);
  circle.SetRadius(2.0f);
  // One call must give exactly one message; a second one would make dependents do their work
  // twice.
  ASSERT_EQ(watcher.heard.size(), 1u);
  EXPECT_EQ(watcher.heard[0].message, REFMSG_CHANGE);
  EXPECT_EQ(watcher.heard[0].part, PART_GEOM);
}

TEST(CircleShape, IsNoSplineShapeButConvertsToANewOneWithItsSettings) {
  CircleShape circle(2.0f);
  circle.interp.steps = 2;
  circle.render.thickness = 4.0f;
  EXPECT_TRUE(circle.IsShapeObject());
  EXPECT_FALSE(circle.IsSubClassOf(SPLINESHAPE_CLASS_ID));
  EXPECT_TRUE(circle.CanConvertToType(SPLINESHAPE_CLASS_ID));
  EXPECT_FALSE(circle.CanConvertToType(MESHOBJECT_CLASS_ID));
  EXPECT_EQ(circle.ConvertToType(0, MESHOBJECT_CLASS_ID), nullptr);
  // Asking for the class it already has returns the object itself, not a copy. Code that deletes
  // conversion results must compare the pointers first, or it would delete the source.
  EXPECT_EQ(circle.ConvertToType(0, CIRCLESHAPE_CLASS_ID), &circle);

  // Conversion to another class makes a new object that belongs to the caller, hence the
  // unique_ptr.
  std::unique_ptr<Object> converted(circle.ConvertToType(0, SPLINESHAPE_CLASS_ID));
  auto* spline = dynamic_cast<SplineShape*>(converted.get());
  ASSERT_NE(spline, nullptr);
  EXPECT_EQ(spline->interp, circle.interp);
  EXPECT_EQ(spline->render, circle.render);
  BezierShape expected;
  circle.MakeBezier(0, expected);
  ASSERT_EQ(spline->shape.SplineCount(), 1);
  EXPECT_EQ(*spline->shape.GetSpline(0), *expected.GetSpline(0));

  // Its polylines follow its own interpolation: 4 knots and 2 steps in each of 4 segments.
  PolyShape poly;
  // With optimize off each segment keeps both of its steps. The count is then 4 + 4 * 2 = 12, and
  // the closed line does not repeat its first point at the end.
  circle.interp.optimize = false;
  circle.MakePolyShape(0, poly);
  ASSERT_EQ(poly.numLines(), 1);
  EXPECT_EQ(poly.lines[0].numPts(), 4 + 4 * 2);
}

// ---------------------------------------------------------------------------------------------
// MeshObject, clones and flags

TEST(MeshObject, IsNoShapeAndConvertsToNothingElse) {
  MeshObject box(2, 4, 6);
  EXPECT_FALSE(box.IsShapeObject());
  EXPECT_FALSE(box.CanConvertToType(SPLINESHAPE_CLASS_ID));
  EXPECT_EQ(box.ConvertToType(0, SPLINESHAPE_CLASS_ID), nullptr);
  ASSERT_EQ(box.verts.size(), 8u);
  // The box is centred on the origin, so sizes 2, 4, 6 put the corners at plus or minus 1, 2, 3.
  // Taking absolute values folds all eight corners onto (1, 2, 3).
  for (const Point3& v : box.verts) EXPECT_EQ(Point3(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)), Point3(1, 2, 3));
}

TEST(ObjectClone, CloneRefHierarchyCopiesEachKindDeeply) {
  std::unique_ptr<SplineShape> original(Line(Point3(0, 0, 0), Point3(1, 0, 0)));
  original->interp.steps = 9;
  original->render.renderable = true;
  std::unique_ptr<ReferenceTarget> copy(CloneRefHierarchy(original.get()));
  auto* spline = dynamic_cast<SplineShape*>(copy.get());
  ASSERT_NE(spline, nullptr);
  ASSERT_NE(spline, original.get());
  EXPECT_EQ(spline->interp, original->interp);
  EXPECT_EQ(spline->render, original->render);
  EXPECT_EQ(*spline->shape.GetSpline(0), *original->shape.GetSpline(0));
  // Moving a knot and adding a spline in the clone would show up in the original if the two shared
  // any spline data.
  spline->shape.GetSpline(0)->SetKnotPoint(1, Point3(7, 0, 0));
  spline->shape.NewSpline();
  EXPECT_EQ(original->shape.SplineCount(), 1);
  EXPECT_EQ(LastKnot(original.get()), Point3(1, 0, 0));

  CircleShape circle(3.0f);
  circle.interp.steps = 1;
  std::unique_ptr<ReferenceTarget> circleCopy(CloneRefHierarchy(&circle));
  auto* c = dynamic_cast<CircleShape*>(circleCopy.get());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->GetRadius(), 3.0f);
  EXPECT_EQ(c->interp, circle.interp);

  MeshObject box(1, 2, 3);
  std::unique_ptr<ReferenceTarget> boxCopy(CloneRefHierarchy(&box));
  auto* b = dynamic_cast<MeshObject*>(boxCopy.get());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->verts, box.verts);
}

TEST(ObjectFlags, LockedIsSetClearedAndTestedAloneAmongOtherFlags) {
  SplineShape s;
  // This must be a different bit from A_OBJECT_LOCKED, or clearing the lock would clear it too and
  // the last check would fail.
  constexpr uint32_t kOther = 0x1;
  EXPECT_FALSE(s.TestAFlag(A_OBJECT_LOCKED));
  s.SetAFlag(A_OBJECT_LOCKED);
  s.SetAFlag(kOther);
  EXPECT_TRUE(s.TestAFlag(A_OBJECT_LOCKED));
  s.ClearAFlag(A_OBJECT_LOCKED);
  EXPECT_FALSE(s.TestAFlag(A_OBJECT_LOCKED));
  EXPECT_TRUE(s.TestAFlag(kOther));
}

// ---------------------------------------------------------------------------------------------
// The modifier stack

class StackTest : public ::testing::Test {
 protected:
  // A line to (1, 0, 0), moved by 10 along X, then doubled.
  StackTest()
      : base(Line(Point3(0, 0, 0), Point3(1, 0, 0))),
        move(new XFormModifier(TransMatrix(Point3(10, 0, 0)))),
        twice(new XFormModifier(ScaleMatrix(Point3(2, 2, 2)))),
        stack(new DerivedObject(base)),
        node(scene.CreateNode(L"stacked", stack)) {
    // Modifiers run in the order they are added. The end point becomes (1 + 10) * 2 = 22; the
    // other way round it would be 1 * 2 + 10 = 12.
    stack->AddModifier(move);
    stack->AddModifier(twice);
  }
  // Evaluates afresh through the node on each call, so it reflects any change made to the stack
  // since the last one.
  Point3 Result() { return LastKnot(node->EvalWorldState(0).obj); }

  // Members are initialised in this order, whatever the constructor's list says. The stack needs
  // base, and the node needs both scene and stack, so moving a declaration could use a member
  // before it is set. The raw pointers own nothing and must not be read once the node is deleted.
  Scene scene;
  SplineShape* base;
  XFormModifier* move;
  XFormModifier* twice;
  DerivedObject* stack;
  INode* node;
};

TEST_F(StackTest, EnabledModifiersApplyInOrder) {
  struct Case {
    bool moveOn, twiceOn;
    Point3 end;
  };
  // Each modifier is seen alone and together with the other: both give (1 + 10) * 2 = 22, doubling
  // alone gives 2, moving alone gives 11.
  for (const Case& c : {Case{true, true, Point3(22, 0, 0)}, Case{false, true, Point3(2, 0, 0)},
                        Case{true, false, Point3(11, 0, 0)}}) {
    SCOPED_TRACE(testing::Message() << c.moveOn << c.twiceOn);
    c.moveOn ? move->EnableMod() : move->DisableMod();
    c.twiceOn ? twice->EnableMod() : twice->DisableMod();
    EXPECT_TRUE(Near(Result(), c.end));
  }
  EXPECT_EQ(LastKnot(base), Point3(1, 0, 0));  // the base is never changed

  move->DisableMod();
  twice->DisableMod();
  EXPECT_EQ(stack->Eval(0).obj, base);  // nothing to apply: the base itself
}

TEST_F(StackTest, ChangesOfTheBaseOrAModifierReachTheNodesDependents) {
  // The watcher refers to the node, so a change in a modifier or in the base has to climb through
  // the stack and the node to be heard.
  Recorder watcher(node);
  twice->DisableMod();
  move->SetTM(TransMatrix(Point3(0, 3, 0)));
  // Editing a knot directly sends no message, so the object has to be told through
  // NotifyGeometryChanged. The expected total of three messages rests on this: one for disabling,
  // one for the new matrix and one for that call.
  base->shape.GetSpline(0)->SetKnotPoint(1, Point3(5, 0, 0));
  base->NotifyGeometryChanged();
  ASSERT_EQ(watcher.heard.size(), 3u);
  EXPECT_EQ(watcher.heard[0].part, PART_GEOM | PART_TOPO);
  EXPECT_EQ(watcher.heard[1].part, PART_GEOM);
  for (const auto& h : watcher.heard) {
    EXPECT_EQ(h.message, REFMSG_CHANGE);
    // Dependents of the node see the node as the target, not the modifier or base where the change
    // began.
    EXPECT_EQ(h.target, node);
  }
  EXPECT_TRUE(Near(Result(), Point3(5, 3, 0)));
}

TEST_F(StackTest, ACircleBaseIsConvertedBeforeTheTransform) {
  auto* circle = new CircleShape(1.0f);
  circle->render.thickness = 3.0f;
  ASSERT_TRUE(stack->SetObjRef(circle));
  twice->DisableMod();
  Object* result = stack->Eval(0).obj;
  auto* spline = dynamic_cast<SplineShape*>(result);
  ASSERT_NE(spline, nullptr);
  ASSERT_EQ(spline->shape.SplineCount(), 1);
  // Knot 1 of a unit circle is (0, 1, 0), and the move by 10 along X takes it to (10, 1, 0).
  EXPECT_TRUE(Near(spline->shape.GetSpline(0)->GetKnotPoint(1), Point3(10, 1, 0)));
  EXPECT_EQ(spline->render.thickness, 3.0f);
  // The conversion happens on the way through the stack. The circle stays the stack's base with
  // its radius intact and can still be edited as a circle.
  EXPECT_EQ(circle->GetRadius(), 1.0f);
  EXPECT_EQ(stack->GetObjRef(), circle);
}

TEST_F(StackTest, AnInputNoModifierCanUseFailsTheEvaluation) {
  ASSERT_TRUE(stack->SetObjRef(new MeshObject()));
  // The transforms work on spline shapes and a mesh cannot become one, so evaluation throws. The
  // exception also passes through the node and is not turned into a null object.
  EXPECT_THROW(stack->Eval(0), EvaluationError);
  EXPECT_THROW(node->EvalWorldState(0), EvaluationError);
  EXPECT_FALSE(stack->IsShapeObject());
  move->DisableMod();
  twice->DisableMod();
  EXPECT_EQ(stack->Eval(0).obj, stack->GetObjRef());  // nothing applies: the mesh itself

  DerivedObject empty;  // nothing to evaluate is no failure
  EXPECT_EQ(empty.Eval(0).obj, nullptr);
}

TEST_F(StackTest, DisabledModifiersAreEnabledAgainOnEveryWayOut) {
  twice->DisableMod();  // off before: stays off
  try {
    DisabledModifiers off;
    off.Disable(stack);
    // Only modifiers that were on are counted and later restored. Were twice counted too, it would
    // come back enabled although it was off before.
    EXPECT_EQ(off.Count(), 1);
    EXPECT_FALSE(move->IsEnabled());
    EXPECT_EQ(stack->Eval(0).obj, base);
    // The throw destroys the guard while the stack unwinds, so the modifiers are already restored
    // when the handler is reached.
    throw std::runtime_error("failure in the scope");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(move->IsEnabled());
  EXPECT_FALSE(twice->IsEnabled());

  twice->EnableMod();
  {
    DisabledModifiers off;
    off.Disable(stack);
    off.Disable(base);  // no stack: nothing
    EXPECT_EQ(off.Count(), 2);
    // The guard still has both modifiers to restore when they are destroyed. Restore must cope
    // with their being gone and still end with a count of zero.
    scene.DeleteNode(node);  // the stack and its modifiers go meanwhile
    off.Restore();
    EXPECT_EQ(off.Count(), 0);
  }
}

TEST_F(StackTest, AddModifierRefusesNullAndRepeats) {
  EXPECT_FALSE(stack->AddModifier(nullptr));
  EXPECT_FALSE(stack->AddModifier(move));
  ASSERT_EQ(stack->NumModifiers(), 2);
  EXPECT_EQ(stack->GetModifier(0), move);
  EXPECT_EQ(stack->GetModifier(1), twice);
  EXPECT_EQ(stack->GetModifier(2), nullptr);
  // Reference 0 is the base and modifier i is reference i + 1, so two modifiers make three
  // references.
  EXPECT_EQ(stack->NumRefs(), 3);
  EXPECT_EQ(stack->GetReference(0), base);
  EXPECT_EQ(stack->GetReference(2), twice);
}

TEST_F(StackTest, TheStackOwnsItsPartsAndDeletesThemWithTheNode) {
  Recorder onBase(base), onMove(move), onTwice(twice), onStack(stack);
  scene.DeleteNode(node);
  for (const Recorder* r : {&onBase, &onMove, &onTwice, &onStack}) {
    EXPECT_EQ(r->Ref(), nullptr);
    EXPECT_EQ(r->Count(REFMSG_TARGET_DELETED), 1);
  }
}

TEST_F(StackTest, ACloneIsAStackOfItsOwn) {
  // Disabled before cloning, to show that the clone copies the enabled state as well as the
  // matrices.
  twice->DisableMod();
  std::unique_ptr<ReferenceTarget> copy(CloneRefHierarchy(stack));
  auto* clone = dynamic_cast<DerivedObject*>(copy.get());
  ASSERT_NE(clone, nullptr);
  ASSERT_EQ(clone->NumModifiers(), 2);
  EXPECT_NE(clone->GetObjRef(), base);
  EXPECT_NE(clone->GetModifier(0), move);
  EXPECT_FALSE(clone->GetModifier(1)->IsEnabled());
  EXPECT_TRUE(Near(LastKnot(clone->Eval(0).obj), Point3(11, 0, 0)));

  // Switching off the clone's own move takes its end point from 11 back to 1, while the original
  // stays at 11. Shared modifiers would change both.
  clone->GetModifier(0)->DisableMod();
  EXPECT_TRUE(Near(LastKnot(clone->Eval(0).obj), Point3(1, 0, 0)));
  EXPECT_TRUE(Near(Result(), Point3(11, 0, 0)));
}

}  // namespace
