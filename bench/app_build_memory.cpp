// app_build_memory: the heap a build of 10^4 and 10^5 copies of 64-knot shapes takes at its
// peak, against the bytes of one copy of its output, counted by tests/support/counted_heap.h.
//
// Baseline, in the same run: one copy of the output shape made from it (its splines and
// knots), the least any build that hands over a new output can take. `peak_per_output` is
// the build's peak over that baseline: the first build of a fresh scene (cold) and a
// rebuild of the same scene (warm, which may reuse the last output's storage).

#include <benchmark/benchmark.h>

#include <memory>

#include "app/scene_builder.h"
#include "host/geometry/bezier_shape.h"
#include "host/scene/node.h"
#include "large_scene.h"
#include "plugin/tressor.h"
#include "tests/support/counted_heap.h"

namespace {

constexpr int kSourceKnots = 64;
constexpr int kPathKnots = 256;

tressor::SceneDesc Scene(int copies) {
  tressor::SceneDesc scene = benchscene::FlowScene(kSourceKnots, kPathKnots);
  scene.nodes[2] = benchscene::Wave("P", kPathKnots, 10000.0f);
  scene.tressors[0].params[0].value.number = static_cast<double>(copies);
  return scene;
}

Tressor& TheTressor() { return *static_cast<Tressor*>(tressor::TressorNodes().at(0)->GetObjectRef()); }

// The bytes one copy of `shape` takes.
size_t OneCopy(const BezierShape& shape) {
  const size_t before = countedheap::Live();
  auto copy = std::make_unique<BezierShape>();
  for (int i = 0; i < shape.SplineCount(); ++i) copy->AddSpline(new Spline3D(*shape.GetSpline(i)));
  return countedheap::Live() - before;
}

// Builds the Tressor of the scene now open (`fresh`: a scene made anew for each build) and
// reports the peak of the build beside one copy of its output.
void MeasureBuilds(benchmark::State& state, bool fresh) {
  const tressor::SceneDesc scene = Scene(static_cast<int>(state.range(0)));
  tressor::BuildHostScene(scene);
  size_t peak = 0, output = 0;
  for (auto _ : state) {
    if (fresh) tressor::BuildHostScene(scene);
    const size_t before = countedheap::Live();
    countedheap::RestartPeak();
    TheTressor().SetRebuildPending(true);
    TheTressor().BuildShape(0, TheTressor().shape);
    peak = countedheap::Peak() - before;
    output = OneCopy(TheTressor().shape);
  }
  state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
  state.counters["output_MB"] = static_cast<double>(output) / 1e6;
  state.counters["peak_per_output"] = static_cast<double>(peak) / static_cast<double>(output);
}

void BM_ColdBuildPeak(benchmark::State& state) { MeasureBuilds(state, true); }
// The scene's first build is not measured: each rebuild finds the last output.
void BM_WarmRebuildPeak(benchmark::State& state) { MeasureBuilds(state, false); }

BENCHMARK(BM_ColdBuildPeak)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_WarmRebuildPeak)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
