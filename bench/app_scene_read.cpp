// app_scene_read: opening a scene whose source is an SVG of 200 elements (paths with curves
// and arcs, rects, circles, in nested transformed groups): the scene file read, the SVG
// imported, the host scene built with one Tressor. Times are per scene, in milliseconds.
//
// Baseline, in the same run: the same SVG text parsed into an XML tree by pugixml alone,
// with nothing done to it: what any importer pays before it reads one shape.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <string>

#include "app/scene_builder.h"
#include "app/scene_reader.h"

namespace {

std::string ManyShapesSvg() {
  std::string s = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1000 1000">)";
  for (int g = 0; g < 20; ++g) {
    s += "<g transform=\"translate(" + std::to_string(g * 40) + " 0) rotate(" + std::to_string(g * 3) + ")\">";
    for (int i = 0; i < 10; ++i) {
      const int y = i * 90;
      switch (i % 4) {
        case 0:
          s += "<path d=\"M 0 " + std::to_string(y) + " c 10 -20 30 -20 40 0 s 30 20 40 0 q 20 30 0 40 t -40 0 "
               "a 15 10 30 0 1 -40 -40 z\"/>";
          break;
        case 1: s += "<rect x=\"2\" y=\"" + std::to_string(y) + "\" width=\"30\" height=\"20\" rx=\"4\"/>"; break;
        case 2: s += "<circle cx=\"15\" cy=\"" + std::to_string(y) + "\" r=\"12\"/>"; break;
        default: s += "<polygon points=\"0," + std::to_string(y) + " 30," + std::to_string(y) + " 15," + std::to_string(y + 25) + "\"/>";
      }
    }
    s += "</g>";
  }
  return s + "</svg>";
}

struct Files {
  std::filesystem::path dir;
  std::string svg, scene;
  Files() {
    dir = std::filesystem::temp_directory_path() / ("tressor_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    svg = ManyShapesSvg();
    std::ofstream(dir / "many.svg") << svg;
    scene = R"({"format": "tressor-scene", "version": 1, "nodes": [
      {"name": "Many", "svg": {"file": "many.svg"}},
      {"name": "Dot", "shape": {"splines": [{"closed": true, "knots": [{"point": [0, 5, 0]}, {"point": [5, 0, 0]}, {"point": [0, -5, 0]}]}]}}],
      "tressors": [{"name": "T", "sources": ["Dot", "Many"]}]})";
  }
  ~Files() { std::filesystem::remove_all(dir); }
};

Files& TheFiles() {
  static Files files;
  return files;
}

void BM_OpenSceneWithSvg(benchmark::State& state) {
  Files& f = TheFiles();
  for (auto _ : state) {
    tressor::SceneDesc scene = tressor::ReadSceneJson(f.scene, "bench.json");
    scene.folder = f.dir.string();
    tressor::BuildHostScene(scene);
  }
}
BENCHMARK(BM_OpenSceneWithSvg)->Unit(benchmark::kMillisecond);

void BM_BaselineXmlParse(benchmark::State& state) {
  const std::string& svg = TheFiles().svg;
  for (auto _ : state) {
    pugi::xml_document doc;
    benchmark::DoNotOptimize(doc.load_buffer(svg.data(), svg.size()));
  }
}
BENCHMARK(BM_BaselineXmlParse)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
