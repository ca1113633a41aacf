// The spline shape of an evaluated object: what each kind of object gives under the rules
// of the source evaluation (in place), the watchers (empty copies kept) and the snapshots.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "host/scene/object.h"
#include "params/spline_copy.h"
#include "params_fixture.h"
#include "probe_shapes.h"

using namespace paramstest;

namespace {

// The two probe classes carry ids of their own, so neither can be taken for the other, and the
// conversion request below is for a different id than the one Convertible reports.
inline constexpr Class_ID POLYLINESHAPE_CLASS_ID{0x7e570002, 0};
inline constexpr Class_ID CONVERTIBLE_CLASS_ID{0x7e570003, 0};

// A shape that offers only polylines: the L (0,0,0) - (20,0,0) - (20,10,0).
class PolylineShape : public ShapeObject {
 public:
  Class_ID ClassID() const override { return POLYLINESHAPE_CLASS_ID; }
  WStr ClassName() const override { return WStr(L"Polyline"); }
  // Has to agree with MakePolyShape, which makes a single line.
  int NumberOfCurves(TimeValue) const override { return 1; }
  // The time, the int and the bool are ignored, so the same three points come out whatever the
  // caller asks for.
  void MakePolyShape(TimeValue, PolyShape& out, int, bool) const override {
    out.NewShape();
    PolyLine& line = out.NewLine();
    for (const Point3& p : {Point3(0, 0, 0), Point3(20, 0, 0), Point3(20, 10, 0)}) line.Append(PolyPt{p});
  }
};

// No shape object, but it converts to a new spline shape of one two-knot spline.
class Convertible : public Object {
 public:
  Class_ID ClassID() const override { return CONVERTIBLE_CLASS_ID; }
  WStr ClassName() const override { return WStr(L"Convertible"); }
  // Says yes to the same single id that ConvertToType serves; if the two disagreed, a caller that
  // asks first could be handed a null.
  bool CanConvertToType(Class_ID id) const override { return id == SPLINESHAPE_CLASS_ID; }
  // Makes a new object on each call and keeps no pointer to it, so the caller has to free it.
  Object* ConvertToType(TimeValue, Class_ID id) override {
    if (id != SPLINESHAPE_CLASS_ID) return nullptr;
    auto* s = new SplineShape();
    s->shape.AddSpline(new Spline3D(OpenPoly({{0, 0, 0}, {5, 0, 0}})));
    return s;
  }
};

// Builds a heap object of the wanted shape class, which needs a default constructor and a shape
// member. Each spline is copied, so the vector stays the caller's. The test uses it with
// LooseSpline to compare that class with a plain SplineShape on the same splines.
template <class Shape = SplineShape>
Shape* Splines(const std::vector<Spline3D>& splines) {
  auto* s = new Shape();
  for (const Spline3D& sp : splines) s->shape.AddSpline(new Spline3D(sp));
  return s;
}

// The three outcomes as the result's two pointers show them. None has shape and owned both null,
// Copy has owned set and shape pointing at it, and InPlace has owned null and shape pointing at
// the source object itself.
enum class Gives { None, Copy, InPlace };

// One row of the table. It holds a factory rather than an object, so the loop makes the source
// fresh and frees it at the end of its own pass.
struct KindCase {
  const char* what;
  std::function<Object*()> make;
  ZR_spline_rules rules;
  Gives gives;
  int splines, knots;  // of the first spline
};

// The rules of the watchers (every empty shape kept) or of source evaluation (none kept).
ZR_spline_rules Rules(bool keepEmpty, bool useInPlace) {
  ZR_spline_rules r;
  r.keepWithoutCurves = keepEmpty;
  r.keepWithoutSplines = keepEmpty;
  r.useInPlace = useInPlace;
  return r;
}

}  // namespace

