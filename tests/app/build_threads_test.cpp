// A build gives the same result on any number of worker threads: the copies are made on
// the threads, but everything that carries from copy to copy runs in order.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/export/output_buffer.h"
#include "app/export/result_writers.h"
#include "app/scene_builder.h"
#include "app/scene_reader.h"
#include "host/base/worker_pool.h"
#include "host/interface/core_interface.h"

namespace {

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The result of the scene at frame `frame` as the JSON writer writes it.
std::string Built(const std::string& scene, const std::string& file, int frame) {
  tressor::SceneDesc desc = tressor::ReadSceneJson(scene, file);
  desc.folder = std::filesystem::path(file).parent_path().string();  // for its SVG sources
  tressor::BuildHostScene(desc);
  std::string text;
  {
    tressor::OutputBuffer out(text);
    tressor::WriteResultJson(out, tressor::EvaluateScene(frame * 160));
    out.Flush();
  }
  ResetCOREInterface();
  return text;
}

// A ring climbing a helix that turns vertical and back: nearly vertical copies take the
// heading of the copy before them. Three sources, nothing selected (the morphs join the
// selected copies), modulated within limits.
const char* const kClimb = R"({"format": "tressor-scene", "version": 1,
  "nodes": [
    {"name": "A", "shape": {"splines": [{"closed": true, "knots": [
      {"point": [-4, -4, 0]}, {"point": [4, -4, 0]}, {"point": [4, 4, 0]}, {"point": [-4, 4, 0]}]}]}},
    {"name": "B", "shape": {"splines": [{"closed": true, "knots": [
      {"point": [0, -6, 0]}, {"point": [6, 0, 0]}, {"point": [0, 6, 0]}, {"point": [-6, 0, 0]}, {"point": [-3, 3, 0]}]},
      {"knots": [{"point": [0, 0, 0]}, {"point": [2, 2, 0]}]}]}},
    {"name": "C", "shape": {"splines": [{"knots": [{"point": [-5, 0, 0]}, {"point": [5, 0, 0]}]}]}},
    {"name": "Up", "shape": {"splines": [{"knots": [
      {"point": [0, 0, 0]}, {"point": [40, 0, 10]}, {"point": [40, 0.001, 200]}, {"point": [40, 0.002, 400]},
      {"point": [0, 40, 420]}, {"point": [-40, 0, 430]}]}]}}
  ],
  "tressors": [{"name": "T", "sources": ["A", "B", "C"], "path": "Up",
    "params": {"Density": 700, "Curvature": {"keys": [[0, 0.2], [4800, 3]]}, "Orientation_Type": 2,
               "SelectedNodeIndex": -1, "Modulation_On": true, "Modulation_Amplitude": 5,
               "Modulation_Frequency": 3, "Limit_Start": 10, "Limit_End": 80}}]})";

TEST(BuildThreads, EveryThreadCountBuildsTheSameResult) {
  const struct {
    const char* name;
    std::string file;
    int frame;
  } cases[] = {
      {"star to circle", TRESSOR_EXAMPLES "/star_to_circle.json", 12},
      {"heart flow", TRESSOR_EXAMPLES "/heart_flow.json", 12},
      {"climb, frame 0", "", 0},
      {"climb, frame 20", "", 20},
  };
  for (const auto& c : cases) {
    const std::string scene = c.file.empty() ? std::string(kClimb) : FileText(c.file);
    const std::string file = c.file.empty() ? std::string("climb.json") : c.file;
    SetWorkerThreads(1);
    const std::string one = Built(scene, file, c.frame);
    ASSERT_GT(one.size(), 1000u) << c.name;
    for (unsigned threads : {2u, 5u, 16u, 0u}) {
      SetWorkerThreads(threads);
      EXPECT_EQ(Built(scene, file, c.frame), one) << c.name << ", " << threads << " threads";
    }
  }
  SetWorkerThreads(0);
}

// The pool itself: every index once, at any grain, and an exception reaches the caller.
TEST(BuildThreads, ParallelForRunsEveryIndexOnceAndPassesOnAFailure) {
  for (unsigned threads : {1u, 3u, 0u}) {
    SetWorkerThreads(threads);
    for (size_t grain : {1u, 7u, 1000u}) {
      std::vector<int> seen(5000, 0);
      ParallelFor(seen.size(), grain, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) ++seen[i];
      });
      EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 5000) << threads << " threads, grain " << grain;
    }
    EXPECT_THROW(ParallelFor(100, 1, [](size_t begin, size_t) {
                   if (begin == 37) throw std::runtime_error("piece 37");
                 }),
                 std::runtime_error);
    // A job inside a job runs on its own thread, whole.
    size_t inner = 0;
    ParallelFor(4, 1, [&](size_t begin, size_t) {
      if (begin == 0) ParallelFor(10, 1, [&](size_t b, size_t e) { inner += e - b; });
    });
    EXPECT_EQ(inner, 10u);
  }
  SetWorkerThreads(0);
}

}  // namespace
