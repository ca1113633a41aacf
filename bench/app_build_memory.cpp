// app_build_memory: the heap a build of 10^4 and 10^5 copies of 64-knot shapes takes at its
// peak, against the bytes of one copy of its output, counted by the operators below.
//
// Baseline, in the same run: one copy of the output shape made from it (its splines and
// knots), the least any build that hands over a new output can take. `peak_per_output` is
// the build's peak over that baseline: the first build of a fresh scene (cold) and a
// rebuild of the same scene (warm, which may reuse the last output's storage).

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "app/scene_builder.h"
#include "host/geometry/bezier_shape.h"
#include "host/scene/node.h"
#include "large_scene.h"
#include "plugin/tressor.h"

namespace {

std::atomic<size_t> gLive{0}, gPeak{0};

void* Counted(size_t n) {
  // A header of 16 bytes keeps the block aligned and remembers its size.
  auto* p = static_cast<size_t*>(std::malloc(n + 16));
  if (p == nullptr) throw std::bad_alloc();
  *p = n;
  const size_t live = gLive.fetch_add(n) + n;
  size_t peak = gPeak.load();
  while (live > peak && !gPeak.compare_exchange_weak(peak, live)) {
  }
  return reinterpret_cast<char*>(p) + 16;
}

void Uncounted(void* q) {
  if (q == nullptr) return;
  auto* p = reinterpret_cast<size_t*>(static_cast<char*>(q) - 16);
  gLive.fetch_sub(*p);
  std::free(p);
}

}  // namespace

void* operator new(size_t n) { return Counted(n); }
void* operator new[](size_t n) { return Counted(n); }
void operator delete(void* p) noexcept { Uncounted(p); }
void operator delete[](void* p) noexcept { Uncounted(p); }
void operator delete(void* p, size_t) noexcept { Uncounted(p); }
void operator delete[](void* p, size_t) noexcept { Uncounted(p); }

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
  const size_t before = gLive.load();
  auto copy = std::make_unique<BezierShape>();
  for (int i = 0; i < shape.SplineCount(); ++i) copy->AddSpline(new Spline3D(*shape.GetSpline(i)));
  return gLive.load() - before;
}

void Report(benchmark::State& state, size_t peak, size_t output) {
  state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
  state.counters["output_MB"] = static_cast<double>(output) / 1e6;
  state.counters["peak_per_output"] = static_cast<double>(peak) / static_cast<double>(output);
}

void BM_ColdBuildPeak(benchmark::State& state) {
  const tressor::SceneDesc scene = Scene(static_cast<int>(state.range(0)));
  size_t peak = 0, output = 0;
  for (auto _ : state) {
    tressor::BuildHostScene(scene);
    const size_t before = gLive.load();
    gPeak.store(before);
    TheTressor().SetRebuildPending(true);
    TheTressor().BuildShape(0, TheTressor().shape);
    peak = gPeak.load() - before;
    output = OneCopy(TheTressor().shape);
  }
  Report(state, peak, output);
}

void BM_WarmRebuildPeak(benchmark::State& state) {
  tressor::BuildHostScene(Scene(static_cast<int>(state.range(0))));
  TheTressor().SetRebuildPending(true);
  TheTressor().BuildShape(0, TheTressor().shape);
  size_t peak = 0, output = 0;
  for (auto _ : state) {
    const size_t before = gLive.load();
    gPeak.store(before);
    TheTressor().SetRebuildPending(true);
    TheTressor().BuildShape(0, TheTressor().shape);
    peak = gPeak.load() - before;
    output = OneCopy(TheTressor().shape);
  }
  Report(state, peak, output);
}

BENCHMARK(BM_ColdBuildPeak)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_WarmRebuildPeak)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