// The rows come in groups that differ in one rule, to show what that rule decides. Allowing
// in-place use changes the result of the loose spline, while the plain spline shape and the
// convertible object are still copied. An empty loose spline is kept even with the keep flags off,
// unlike an empty spline shape, and a mesh gives nothing with all rules on.
TEST(SplineCopy, WhatEachKindOfObjectGives) {
  const auto L = [] { return OpenPoly({{0, 0, 0}, {20, 0, 0}, {20, 10, 0}}); };
  const KindCase cases[] = {
      {"spline shape", [&] { return Splines({L(), L()}); }, Rules(false, false), Gives::Copy, 2, 3},
      {"spline shape, in place allowed", [&] { return Splines({L()}); }, Rules(false, true), Gives::Copy, 1, 3},
      {"circle", [] { return new CircleShape(10.0f); }, Rules(false, false), Gives::Copy, 1, 4},
      {"polylines only", [] { return new PolylineShape(); }, Rules(false, false), Gives::Copy, 1, 3},
      {"empty spline shape", [] { return new SplineShape(); }, Rules(false, false), Gives::None, 0, 0},
      {"empty spline shape, empty kept", [] { return new SplineShape(); }, Rules(true, false), Gives::Copy, 0, 0},
      {"circle of radius 0", [] { return new CircleShape(0.0f); }, Rules(false, true), Gives::None, 0, 0},
      {"circle of radius 0, empty kept", [] { return new CircleShape(0.0f); }, Rules(true, false), Gives::Copy, 0, 0},
      {"loose spline", [&] { return Splines<LooseSpline>({L()}); }, Rules(false, false), Gives::Copy, 1, 3},
      {"loose spline in place", [&] { return Splines<LooseSpline>({L()}); }, Rules(false, true),
       Gives::InPlace, 1, 3},
      {"empty loose spline", [] { return new LooseSpline(); }, Rules(false, false), Gives::Copy, 0, 0},
      {"convertible", [] { return new Convertible(); }, Rules(false, false), Gives::Copy, 1, 2},
      {"convertible, in place allowed", [] { return new Convertible(); }, Rules(false, true), Gives::Copy, 1, 2},
      {"mesh", [] { return new MeshObject(); }, Rules(true, true), Gives::None, 0, 0},
  };
  for (const KindCase& c : cases) {
    // Declared before the result, so it is destroyed after it; an in-place result points into this
    // object.
    std::unique_ptr<Object> object(c.make());
    ZR_spline_of_object s = SplineShapeOf(*object, 0, c.rules);
    switch (c.gives) {
      case Gives::None:
        EXPECT_EQ(s.shape, nullptr) << c.what;
        EXPECT_EQ(s.owned, nullptr) << c.what;
        // Goes on with the next row, since the checks after the switch need a shape.
        continue;
      case Gives::Copy:
        ASSERT_NE(s.owned, nullptr) << c.what;
        EXPECT_EQ(s.shape, s.owned.get()) << c.what;
        EXPECT_NE(s.shape, object.get()) << c.what;
        break;
      case Gives::InPlace:
        EXPECT_EQ(s.owned, nullptr) << c.what;
        EXPECT_EQ(s.shape, object.get()) << c.what;
        break;
    }
    // The checks of shape in the switch are EXPECTs and let the row go on, so a null has to be
    // stopped here before it is dereferenced.
    ASSERT_NE(s.shape, nullptr) << c.what;
    ASSERT_EQ(s.shape->shape.SplineCount(), c.splines) << c.what;
    // Rows that expect an empty shape have no first spline to ask for its knots.
    if (c.splines > 0) {
      EXPECT_EQ(s.shape->shape.GetSpline(0)->KnotCount(), c.knots) << c.what;
    }
  }
}

// The copy is the object's own: later edits of the source leave it alone, and it carries
// the source's interpolation and rendering settings.
TEST(SplineCopy, ACopyTakesTheSettingsAndNotTheSplines) {
  const auto L = [] { return OpenPoly({{0, 0, 0}, {20, 0, 0}, {20, 10, 0}}); };
  // The source has a spline, so the rule for empty shapes must make no difference to the copy.
  for (bool keepEmpty : {false, true}) {
    std::unique_ptr<SplineShape> source(Splines({L()}));
    // The splines' container and the object each have interpolation settings. Different step
    // counts, 2 here and 9 below, would reveal a copy that mixed up the two.
    source->shape.interp.steps = 2;
    source->shape.interp.optimize = false;
    source->interp.steps = 9;
    source->render.thickness = 3.0f;
    ZR_spline_of_object s = SplineShapeOf(*source, 0, Rules(keepEmpty, false));
    ASSERT_NE(s.owned, nullptr);
    EXPECT_EQ(s.owned->shape.interp, source->shape.interp);
    EXPECT_EQ(s.owned->interp, source->interp);
    EXPECT_EQ(s.owned->render, source->render);
    // Moves the source's first knot from (0,0,0) to (-5,0,0). If the copy shared its spline with
    // the source, the check below would read -5.
    source->shape.GetSpline(0)->SetKnotPoint(0, Point3(-5, 0, 0));
    EXPECT_TRUE(s.owned->shape.GetSpline(0)->GetKnotPoint(0).Equals(Point3(0, 0, 0), 0.0f));
  }
}

// A polyline-only shape gives its polylines as corner splines, knot for knot.
TEST(SplineCopy, PolylinesBecomeCornerSplines) {
  PolylineShape poly;
  ZR_spline_of_object s = SplineShapeOf(poly, 0, ZR_spline_rules{});
  ASSERT_NE(s.owned, nullptr);
  ASSERT_EQ(s.owned->shape.SplineCount(), 1);
  const Spline3D& sp = *s.owned->shape.GetSpline(0);
  const Point3 want[] = {{0, 0, 0}, {20, 0, 0}, {20, 10, 0}};
  // The loop below reads knots 0 to 2, so a wrong count must end the test first.
  ASSERT_EQ(sp.KnotCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(sp.GetKnotPoint(i).Equals(want[i], 0.0f)) << i;
}
