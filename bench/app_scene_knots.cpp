// app_scene_knots: reading a scene file whose one source has 10^5 or 10^6 knots (5 and 51 MB
// of JSON): the text parsed with its checks (nesting, repeated keys, numbers) and every
// knot read and checked into the scene description. Times are per file, in milliseconds.
//
// Baseline, in the same run: the same bytes parsed by the JSON library's own parser into its
// document, with no check and nothing read out of it: the floor any reader of the file pays.

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "app/scene_reader.h"

namespace {

// A scene with one wavy closed spline of `knots` knots, every fourth with handles.
std::string ManyKnotsScene(int knots) {
  std::string s = R"({"format": "tressor-scene", "version": 1, "nodes": [{"name": "Wave", "shape": {"splines": [{"closed": true, "knots": [)";
  s.reserve(static_cast<size_t>(knots) * 48 + 256);
  for (int i = 0; i < knots; ++i) {
    const std::string x = std::to_string(i % 10000) + "." + std::to_string(i % 7);
    const std::string y = std::to_string((i * 37) % 2000 - 1000) + ".25";
    s += i ? ", " : "";
    s += R"({"point": [)" + x + ", " + y + ", 0]";
    if (i % 4 == 0) s += R"(, "in": [)" + x + ", " + y + R"(, -1], "out": [)" + x + ", " + y + R"(, 1], "type": "bezier")";
    s += "}";
  }
  return s + R"(]}]}}], "tressors": [{"name": "T", "sources": ["Wave"]}]})";
}

const std::string& Scene(int knots) {
  static const std::string small = ManyKnotsScene(100000), large = ManyKnotsScene(1000000);
  return knots == 100000 ? small : large;
}

void BM_ReadSceneOfManyKnots(benchmark::State& state) {
  const std::string& text = Scene(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(tressor::ReadSceneJson(text, "bench.json"));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadSceneOfManyKnots)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_BaselineJsonParse(benchmark::State& state) {
  const std::string& text = Scene(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_BaselineJsonParse)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
