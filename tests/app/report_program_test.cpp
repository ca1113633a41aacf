// What the program says besides its output: builds refused for the memory budget
// (--max-memory) and warnings for objects that make no copy and sources that give none.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/memory_option.h"
#include "app/scene_builder.h"
#include "host/base/memory_budget.h"
#include "host/base/worker_pool.h"
#include "run_program.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

json Circle(int knots, double r, json position = {0, 0, 0}) {
  json k = json::array();
  for (int i = 0; i < knots; ++i)
    k.push_back({{"point", {r * std::cos(6.283185307 * i / knots), r * std::sin(6.283185307 * i / knots), 0}}});
  return {{"transform", {{"position", position}}}, {"shape", {{"splines", {{{"closed", true}, {"knots", k}}}}}}};
}

json Node(const std::string& name, json body) {
  body["name"] = name;
  return body;
}

json Line(std::vector<double> from, std::vector<double> to) {
  return {{"shape", {{"splines", {{{"knots", {{{"point", from}}, {{"point", to}}}}}}}}}};
}

json Scene(json nodes, json tressors) {
  return {{"format", "tressor-scene"}, {"version", 1}, {"nodes", nodes}, {"tressors", tressors}};
}

// 300 path splines, Density 10000, 100-knot sources: a file of 35 KB whose output would
// take several GiB.
json HugeOutputScene() {
  json path = json::array();
  for (int i = 0; i < 300; ++i) path.push_back({{"knots", {{{"point", {0, 10 * i, 0}}}, {{"point", {1000, 10 * i, 0}}}}}});
  return Scene({Node("A", Circle(100, 5)), Node("B", Circle(100, 8)), {{"name", "P"}, {"shape", {{"splines", path}}}}},
               {{{"name", "T"}, {"sources", {"A", "B"}}, {"path", "P"}, {"params", {{"Density", 10000}}}}});
}

