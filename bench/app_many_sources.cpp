// app_many_sources: one Tressor with 10, 100 and 1000 sources (16-knot rings, about a copy
// per source along a 10000-unit wave). Times are per scene, in milliseconds; `per_source` divides
// by the number of sources.
//
// Rows: opening the scene (the host scene built from its description: the nodes made, the
// Tressor created, its sources appended to its list one by one as the scene builder does;
// the previous scene is cleared untimed), and its first build (the scene made untimed, then
// evaluated once).
//
// Baseline, in the same run: the 10-source row of each. A cost linear in the sources gives
// the same `per_source` in every row (the first build's fixed cost, the path, weighs most at
// 10); the ratios of 1000 to 10 sources are printed at the end.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "app/scene_builder.h"
#include "large_scene.h"

namespace {

constexpr int kSourceKnots = 16;
constexpr int kPathKnots = 256;
constexpr float kPathLength = 10000.0f;

// `sources` rings named S0, S1, ... side by side, all of them the Tressor's sources in
// order, with Density giving about one copy per source.
tressor::SceneDesc ManySources(int sources) {
  tressor::SceneDesc scene;
  tressor::TressorDesc t;
  t.name = "T";
  for (int i = 0; i < sources; ++i) {
    const std::string name = "S" + std::to_string(i);
    scene.nodes.push_back(benchscene::Ring(name.c_str(), kSourceKnots, 10.0f + static_cast<float>(i % 7),
                                           Point3(30.0f * static_cast<float>(i), 0.0f, 0.0f)));
    t.sources.push_back(name);
  }
  scene.nodes.push_back(benchscene::Wave("P", kPathKnots, kPathLength));
  t.path = "P";
  tressor::ParamSetting density;
  density.id = pb_Density;
  density.name = "Density";
  density.value.number = static_cast<double>(sources);
  t.params.push_back(density);
  scene.tressors.push_back(t);
  return scene;
}

void PerSource(benchmark::State& state) {
  state.counters["per_source"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                    benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_OpenScene(benchmark::State& state) {
  const tressor::SceneDesc scene = ManySources(static_cast<int>(state.range(0)));
  const tressor::SceneDesc empty;
  for (auto _ : state) {
    state.PauseTiming();
    tressor::BuildHostScene(empty);
    state.ResumeTiming();
    tressor::BuildHostScene(scene);
    benchmark::DoNotOptimize(tressor::TressorNodes().size());
  }
  PerSource(state);
}

void BM_FirstBuild(benchmark::State& state) {
  const tressor::SceneDesc scene = ManySources(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    tressor::BuildHostScene(scene);
    state.ResumeTiming();
    const tressor::BuildResult r = tressor::EvaluateScene(0);
    benchmark::DoNotOptimize(r.objects.at(0).shape->SplineCount());
    state.PauseTiming();
    if (r.objects.at(0).shape->SplineCount() < state.range(0) / 2) state.SkipWithError("the build made too few copies");
    state.ResumeTiming();
  }
  PerSource(state);
}

BENCHMARK(BM_OpenScene)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstBuild)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// The console report, then for each row name the per-source cost of its largest argument
// over that of its smallest.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      const auto it = run.counters.find("per_source");
      if (it == run.counters.end()) continue;
      const std::string name = run.run_name.function_name;
      const std::string arg = run.run_name.args;
      perSource_[name][std::stoi(arg)] = it->second.value;
    }
  }
  void Finalize() override {
    for (const auto& [name, byCount] : perSource_) {
      if (byCount.size() < 2) continue;
      const auto& [few, fewCost] = *byCount.begin();
      const auto& [many, manyCost] = *byCount.rbegin();
      std::printf("%s: per source %.3g us at %d sources, %.3g us at %d: ratio %.2f\n", name.c_str(),
                  fewCost * 1e6, few, manyCost * 1e6, many, manyCost / fewCost);
    }
    ConsoleReporter::Finalize();
  }

 private:
  std::map<std::string, std::map<int, double>> perSource_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
