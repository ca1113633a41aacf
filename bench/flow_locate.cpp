// Locating copies on a long path: the cost per copy must not grow with the segment count.
// The baseline is the plain walk from segment 0 for every copy.

#include <benchmark/benchmark.h>

#include "bench_scene.h"
#include "flow/flow_builder.h"

namespace {

constexpr int kCopies = 100000;

struct PathOnly {
  TR_ParamReader snap{nullptr, nullptr, 0};
  BezierShape out, keys, selected;
  ZR_Flow_builder builder;
  float length = 0.0f;

  explicit PathOnly(int segments) {
    benchscene::SetPath(snap, benchscene::Wave(segments, 10.0f));
    builder.BuildPathOnly(0, out, &snap, keys, selected);
    length = builder.flowPath->GetSpline(0)->SplineLength();  // arc-length tables built here
  }
};

void BM_LocateCursor(benchmark::State& state) {
  PathOnly p(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    ZR_Spline r;
    r.pathSpline = 0;
    for (int i = 0; i < kCopies; ++i) {
      r.position = p.length * static_cast<float>(i) / kCopies;
      p.builder.Locate(r);
    }
    benchmark::DoNotOptimize(r.point);
  }
  state.counters["per_copy"] =
      benchmark::Counter(kCopies, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Only the segment search of the walk, without the interpolation both share.
void BM_SegmentWalkBaseline(benchmark::State& state) {
  PathOnly p(static_cast<int>(state.range(0)));
  const Spline3D& s = *p.builder.flowPath->GetSpline(0);
  for (auto _ : state) {
    int found = 0;
    for (int i = 0; i < kCopies; ++i) {
      const float position = p.length * static_cast<float>(i) / kCopies;
      float sum = 0.0f;
      for (int k = 0; k < s.Segments(); ++k) {
        sum += s.SegmentLength(k);
        if (sum >= position) { found += k; break; }
      }
    }
    benchmark::DoNotOptimize(found);
  }
  state.counters["per_copy"] =
      benchmark::Counter(kCopies, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_LocateCursor)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SegmentWalkBaseline)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