struct Report : ::testing::Test {
  fs::path dir;
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("tressor_report_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  void Write(const std::string& name, const std::string& text) { std::ofstream(dir / name, std::ios::binary) << text; }
  apptest::Outcome Tressor(const std::vector<std::string>& args) { return apptest::RunTressor(dir, args); }
};

TEST(MemorySize, ParsesSizesAndRefusesTheRest) {
  struct Case {
    const char* text;
    uint64_t bytes;  // 0: refused
  } cases[] = {
      {"1048576", 1048576},     {"512M", 512ull << 20}, {"4G", 4ull << 30}, {"64k", 64ull << 10},
      {"2GiB", 2ull << 30},     {"1tb", 1ull << 40},    {"100B", 100},      {"0", 0},
      {"", 0},                  {"G", 0},               {"-5", 0},          {"1.5G", 0},
      {"12X", 0},               {"4 G", 0},             {"16777216T", 0},   {"99999999999999999999", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(tressor::ParseMemorySize(c.text).value_or(0), c.bytes) << c.text;
}

// A small scene whose output would need many GiB is refused at once, with the reason and
// status 2, and nothing is written; a normal scene builds within the same budget.
TEST_F(Report, ABuildBeyondTheMemoryBudgetIsRefused) {
  Write("huge.json", HugeOutputScene().dump());
  Write("small.json", Scene({Node("A", Circle(8, 5)), Node("B", Circle(8, 8)), Node("P", Line({0, 0, 0}, {100, 0, 0}))},
                            {{{"name", "T"}, {"sources", {"A", "B"}}, {"path", "P"}, {"params", {{"Density", 500}}}}})
                          .dump());
  const std::string refusal = "tressor: huge.json: /tressors/0: its output would need about ";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"build", "huge.json", "-o", "out.json", "--max-memory", "256M"},
        {"frames", "huge.json", "--from", "0", "--to", "2", "--out-dir", "frames", "--max-memory", "256M"}}) {
    const apptest::Outcome r = Tressor(args);
    EXPECT_EQ(r.status, 2) << args[0] << ": " << r.err;
    EXPECT_EQ(r.err.rfind(refusal, 0), 0u) << r.err;
    EXPECT_NE(r.err.find(" GiB (300300 copies, 30030000 knots in all), more than the 255.5 MiB left"), std::string::npos)
        << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  EXPECT_FALSE(fs::exists(dir / "out.json"));
  EXPECT_TRUE(fs::is_empty(dir / "frames"));

  const apptest::Outcome ok = Tressor({"build", "small.json", "-o", "out.json", "--max-memory", "256M"});
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ(ok.err, "");
  EXPECT_FALSE(json::parse(apptest::ReadWhole(dir / "out.json"))["objects"][0]["shape"]["splines"].empty());
  EXPECT_EQ(Tressor({"build", "small.json", "--max-memory", "lots"}).status, 2);
}

// Worker processes share the budget, each its part of it, and a run takes only as many as
// can each make its frames in their part: with a budget of three frames, four jobs run the
// frames in one process (four parts of 3/4 of a frame would refuse every frame but the
// first, built before the fork), and write what one job writes.
TEST_F(Report, WorkersShareTheBudgetAndTakeOnlyWhatHoldsTheFrames) {
  Write("s.json", Scene({Node("A", Circle(8, 5)), Node("B", Circle(8, 8)), Node("P", Line({0, 0, 0}, {1000, 0, 0}))},
                        {{{"name", "T"}, {"sources", {"A", "B"}}, {"path", "P"},
                          {"params", {{"Density", 2000}, {"Curvature", {{"keys", {{0, 1}, {4800, 3}}}}}}}}})
                      .dump());
  // What one frame holds of the budget, as the program measures it: built here on one
  // thread, so that no thread runs when the program is forked.
  SetWorkerThreads(1);
  const uint64_t before = TheMemoryBudget().Reserved();
  tressor::OpenSceneFile((dir / "s.json").string());
  tressor::EvaluateScene(0);
  const uint64_t frame = TheMemoryBudget().Reserved() - before;
  SetWorkerThreads(0);
  ASSERT_GT(frame, 0u);

  const std::string budget = std::to_string(3 * frame);
  ASSERT_EQ(Tressor({"frames", "s.json", "--from", "0", "--to", "7", "--out-dir", "one", "--jobs", "1"}).status, 0);
  const apptest::Outcome r =
      Tressor({"frames", "s.json", "--from", "0", "--to", "7", "--out-dir", "four", "--jobs", "4", "--max-memory", budget});
  ASSERT_EQ(r.status, 0) << r.err;
  for (int f = 0; f < 8; ++f) {
    const std::string name = "s_000" + std::to_string(f) + ".json";
    EXPECT_EQ(apptest::ReadWhole(dir / "four" / name), apptest::ReadWhole(dir / "one" / name)) << name;
  }
}

// A path of many commands is refused before its copies are made.
TEST_F(Report, APathOfManyCommandsIsRefused) {
  std::string d;
  for (int i = 0; i < 100000; ++i) d += "M0 " + std::to_string(i) + "h9";
  Write("path.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"><path d=\"" + d + "\"/></svg>");
  Write("scene.json", Scene({Node("A", Circle(8, 5)), Node("B", Circle(8, 8)), {{"name", "P"}, {"svg", {{"file", "path.svg"}}}}},
                            {{{"name", "T"}, {"sources", {"A", "B"}}, {"path", "P"}, {"params", {{"Density", 10}}}}})
                          .dump());
  const apptest::Outcome r = Tressor({"build", "scene.json", "-o", "out.json", "--max-memory", "16M"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.rfind("tressor: scene.json: /tressors/0: evaluating its path and sources would need about ", 0), 0u)
      << r.err;
  EXPECT_FALSE(fs::exists(dir / "out.json"));
}

// Scene -> the warning lines on standard error; the build still succeeds.
TEST_F(Report, EmptyResultsAndDroppedSourcesAreWarnedOf) {
  const json square = Circle(4, 5), box = {{"mesh", json::object()}};
  const json nodes = {Node("A", square),
                      Node("B", Circle(4, 8, {100, 0, 0})),
                      Node("Here", Circle(4, 8)),
                      Node("Box", box),
                      Node("P", Line({0, 0, 0}, {100, 0, 0})),
                      Node("Dot", Line({5, 5, 0}, {5, 5, 0})),
                      Node("Empty", {{"shape", {{"splines", json::array()}}}})};
  auto tressor = [](json sources, const char* path = nullptr, const char* name = "T") {
    json t = {{"name", name}, {"sources", sources}};
    if (path) t["path"] = path;
    return t;
  };
  const std::string w = "tressor: s.json: /tressors/";
  struct Case {
    const char* name;
    json tressors;
    std::string err;
  } cases[] = {
      {"fine", {tressor({"A", "B"}, "P")}, ""},
      {"a mesh among the sources", {tressor({"A", "Box", "B"}, "P")},
       w + "0/sources/1: warning: \"Box\" is not a shape and gives no copies\n"},
      {"a source without splines", {tressor({"A", "Empty", "B"}, "P")},
       w + "0/sources/1: warning: \"Empty\" has no splines and gives no copies\n"},
      {"no sources, second object", {tressor({"A", "B"}, "P"), tressor(json::array(), "P", "U")},
       w + "1: warning: no copies: it has no sources; name the source shapes in its \"sources\"\n"},
      {"no usable source", {tressor({"Box"}, "P")},
       w + "0/sources/0: warning: \"Box\" is not a shape and gives no copies\n" + w +
           "0: warning: no copies: none of its sources gives a shape; use nodes with splines as sources\n"},
      {"a path of no length", {tressor({"A", "B"}, "Dot")},
       w + "0: warning: no copies: its path \"Dot\" has no length; give the path a spline whose knots lie apart\n"},
      {"sources at one place, no path", {tressor({"A", "Here"})},
       w + "0: warning: no copies: it has no path and its sources all stand at one place, so the path drawn through "
           "them has no length; move the sources apart or give it a path\n"},
      {"one source, no path", {tressor({"A"})},
       w + "0: warning: no copies: it has no path and only one source gives a shape, so no path runs through the "
           "sources; give it a path or a second source\n"},
      {"a mesh as the path", {tressor({"A", "B"}, "Box")},
       w + "0/path: warning: \"Box\" is not a shape and gives no path; the copies follow the sources instead\n"},
  };
  for (const Case& c : cases) {
    Write("s.json", Scene(nodes, c.tressors).dump());
    fs::remove(dir / "out.json");
    const apptest::Outcome r = Tressor({"build", "s.json", "-o", "out.json"});
    EXPECT_EQ(r.status, 0) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
    EXPECT_TRUE(fs::exists(dir / "out.json")) << c.name;
  }
}

}  // namespace
