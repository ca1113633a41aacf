// interp_arclength: points at a fraction of a segment's arc length, on a spline whose
// arc-length tables are already built, beside plain cubic evaluation at a Bezier parameter
// (the baseline) on the same spline, the same segments and the same parameters.
//
// The normalized rows time the baseline too, batch by batch between their own batches, so
// that both see the same load: `baseline_ns` and `of_baseline` (normalized / baseline) come
// from the same run. The baseline rows print the plain evaluation on its own.
//
// The copy rows: measuring a copy of a 64-segment spline whose lengths are built, against the
// same copy made to measure itself again (what every copy cost while copies dropped the cache).
//
// The first-fraction row: one point by arc-length fraction on every segment of a fresh copy of
// that spline, which builds every segment's lengths and inverse, beside measuring the same
// fresh copy's lengths alone (the baseline, timed pass by pass between its own passes).
//
// The measure rows: a table's lengths (its construction) on every segment of a spline, in the
// build the processor runs and in the plain one, beside the same lengths measured the plain
// scalar way, one Gauss node at a time (arc_length_reference.h, the arithmetic the table used
// before its lanes; the same bits): the same segments, warm, timed batch by batch between the
// table's own batches.

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <vector>

#include "host/geometry/spline3d.h"
#include "tests/host/geometry/arc_length_reference.h"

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

// One segment of every kind the inverse must handle: straight, strongly curved, a loop,
// handles on each other or on a knot, a cusp, a speed that nearly stops at the ends.
Spline3D MixedSpline() {
  struct Seg {
    Point3 p1, p2, p3;  // relative to the segment's start
  };
  const Seg kinds[] = {
      {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}},         {{2.5f, 0, 0}, {2.9f, 0, 0}, {3, 0, 0}},
      {{10, 5.5f, 0}, {5.5f, 10, 0}, {0, 10, 0}}, {{4, 3, 0}, {-1, 3, 0}, {3, 0, 0}},
      {{2, 2, 0}, {2, 2, 0}, {3, 0, 0}},         {{0, 0, 0}, {3, 1, -2}, {3, 1, -2}},
      {{1, 1, 0}, {0, 1, 0}, {1, 0, 0}},         {{0.001f, 0, 0}, {2.999f, 0, 0}, {3, 0, 0}},
  };
  Spline3D s;
  Point3 at(0, 0, 0);
  Point3 in = at;
  for (const Seg& k : kinds) {
    s.AddKnot(SplineKnot(at, in, at + k.p1));
    in = at + k.p2;
    at = at + k.p3;
  }
  s.AddKnot(SplineKnot(at, in, at));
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

// One pass over every call; the sum keeps the points from being optimised away.
Point3 Pass(const Spline3D& spline, const Calls& calls, int ptype) {
  Point3 sum;
  for (size_t i = 0; i < calls.t.size(); ++i) sum += spline.InterpBezier3D(calls.seg[i], calls.t[i], ptype);
  return sum;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void Run(benchmark::State& state, Spline3D (*make)(), int ptype) {
  const Spline3D spline = make();
  benchmark::DoNotOptimize(spline.SplineLength());  // builds the cache outside the timed loop
  const Calls calls(spline.Segments());
  const double n = static_cast<double>(calls.t.size());
  double own = 0.0, baseline = 0.0;
  for (auto _ : state) {
    if (ptype == PARAM_NORMALIZED) {
      const auto b = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(Pass(spline, calls, PARAM_SIMPLE));
      baseline += Seconds(b);
    }
    const auto t = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(Pass(spline, calls, ptype));
    const double s = Seconds(t);
    own += s;
    state.SetIterationTime(s);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * calls.t.size()));
  const double passes = static_cast<double>(state.iterations());
  state.counters["ns_per_call"] = own / passes / n * 1e9;
  if (ptype == PARAM_NORMALIZED) {
    state.counters["baseline_ns"] = baseline / passes / n * 1e9;
    state.counters["of_baseline"] = own / baseline;
  }
}

// A 64-segment spline from the mixed kinds, cycled and moved along.
Spline3D LongSpline() {
  const Spline3D mixed = MixedSpline();
  Spline3D s;
  for (int i = 0; i <= 64; ++i) {
    SplineKnot k = mixed.GetKnot(i % mixed.KnotCount());
    const Point3 shift(30.0f * static_cast<float>(i / mixed.KnotCount()), 0, 0);
    k.SetKnot(k.Knot() + shift);
    k.SetInVec(k.InVec() + shift);
    k.SetOutVec(k.OutVec() + shift);
    s.AddKnot(k);
  }
  return s;
}

// A copy of `source` measured: with its lengths taken along, or made to measure itself again.
float CopyAndMeasure(const Spline3D& source, bool dropCache) {
  Spline3D copy(source);
  if (dropCache) copy.InvalidateGeomCache();
  return copy.SplineLength();
}

