// The scene reader on any bytes: a scene or an InputError, nothing else. Scenes that read
// are built into the host and evaluated too, so the builder and the plug-in see them.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/input_error.h"
#include "app/scene_builder.h"
#include "app/scene_reader.h"
#include "host/base/memory_budget.h"

// Builds that would pass the fuzzer's memory limit are refused by the budget, as the program
// refuses them, rather than reported as running out of memory.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  TheMemoryBudget().SetLimit(uint64_t{256} << 20);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    tressor::SceneDesc scene = tressor::ReadSceneJson(text, "fuzz");
    // SVG files are not read here: the input names files that do not exist.
    for (const tressor::NodeDesc& n : scene.nodes)
      if (n.kind == tressor::NodeDesc::Svg) return 0;
    tressor::BuildHostScene(scene);
    tressor::EvaluateScene(scene.time);
  } catch (const tressor::InputError&) {
  }
  return 0;
}
