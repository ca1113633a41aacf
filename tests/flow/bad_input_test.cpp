// Values no control offers (NaN, infinities, huge or negative numbers) and degenerate
// geometry: the build finishes, the output holds only finite points, and spline i of the
// output stays copy i.

#include <exception>
#include <functional>
#include <limits>

#include "flow_fixture.h"
#include "host/scene/evaluation_error.h"

using namespace flowtest;

namespace {

// A comparison with NaN is false, so a range test written as `spacing < limit` does not catch it.
// An infinity passes such a test from one side.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

using BadInput = FlowFixture;

const Spline3D kTri = Poly({{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}, true);

// The change runs on a snapshot that already holds two sources and a path, so it may index nodes 0
// and 1.
struct Case {
  const char* name;
  std::function<void(TR_ParamReader&)> mutate;
  int copies;  // expected copy count, -1: any
};

// The undamaged baseline gives 12 copies, so a count of 2 means the keys survived and the ten
// morphs did not, and 12 means the bad value left the number of copies alone.
TEST_F(BadInput, NonFiniteAndOutOfRangeParameters) {
  // The case with 10000 intervals shows a cap: a length of 100 at spacing 2e-4 asks for 500000
  // intervals, and 10001 copies are two keys and 9999 morphs.
  const Case cases[] = {
      {"NaN spacing: keys only", [](TR_ParamReader& s) { s.current.spacing = kNaN; }, 2},
      {"infinite spacing: keys only", [](TR_ParamReader& s) { s.current.spacing = kInf; }, 2},
      {"negative spacing: keys only", [](TR_ParamReader& s) { s.current.spacing = -5; }, 2},
      {"NaN spacing with fitting", [](TR_ParamReader& s) { s.current.spacing = kNaN; s.current.exactSpacing = 0; }, 2},
      {"tiny spacing with fitting: 10000 intervals", [](TR_ParamReader& s) { s.current.spacing = 2e-4f; s.current.exactSpacing = 0; }, 10001},
      {"tiny spacing: below the threshold, keys only", [](TR_ParamReader& s) { s.current.spacing = 1e-9f; }, 2},
      {"NaN curvature: morphs dropped", [](TR_ParamReader& s) { s.current.curvature = kNaN; }, 2},
      {"NaN amplitude: morphs dropped", [](TR_ParamReader& s) { s.current.amplitude = kNaN; }, 2},
      {"huge curvature", [](TR_ParamReader& s) { s.current.curvature = 1e30f; }, -1},
      {"negative curvature", [](TR_ParamReader& s) { s.current.curvature = -7.5f; }, -1},
      {"NaN rotation, applied", [](TR_ParamReader& s) { s.current.transformSources = 0; s.nodes[0].rotation.x = kNaN; }, 1},
      {"infinite offset", [](TR_ParamReader& s) { s.current.transformSources = 0; s.nodes[1].offsetVector.y = kInf; }, 1},
      {"NaN gap", [](TR_ParamReader& s) { s.nodes[0].offset.x = kNaN; }, -1},
      {"huge gaps", [](TR_ParamReader& s) { s.nodes[0].offset.x = 1e30f; s.nodes[1].offset.x = -1e30f; }, -1},
      {"NaN modulation frequency", [](TR_ParamReader& s) { s.current.modulationOn = 1; s.current.modulationFrequency = kNaN; s.current.limitEnd = 100; s.current.modulationAmplitude = 10; }, 0},
      {"NaN modulation limits: nothing is excluded", [](TR_ParamReader& s) { s.current.modulationOn = 1; s.current.limitStart = kNaN; s.current.limitEnd = kNaN; s.current.modulationAmplitude = 50; }, 12},
      {"huge modulation amplitude", [](TR_ParamReader& s) { s.current.modulationOn = 1; s.current.modulationAmplitude = 1e30f; s.current.modulationType = 2; }, -1},
      {"limits the wrong way round: nothing modulated", [](TR_ParamReader& s) { s.current.modulationOn = 1; s.current.limitStart = 80; s.current.limitEnd = 20; s.current.modulationAmplitude = 100; }, 12},
      {"unknown orientation type: the full frame", [](TR_ParamReader& s) { s.current.orientationType = 99; }, 12},
      {"selection out of range", [](TR_ParamReader& s) { s.current.selectedNode = 12345; }, 12},
  };
  for (const Case& c : cases) {
    // Resetting also releases the previous case's sources and path, so no damaged value carries
    // over into the next case.
    ResetValues();
    AddSource({kTri});
    AddSource({kTri});
    SetPath({Line({0, 0, 0}, {100, 0, 0})});
    // The length of 100 divided by this spacing is 11 intervals, which have 10 inner points for
    // morphs and two ends for keys.
    snap.current.spacing = 100.0f / 11.0f;  // 10 morphs, 12 copies
    c.mutate(snap);
    Build();
    // A fatal assertion inside this helper leaves the helper but not the test, so the loop below
    // counts by the output itself and not by the copy table.
    ExpectConsistent();
    // With -1 the number of copies is left open, but the result must still be consistent and
    // finite.
    if (c.copies >= 0) {
      EXPECT_EQ(builder.copies.Count(), c.copies) << c.name;
    }
    for (int i = 0; i < out.SplineCount(); ++i) {
      const Spline3D& s = *out.GetSpline(i);
      for (int v = 0; v < s.Verts(); ++v) ASSERT_TRUE(IsFinite(s.GetVert(v))) << c.name << " copy " << i;
    }
    // Unselected morphs go to neither shape, so the sum may be smaller than the output. It may not
    // be larger, as that would mean a copy emitted twice.
    EXPECT_LE(keys.SplineCount() + selected.SplineCount(), out.SplineCount()) << c.name;
  }
}

TEST_F(BadInput, DegenerateSourcesAndPaths) {
  struct Geometry {
    const char* name;
    std::vector<Spline3D> source;
    std::vector<Spline3D> path;
    int copies;
  };
  // The huge path has finite ends, but its length of 6e38 is beyond the largest float, about
  // 3.4e38, so the overflow arises during the build and not in the input.
  const Geometry cases[] = {
      {"one-knot source", {Poly({{1, 1, 0}})}, {Line({0, 0, 0}, {100, 0, 0})}, 12},
      {"empty source shape: no record", {}, {Line({0, 0, 0}, {100, 0, 0})}, 0},
      {"zero-length path", {kTri}, {Poly({{3, 3, 3}, {3, 3, 3}})}, 0},
      {"one-knot path", {kTri}, {Poly({{3, 3, 3}})}, 0},
      {"empty path spline among good ones", {kTri}, {Spline3D(), Line({0, 0, 0}, {100, 0, 0})}, 12},
      {"NaN path", {kTri}, {Line({0, 0, 0}, {kNaN, 0, 0})}, 0},
      {"NaN source", {Poly({{0, 0, 0}, {kNaN, 1, 0}})}, {Line({0, 0, 0}, {100, 0, 0})}, 0},
      {"huge path", {kTri}, {Line({-3e38f, 0, 0}, {3e38f, 0, 0})}, -1},
  };
  for (const Geometry& c : cases) {
    ResetValues();
    // The snapshot element owns its shape and releases it, so the two sources need separate shapes
    // even though their geometry is equal.
    AddSource(ShapeOf(c.source));
    AddSource(ShapeOf(c.source));
    SetPath(c.path);
    snap.current.spacing = 100.0f / 11.0f;
    Build();
    ExpectConsistent();
    if (c.copies >= 0) {
      EXPECT_EQ(builder.copies.Count(), c.copies) << c.name;
    }
    // Where no copies are expected this loop has nothing to visit, and the count above carries the
    // case.
    for (int i = 0; i < out.SplineCount(); ++i) {
      const Spline3D& s = *out.GetSpline(i);
      for (int v = 0; v < s.Verts(); ++v) ASSERT_TRUE(IsFinite(s.GetVert(v))) << c.name;
    }
  }
}

TEST_F(BadInput, ASourceThatCannotCountItsCurvesHasNone) {
  // Counting the curves fails with `failure`.
  struct CannotCount : SplineShape {
    std::exception_ptr failure;
    explicit CannotCount(std::exception_ptr e) : failure(std::move(e)) {}
    // The stored exception is thrown again with its own type at each call, which lets one class
    // stand for both kinds of failure.
    int NumberOfCurves(TimeValue) const override { std::rethrow_exception(failure); }
  };
  AddSource({kTri});
  AddSource(new CannotCount(std::make_exception_ptr(EvaluationError("no count"))));  // no curves
  AddSource({kTri});
  SetPath({Line({0, 0, 0}, {100, 0, 0})});
  Build();
  // The middle source drops out and its neighbours remain, so one failing count does not end the
  // build.
  EXPECT_EQ(builder.shapes.Count(), 2);

  // The three earlier sources stay in the snapshot. The new one fails with a different exception
  // type, which must pass through the build instead of being read as zero curves.
  AddSource(new CannotCount(std::make_exception_ptr(TabIndexError())));  // a fault, not a count
  EXPECT_THROW(Build(), TabIndexError);
  builder.Destroy();
}

TEST_F(BadInput, AFailingSnapshotEndsTheBuildWithoutLeaks) {
  struct Thrower : SplineShape {
    int NumberOfCurves(TimeValue) const override { return 1; }
    // The count succeeds here and the failure comes when the spline is made. At that stage the
    // same exception type is passed on to the caller, unlike in the test before.
    void MakeBezier(TimeValue, BezierShape&) const override { throw EvaluationError("broken source"); }
  };
  AddSource({kTri});
  AddSource(new Thrower());
  SetPath({Line({0, 0, 0}, {100, 0, 0})});
  EXPECT_THROW(Build(), EvaluationError);
  builder.Destroy();  // what the failed build made is released (sanitizer build)
}

TEST_F(BadInput, TableFaultsSurfaceAsTheTableException) {
  SetPath({Line({0, 0, 0}, {100, 0, 0})});
  Build();
  ZR_Spline r;
  r.pathSpline = 3;  // no such path spline
  // A plain try block is used because the message is compared as well as the type.
  try {
    builder.Locate(r);
    // Reached if the lookup returns normally, which must count as a failure.
    FAIL() << "no exception";
  } catch (const TabIndexError& e) {
    EXPECT_STREQ(e.what(), TabIndexError::kMessage);
  }
}

}  // namespace
