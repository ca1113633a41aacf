// interp_arclength: points at a fraction of a segment's arc length, on a spline whose
// arc-length tables are already built, beside plain cubic evaluation at a Bezier parameter
// (the baseline) on the same spline and the same parameters.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "host/geometry/spline3d.h"

namespace {

// A few gently curved segments in 3D.
Spline3D GentleSpline() {
  Spline3D s;
  for (int i = 0; i < 6; ++i) {
    float x = 10.0f * i, y = (i % 2) ? 2.0f : -2.0f, z = 0.5f * i;
    s.AddKnot(SplineKnot(Point3(x, y, z), Point3(x - 3.0f, y + 0.5f, z), Point3(x + 3.0f, y - 0.5f, z + 0.2f)));
  }
  return s;
}

// Seeded parameters in [0, 1], and the segment each call uses.
struct Calls {
  std::vector<float> t;
  std::vector<int> seg;
  explicit Calls(int segments) {
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> d(0.0f, 1.0f);
    for (int i = 0; i < 4096; ++i) {
      t.push_back(d(rng));
      seg.push_back(i % segments);
    }
  }
};

void Run(benchmark::State& state, int ptype) {
  const Spline3D spline = GentleSpline();
  benchmark::DoNotOptimize(spline.SplineLength());  // builds the cache outside the timed loop
  const Calls calls(spline.Segments());
  const size_t n = calls.t.size();
  size_t i = 0;
  for (auto _ : state) {
    Point3 p = spline.InterpBezier3D(calls.seg[i], calls.t[i], ptype);
    benchmark::DoNotOptimize(p);
    if (++i == n) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_InterpArcLength_Normalized(benchmark::State& state) { Run(state, PARAM_NORMALIZED); }
void BM_InterpArcLength_BaselineSimple(benchmark::State& state) { Run(state, PARAM_SIMPLE); }

}  // namespace

BENCHMARK(BM_InterpArcLength_BaselineSimple)->Name("interp_arclength/baseline_simple");
BENCHMARK(BM_InterpArcLength_Normalized)->Name("interp_arclength/normalized");

BENCHMARK_MAIN();
