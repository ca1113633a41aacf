// app_large_build: building a Tressor whose source, or whose path, has 10^5 or 10^6 knots,
// with the host scene made directly from its description. Times are per build; `per_knot`
// divides by the knots of the large shape.
//
// Baseline, in the same run: the same knots copied into a fresh Bezier shape, one spline
// per large shape, with no other work. A build that is linear in the size of its shapes
// keeps the same ratio to the baseline at 10^5 and at 10^6 knots.

#include <benchmark/benchmark.h>

#include "app/scene_builder.h"
#include "host/geometry/bezier_shape.h"
#include "large_scene.h"

namespace {

void PerKnot(benchmark::State& state, double knots) {
  state.counters["knots"] = knots;
  state.counters["per_knot"] =
      benchmark::Counter(knots, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Build(benchmark::State& state, const tressor::SceneDesc& scene, double knots) {
  int splines = 0;
  for (auto _ : state) {
    state.PauseTiming();
    tressor::BuildHostScene(scene);
    state.ResumeTiming();
    const tressor::BuildResult r = tressor::EvaluateScene(0);
    splines = r.objects.at(0).shape->SplineCount();
    benchmark::DoNotOptimize(splines);
  }
  if (splines < 2) state.SkipWithError("the build made no copies");
  PerKnot(state, knots);
}

// Two sources of N knots each along a 100-knot path.
void BM_BuildLargeSource(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Build(state, benchscene::FlowScene(n, 100), 2.0 * n);
}

// Two 4-knot sources along a path of N knots.
void BM_BuildLargePath(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Build(state, benchscene::FlowScene(4, n), n);
}

// The floor: the large shapes' knots copied into a fresh Bezier shape (both sources, or
// the path), as the scene builder's description holds them.
void CopyFloor(benchmark::State& state, const tressor::SceneDesc& scene, std::initializer_list<int> nodes,
               double knots) {
  for (auto _ : state) {
    BezierShape shape;
    for (int n : nodes)
      for (const tressor::SplineDesc& sd : scene.nodes[static_cast<size_t>(n)].splines) {
        auto* s = new Spline3D();
        s->Reserve(static_cast<int>(sd.knots.size()));
        for (const tressor::KnotDesc& k : sd.knots) s->AddKnot(SplineKnot(k.type, LTYPE_CURVE, k.point, k.in, k.out));
        shape.AddSpline(s);
      }
    benchmark::DoNotOptimize(shape.GetSpline(0));
  }
  PerKnot(state, knots);
}

void BM_CopySourceKnots(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  CopyFloor(state, benchscene::FlowScene(n, 100), {0, 1}, 2.0 * n);
}

void BM_CopyPathKnots(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  CopyFloor(state, benchscene::FlowScene(4, n), {2}, n);
}

BENCHMARK(BM_CopySourceKnots)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildLargeSource)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyPathKnots)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildLargePath)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
