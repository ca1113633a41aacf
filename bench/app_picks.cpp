// app_picks: a person adding sources in the Shapes rollout's Add mode, one click per
// source, N clicks in a row, each followed by the redraw that rebuilds the object. Times
// are per N clicks; `per_pick` divides by N.
//
// Baseline, in the same run: N clicks each onto an empty list (every pick is undone and
// Add pressed again, out of the timing, before the next): what one pick costs when the list is short. Adding an
// entry whose cost does not grow with the list keeps `per_pick` of the two close; what
// remains between them is the redraw, which rebuilds every copy of the longer list.

#include <benchmark/benchmark.h>

#include "app/replay/session.h"
#include "app/scene_builder.h"
#include "app/scene_reader.h"
#include "host/core/hold.h"
#include "host/interface/core_interface.h"

namespace {

const char* kScene = R"({"format": "tressor-scene", "version": 1,
  "nodes": [
    {"name": "Square", "shape": {"splines": [{"closed": true, "knots": [
      {"point": [-10, -10, 0]}, {"point": [10, -10, 0]}, {"point": [10, 10, 0]}, {"point": [-10, 10, 0]}]}]}},
    {"name": "Diamond", "transform": {"position": [0, 60, 0]}, "shape": {"splines": [{"closed": true, "knots": [
      {"point": [0, -14, 0]}, {"point": [14, 0, 0]}, {"point": [0, 14, 0]}, {"point": [-14, 0, 0]}]}]}}
  ],
  "tressors": [{"name": "T", "params": {"Density": 10}}]})";

// A fresh scene with the Tressor selected and its Add mode on.
std::unique_ptr<tressor::replay::Session> AddMode() {
  tressor::BuildHostScene(tressor::ReadSceneJson(kScene, "picks.json"));
  theHold.Reset();
  auto session = std::make_unique<tressor::replay::Session>();
  session->Select("T");
  session->Button("Shapes", 1003);
  return session;
}

void PerPick(benchmark::State& state, double picks) {
  state.counters["per_pick"] =
      benchmark::Counter(picks, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

const char* NodeFor(int i) { return i % 2 ? "Diamond" : "Square"; }

void BM_PicksInARow(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto session = AddMode();
    state.ResumeTiming();
    for (int i = 0; i < n; ++i) session->Pick(NodeFor(i));
    state.PauseTiming();
    session.reset();
    ResetCOREInterface();
    state.ResumeTiming();
  }
  PerPick(state, n);
}

void BM_PicksOntoAnEmptyList(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto session = AddMode();
    state.ResumeTiming();
    for (int i = 0; i < n; ++i) {
      session->Pick(NodeFor(i));
      state.PauseTiming();
      session->Undo();  // which also ends the pick mode: Add is pressed again
      session->Button("Shapes", 1003);
      state.ResumeTiming();
    }
    state.PauseTiming();
    session.reset();
    ResetCOREInterface();
    state.ResumeTiming();
  }
  PerPick(state, n);
}

BENCHMARK(BM_PicksOntoAnEmptyList)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PicksInARow)->Arg(100)->Arg(200)->Arg(400)->Arg(800)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
