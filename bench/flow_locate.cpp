// Locating copies on a long path: the cost per copy must not grow with the segment count.
//
// The baseline already has the arc-length table: the running sums of the segment lengths,
// built before the timed loop, searched by bisection for every copy, then the same point and
// tangent as the cursor computes. It differs from the cursor only in how the segment is found,
// so `of_baseline` (cursor / baseline, both timed pass by pass in the cursor's row) shows what
// the cursor's search costs or saves; the baseline row prints the search on its own.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench_scene.h"
#include "flow/flow_builder.h"
#include "flow/path_sampling.h"

namespace {

constexpr int kCopies = 100000;

struct PathOnly {
  TR_ParamReader snap{nullptr, nullptr, 0};
  BezierShape out, keys, selected;
  ZR_Flow_builder builder;
  float length = 0.0f;
  std::vector<float> lengths, sums;  // the baseline's table: per segment, and the running sums

  explicit PathOnly(int segments) {
    benchscene::SetPath(snap, benchscene::Wave(segments, 10.0f));
    builder.BuildPathOnly(0, out, &snap, keys, selected);
    const Spline3D& s = *builder.flowPath->GetSpline(0);
    length = s.SplineLength();  // arc-length tables built here
    float sum = 0.0f;
    for (int k = 0; k < s.Segments(); ++k) {
      lengths.push_back(s.SegmentLength(k));
      sums.push_back(sum += lengths.back());
    }
  }

  float Position(int i) const { return length * static_cast<float>(i) / kCopies; }
};

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

Point3 CursorPass(PathOnly& p) {
  ZR_Spline r;
  r.pathSpline = 0;
  Point3 sum;
  for (int i = 0; i < kCopies; ++i) {
    r.position = p.Position(i);
    p.builder.Locate(r);
    sum += r.point + r.tangent;
  }
  return sum;
}

// The first segment whose running sum reaches the position, by bisection in the table, and
// the point and tangent there.
Point3 TableSearchPass(const PathOnly& p) {
  const Spline3D& s = *p.builder.flowPath->GetSpline(0);
  const int n = static_cast<int>(p.sums.size());
  Point3 sum;
  for (int i = 0; i < kCopies; ++i) {
    const float position = p.Position(i);
    int seg = static_cast<int>(std::lower_bound(p.sums.begin(), p.sums.end(), position) - p.sums.begin());
    float segPos;
    if (seg >= n) {
      seg = n - 1;
      segPos = p.lengths[static_cast<size_t>(seg)];
    } else {
      segPos = position - (seg == 0 ? 0.0f : p.sums[static_cast<size_t>(seg - 1)]);
    }
    const float t = segPos / p.lengths[static_cast<size_t>(seg)];
    sum += s.InterpBezier3D(seg, t, PARAM_NORMALIZED) + EstimateTangent(s, seg, t);
  }
  return sum;
}

void PerCopy(benchmark::State& state, double seconds) {
  state.counters["per_copy_ns"] = seconds / static_cast<double>(state.iterations()) / kCopies * 1e9;
}

void BM_LocateCursor(benchmark::State& state) {
  PathOnly p(static_cast<int>(state.range(0)));
  double own = 0.0, baseline = 0.0;
  for (auto _ : state) {
    const auto b = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(TableSearchPass(p));
    baseline += Seconds(b);
    const auto t = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(CursorPass(p));
    const double s = Seconds(t);
    own += s;
    state.SetIterationTime(s);
  }
  PerCopy(state, own);
  state.counters["baseline_ns"] = baseline / static_cast<double>(state.iterations()) / kCopies * 1e9;
  state.counters["of_baseline"] = own / baseline;
}

void BM_TableSearchBaseline(benchmark::State& state) {
  PathOnly p(static_cast<int>(state.range(0)));
  double own = 0.0;
  for (auto _ : state) {
    const auto t = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(TableSearchPass(p));
    const double s = Seconds(t);
    own += s;
    state.SetIterationTime(s);
  }
  PerCopy(state, own);
}

BENCHMARK(BM_TableSearchBaseline)->Arg(100)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LocateCursor)->Arg(100)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
