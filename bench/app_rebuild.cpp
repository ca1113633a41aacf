// app_rebuild: a rebuild of a Tressor as the host asks for it (BuildShape on the object's own
// output shape), on 10^3 and 10^4 copies of 64-knot shapes along a 256-knot path. Times are
// per build; `per_knot` divides by the emitted knots.
//
// Rows: the warm rebuild (the scene stays, the rebuild is requested and made) on one thread,
// two and every usable core, the live edit
// (the Density spinner set through the parameter block, the rebuild made by the node's
// evaluation, the output's bounds read), and the cold build (the first build of a freshly
// made scene; making the scene is not timed).
//
// Baselines, in the same run, on the knots of the output: the floor, the same knots copied
// spline by spline into splines whose storage is already faulted in (it reads only the
// knots, as the build does); and the same splines copied into a fresh Bezier shape, which
// adds what allocating and freeing them costs.

#include <benchmark/benchmark.h>

#include <vector>

#include "app/scene_builder.h"
#include "host/base/worker_pool.h"
#include "host/geometry/bezier_shape.h"
#include "host/scene/node.h"
#include "large_scene.h"
#include "params/param_ids.h"
#include "plugin/tressor.h"

namespace {

constexpr int kSourceKnots = 64;
constexpr int kPathKnots = 256;
constexpr float kPathLength = 10000.0f;

void PerKnot(benchmark::State& state, double knots) {
  state.counters["knots"] = knots;
  state.counters["per_knot"] =
      benchmark::Counter(knots, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Two 64-knot rings flowing along a 10000-unit wave with `copies` copies.
tressor::SceneDesc Scene(int copies) {
  tressor::SceneDesc scene = benchscene::FlowScene(kSourceKnots, kPathKnots);
  scene.nodes[2] = benchscene::Wave("P", kPathKnots, kPathLength);
  scene.tressors[0].params[0].value.number = static_cast<double>(copies);
  return scene;
}

struct Built {
  INode* node = nullptr;
  Tressor* object = nullptr;
};

Built MakeScene(int copies) {
  tressor::BuildHostScene(Scene(copies));
  tressor::EvaluateScene(0);
  Built b;
  b.node = tressor::TressorNodes().at(0);
  b.object = static_cast<Tressor*>(b.node->GetObjectRef());
  return b;
}

double EmittedKnots(const BezierShape& shape) {
  double knots = 0;
  for (int i = 0; i < shape.SplineCount(); ++i) knots += shape.GetSpline(i)->KnotCount();
  return knots;
}

std::vector<Spline3D> OutputSplines(const Built& b) {
  std::vector<Spline3D> splines;
  splines.reserve(static_cast<size_t>(b.object->shape.SplineCount()));
  for (int i = 0; i < b.object->shape.SplineCount(); ++i) splines.push_back(*b.object->shape.GetSpline(i));
  return splines;
}

void BM_CopyFloor(benchmark::State& state) {
  const Built b = MakeScene(static_cast<int>(state.range(0)));
  const std::vector<Spline3D> source = OutputSplines(b);
  std::vector<Spline3D> target = source;  // faulted in, with the capacity of every spline
  for (auto _ : state) {
    for (size_t i = 0; i < source.size(); ++i) target[i] = source[i];
    benchmark::DoNotOptimize(target.back().KnotCount());
    benchmark::ClobberMemory();
  }
  PerKnot(state, EmittedKnots(b.object->shape));
}

void BM_CopyIntoFreshShape(benchmark::State& state) {
  const Built b = MakeScene(static_cast<int>(state.range(0)));
  const std::vector<Spline3D> source = OutputSplines(b);
  const int splines = static_cast<int>(source.size());
  for (auto _ : state) {
    BezierShape out;
    for (const Spline3D& s : source) out.AddSpline(new Spline3D(s));
    benchmark::DoNotOptimize(out.GetSpline(splines - 1));
  }
  PerKnot(state, EmittedKnots(b.object->shape));
}

// The threads of the build come from the second argument (0: every usable core); the rows
// of one thread are the baseline of the others.
struct Threads {
  explicit Threads(int64_t n) { SetWorkerThreads(static_cast<unsigned>(n)); }
  ~Threads() { SetWorkerThreads(0); }
};

void BM_BuildShape(benchmark::State& state) {
  const Built b = MakeScene(static_cast<int>(state.range(0)));
  const Threads threads(state.range(1));
  state.counters["threads"] = WorkerThreads();
  for (auto _ : state) {
    b.object->SetRebuildPending(true);
    b.object->BuildShape(0, b.object->shape);
    benchmark::DoNotOptimize(b.object->shape.SplineCount());
  }
  if (b.object->shape.SplineCount() < 2) state.SkipWithError("the build made no copies");
  PerKnot(state, EmittedKnots(b.object->shape));
}

// The spinner moves between two values a copy apart, so that every change rebuilds.
void BM_LiveEdit(benchmark::State& state) {
  const int copies = static_cast<int>(state.range(0));
  const Built b = MakeScene(copies);
  int i = 0;
  Box3 box;
  for (auto _ : state) {
    b.object->pblock2->SetValue(pb_Density, 0, static_cast<float>(copies - (i++ % 2)));
    b.node->EvalWorldState(0);
    b.object->GetLocalBoundBox(0, b.node, nullptr, box);
    benchmark::DoNotOptimize(box);
  }
  if (b.object->shape.SplineCount() < 2) state.SkipWithError("the build made no copies");
  PerKnot(state, EmittedKnots(b.object->shape));
}

void BM_ColdBuild(benchmark::State& state) {
  const tressor::SceneDesc scene = Scene(static_cast<int>(state.range(0)));
  double knots = 0;
  for (auto _ : state) {
    state.PauseTiming();
    tressor::BuildHostScene(scene);
    state.ResumeTiming();
    const tressor::BuildResult r = tressor::EvaluateScene(0);
    benchmark::DoNotOptimize(r.objects.at(0).shape->SplineCount());
    state.PauseTiming();
    knots = EmittedKnots(*r.objects.at(0).shape);
    state.ResumeTiming();
  }
  PerKnot(state, knots);
}

BENCHMARK(BM_CopyFloor)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyIntoFreshShape)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildShape)
    ->ArgsProduct({{1000, 10000, 100000}, {1, 2, 0}})
    ->ArgNames({"copies", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_LiveEdit)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ColdBuild)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