void Copy(benchmark::State& state, bool dropCache) {
  const Spline3D source = LongSpline();
  benchmark::DoNotOptimize(source.SplineLength());
  // The baseline for the kept cache, timed here beside it: a few copies measured again.
  const auto b = std::chrono::steady_clock::now();
  constexpr int kBaselineCopies = 50;
  for (int i = 0; i < kBaselineCopies; ++i) benchmark::DoNotOptimize(CopyAndMeasure(source, true));
  const double baseline = Seconds(b) / kBaselineCopies;
  const auto t = std::chrono::steady_clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(CopyAndMeasure(source, dropCache));
  const double own = Seconds(t) / static_cast<double>(state.iterations());
  state.counters["segments"] = source.Segments();
  if (!dropCache) {
    state.counters["baseline_us"] = baseline * 1e6;
    state.counters["of_baseline"] = own / baseline;
  }
}

void FirstFraction(benchmark::State& state) {
  const Spline3D source = LongSpline();
  double own = 0.0, baseline = 0.0;
  for (auto _ : state) {
    const auto b = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(CopyAndMeasure(source, true));
    baseline += Seconds(b);
    const auto t = std::chrono::steady_clock::now();
    Spline3D copy(source);
    copy.InvalidateGeomCache();
    Point3 sum;
    for (int seg = 0; seg < copy.Segments(); ++seg) sum += copy.InterpBezier3D(seg, 0.5f, PARAM_NORMALIZED);
    benchmark::DoNotOptimize(sum);
    own += Seconds(t);
  }
  const double passes = static_cast<double>(state.iterations());
  state.counters["segments"] = source.Segments();
  state.counters["us_per_segment"] = own / passes / source.Segments() * 1e6;
  state.counters["baseline_us_per_segment"] = baseline / passes / source.Segments() * 1e6;
  state.counters["of_baseline"] = own / baseline;
}

// Every segment of `make`'s spline measured by a table of the given build (the last of the
// builds is the one tables take).
void MeasureSegments(benchmark::State& state, Spline3D (*make)(), bool plain) {
  const Spline3D spline = make();
  std::vector<BezierSegment> segs;
  for (int i = 0; i < spline.Segments(); ++i) segs.push_back(spline.GetSegment(i));
  const std::vector<ArcLengthTable::Build> builds = ArcLengthTable::Builds();
  const ArcLengthTable::Build& build = plain ? builds.front() : builds.back();
  constexpr int kRounds = 64;  // passes over the segments per batch
  double own = 0.0, baseline = 0.0;
  for (auto _ : state) {
    const auto b = std::chrono::steady_clock::now();
    for (int r = 0; r < kRounds; ++r)
      for (const BezierSegment& s : segs)
        benchmark::DoNotOptimize(arc_reference::Measure(s).Result().cumulative.back());
    baseline += Seconds(b);
    const auto t = std::chrono::steady_clock::now();
    for (int r = 0; r < kRounds; ++r)
      for (const BezierSegment& s : segs) benchmark::DoNotOptimize(ArcLengthTable(s, build).Length());
    const double sec = Seconds(t);
    own += sec;
    state.SetIterationTime(sec);
  }
  const double measured = static_cast<double>(state.iterations()) * kRounds * static_cast<double>(segs.size());
  state.SetLabel(build.name);
  state.counters["segments"] = static_cast<double>(segs.size());
  state.counters["ns_per_segment"] = own / measured * 1e9;
  state.counters["baseline_ns"] = baseline / measured * 1e9;
  state.counters["of_baseline"] = own / baseline;
}

}  // namespace

BENCHMARK_CAPTURE(Run, gentle_baseline_simple, GentleSpline, PARAM_SIMPLE)
    ->Name("interp_arclength/gentle/baseline_simple")
    ->UseManualTime();
BENCHMARK_CAPTURE(Run, gentle_normalized, GentleSpline, PARAM_NORMALIZED)
    ->Name("interp_arclength/gentle/normalized")
    ->UseManualTime();
BENCHMARK_CAPTURE(Run, mixed_baseline_simple, MixedSpline, PARAM_SIMPLE)
    ->Name("interp_arclength/mixed/baseline_simple")
    ->UseManualTime();
BENCHMARK_CAPTURE(Run, mixed_normalized, MixedSpline, PARAM_NORMALIZED)
    ->Name("interp_arclength/mixed/normalized")
    ->UseManualTime();
BENCHMARK_CAPTURE(Copy, baseline_measured_again, true)->Name("spline_copy/baseline_copy_measured_again");
BENCHMARK_CAPTURE(Copy, keeps_lengths, false)->Name("spline_copy/copy_keeps_lengths");
BENCHMARK(FirstFraction)->Name("interp_arclength/first_fraction_builds_inverse");

BENCHMARK_CAPTURE(MeasureSegments, gentle, GentleSpline, false)
    ->Name("measure_segment/gentle")
    ->UseManualTime();
BENCHMARK_CAPTURE(MeasureSegments, gentle_plain, GentleSpline, true)
    ->Name("measure_segment/gentle/plain_build")
    ->UseManualTime();
BENCHMARK_CAPTURE(MeasureSegments, mixed, LongSpline, false)
    ->Name("measure_segment/mixed")
    ->UseManualTime();
BENCHMARK_CAPTURE(MeasureSegments, mixed_plain, LongSpline, true)
    ->Name("measure_segment/mixed/plain_build")
    ->UseManualTime();

BENCHMARK_MAIN();
