// The whole flow pipeline with emission, per emitted knot, beside the floor: copying the
// same number of knots into a fresh shape.

#include <benchmark/benchmark.h>

#include "bench_scene.h"
#include "flow/flow_builder.h"

namespace {

constexpr int kKnots = 64;

void Counters(benchmark::State& state, double knots) {
  state.counters["knots"] = knots;
  state.counters["per_knot"] =
      benchmark::Counter(knots, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One section between two closed 64-knot splines with N morphs.
void BM_FlowBuild(benchmark::State& state) {
  const int morphs = static_cast<int>(state.range(0));
  TR_ParamReader snap(nullptr, nullptr, 0);
  benchscene::AddSource(snap, benchscene::Star(kKnots, 10.0f));
  benchscene::AddSource(snap, benchscene::Star(kKnots, 20.0f));
  benchscene::SetPath(snap, benchscene::Wave(8, 100.0f));
  const float length = static_cast<SplineShape*>(snap.current.path.shape)->shape.GetSpline(0)->SplineLength();
  snap.current.exactSpacing = 1;
  snap.current.spacing = length / static_cast<float>(morphs + 1);
  snap.current.orientationType = 2;
  snap.current.curvature = 1.0f;
  snap.current.amplitude = 100.0f;
  snap.current.selectedNode = 1;

  int emitted = 0;
  for (auto _ : state) {
    BezierShape out, keys, selected;
    ZR_Flow_builder builder;
    builder.Build(0, out, &snap, keys, selected);
    emitted = out.SplineCount();
    benchmark::DoNotOptimize(out.GetSpline(emitted - 1));
  }
  if (emitted != morphs + 2) state.SkipWithError("unexpected copy count");
  Counters(state, double(emitted) * kKnots);
}

// The floor: the same knots copied spline by spline into a fresh shape.
void BM_CopyFloor(benchmark::State& state) {
  const int splines = static_cast<int>(state.range(0)) + 2;
  std::vector<Spline3D> source(static_cast<size_t>(splines), benchscene::Star(kKnots, 10.0f));
  for (auto _ : state) {
    BezierShape out;
    for (const Spline3D& s : source) out.AddSpline(new Spline3D(s));
    benchmark::DoNotOptimize(out.GetSpline(splines - 1));
  }
  Counters(state, double(splines) * kKnots);
}

BENCHMARK(BM_CopyFloor)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlowBuild)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
