// The host's scene file loader on any bytes, each run starting from one good scene: a file
// loads or is refused, a refused one leaves that scene as it was, and what loaded evaluates.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/scene_builder.h"
#include "app/scene_reader.h"
#include "host/base/memory_budget.h"
#include "host/io/scene_file.h"

namespace {

constexpr const char* kSeedScene = R"({"format": "tressor-scene", "version": 1, "nodes": [
  {"name": "A", "shape": {"splines": [{"closed": true, "knots": [{"point": [0, 5, 0]}, {"point": [5, 0, 0]}, {"point": [0, -5, 0]}]}]}},
  {"name": "B", "transform": {"position": [30, 0, 0]}, "shape": {"splines": [{"closed": true, "knots": [
     {"point": [0, 4, 0], "in": [-2, 4, 0], "out": [2, 4, 0]}, {"point": [0, -4, 0], "in": [2, -4, 0], "out": [-2, -4, 0]}]}]}},
  {"name": "P", "shape": {"splines": [{"knots": [{"point": [0, 0, 0], "out": [10, 20, 0]}, {"point": [60, 0, 0]}]}]}},
  {"name": "M", "mesh": {}}],
  "tressors": [{"name": "T", "sources": ["A", "B"], "path": "P",
    "params": {"Density": 500, "Curvature": {"keys": [[0, 1], [4800, 2]]}}, "nodeSettings": [{"SizeX": 120}]}]})";

std::string Saved() {
  std::string bytes, error;
  if (!SaveSceneBytes(bytes, &error)) std::abort();
  return bytes;
}

}  // namespace

// Builds that would pass the fuzzer's memory limit are refused by the budget, as the program
// refuses them, rather than reported as running out of memory.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  TheMemoryBudget().SetLimit(uint64_t{256} << 20);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string seed = [] {
    tressor::BuildHostScene(tressor::ReadSceneJson(kSeedScene, "seed"));
    return Saved();
  }();
  std::string error;
  if (!LoadSceneBytes(seed, &error)) std::abort();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (LoadSceneBytes(bytes, &error)) {
    tressor::EvaluateScene(0);
    tressor::EvaluateScene(2400);
  } else if (error.rfind("offset ", 0) != 0 || Saved() != seed) {
    std::abort();  // a refusal must say where, and change nothing
  }
  return 0;
}
