// The memory budget of a build: the estimate against the heap a real build takes, and what
// a refused build leaves. The program counts the bytes alive (tests/support/counted_heap.h).

#include <cmath>

#include "plugin_fixture.h"
#include "tests/support/counted_heap.h"

namespace plugintest {
namespace {

Spline3D Circle(int knots, float r) {
  std::vector<Point3> pts;
  for (int i = 0; i < knots; ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(knots);
    pts.push_back(Point3(r * std::cos(a), r * std::sin(a), 0.0f));
  }
  return Poly(pts, true);
}

struct Budget : PluginFixture {
  ~Budget() override { TheMemoryBudget().SetLimit(DefaultMemoryLimit()); }

  // A Tressor from a circle of `knotsA` knots to one of `knotsB` along `paths` straight
  // path splines of `length`.
  INode* Scene(int knotsA, int knotsB, int paths, float length, float density, int selected = 1) {
    INode* node = nullptr;
    Tressor* t = NewTressor(L"T", &node);
    std::vector<Spline3D> lines;
    for (int i = 0; i < paths; ++i)
      lines.push_back(Poly({Point3(0, 10.0f * i, 0), Point3(length, 10.0f * i, 0)}));
    t->pblock2->SetValue(pb_path, 0, SplineNode(L"Path", lines));
    Append(t, SplineNode(L"A", {Circle(knotsA, 5)}));
    Append(t, SplineNode(L"B", {Circle(knotsB, 8)}));
    t->pblock2->SetValue(pb_Density, 0, density);
    t->pblock2->SetValue(pb_SelectedNodeIndex, 0, selected);
    return node;
  }
};

// The estimate is an upper bound of the heap the build takes at its peak, and not far above.
TEST_F(Budget, EstimateBoundsTheHeapOfTheBuild) {
  struct Case {
    const char* name;
    int knotsA, knotsB, paths;
    float length, density;
    int selected;
  } cases[] = {
      {"100-knot morphs", 100, 100, 5, 200.0f, 10000.0f, 1},
      {"few knots, many copies", 4, 4, 4, 500.0f, 10000.0f, 1},
      {"8 to 64 knots, nothing selected", 8, 64, 3, 300.0f, 10000.0f, -1},
      {"many path splines, few copies", 8, 8, 3000, 10.0f, 1000.0f, 1},
  };
  for (const Case& c : cases) {
    ResetCOREInterface();
    INode* node = Scene(c.knotsA, c.knotsB, c.paths, c.length, c.density, c.selected);
    const size_t before = countedheap::Live();
    countedheap::RestartPeak();
    const BezierShape& out = Evaluate(node);
    const double taken = static_cast<double>(countedheap::Peak() - before);
    const auto* obj = static_cast<Tressor*>(node->GetObjectRef());
    const double estimate = static_cast<double>(obj->inputsReservation.Bytes() + obj->outputReservation.Bytes());
    EXPECT_GT(out.SplineCount(), 100) << c.name;
    EXPECT_GE(estimate, taken) << c.name;
    EXPECT_LE(estimate, 2.0 * taken) << c.name;
  }
}

// A build the budget refuses makes nothing and says why; the next one within the budget
// builds and takes its share, which goes with the output.
TEST_F(Budget, ARefusedBuildLeavesAnEmptyOutputAndItsReason) {
  INode* node = Scene(100, 100, 300, 1000.0f, 10000.0f);
  auto* obj = static_cast<Tressor*>(node->GetObjectRef());
  TheMemoryBudget().SetLimit(64 << 20);
  const size_t before = countedheap::Live();
  countedheap::RestartPeak();
  EXPECT_EQ(Evaluate(node).SplineCount(), 0);
  EXPECT_LT(countedheap::Peak() - before, size_t{16} << 20);  // refused before the copies were made
  ASSERT_TRUE(obj->buildRefusal.has_value());
  EXPECT_EQ(obj->buildRefusal->stage, ZR_Build_refusal::Output);
  EXPECT_NEAR(obj->buildRefusal->needed.copies, 300 * 1001, 300 * 2);  // keys and morphs of 300 splines
  // At least the knots of the output and of its display copies.
  EXPECT_GT(obj->buildRefusal->needed.Bytes(), 2.0 * 300 * 1001 * 100 * sizeof(SplineKnot));
  EXPECT_EQ(TheMemoryBudget().Reserved(), obj->inputsReservation.Bytes());

  obj->pblock2->SetValue(pb_Density, 0, 10.0f);
  EXPECT_GT(Evaluate(node).SplineCount(), 0);
  EXPECT_FALSE(obj->buildRefusal.has_value());
  EXPECT_EQ(TheMemoryBudget().Reserved(), obj->inputsReservation.Bytes() + obj->outputReservation.Bytes());
  ResetCOREInterface();
  EXPECT_EQ(TheMemoryBudget().Reserved(), 0u);
}

// A path too large to evaluate within the budget is refused before it is copied.
TEST_F(Budget, AHugePathIsRefusedBeforeItsEvaluation) {
  INode* node = Scene(8, 8, 20000, 10.0f, 10.0f);
  auto* obj = static_cast<Tressor*>(node->GetObjectRef());
  TheMemoryBudget().SetLimit(1 << 20);
  EXPECT_EQ(Evaluate(node).SplineCount(), 0);
  ASSERT_TRUE(obj->buildRefusal.has_value());
  EXPECT_EQ(obj->buildRefusal->stage, ZR_Build_refusal::Inputs);
  // Room for the path's copies, not for the sections' snapshots on its 20000 splines.
  TheMemoryBudget().SetLimit(64 << 20);
  obj->pblock2->SetValue(pb_Density, 0, 0.0f);  // any edit asks for a rebuild
  Evaluate(node);
  ASSERT_TRUE(obj->buildRefusal.has_value());
  EXPECT_EQ(obj->buildRefusal->stage, ZR_Build_refusal::Sections);
}

}  // namespace
}  // namespace plugintest
