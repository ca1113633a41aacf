// Many sources added one click at a time in the Add mode: the list, the parameter block's
// tables and the output stay in step however long the list grows, and undo and redo still
// take back and bring back the last click.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <sstream>
#include <string>

#include "app/replay/script.h"
#include "app/replay/session.h"
#include "app/scene_builder.h"
#include "app/scene_reader.h"
#include "host/core/hold.h"
#include "host/interface/core_interface.h"
#include "host/windows/ui_services.h"

namespace {

using json = nlohmann::ordered_json;

const char* kScene = R"({"format": "tressor-scene", "version": 1,
  "nodes": [
    {"name": "Square", "shape": {"splines": [{"closed": true, "knots": [
      {"point": [-10, -10, 0]}, {"point": [10, -10, 0]}, {"point": [10, 10, 0]}, {"point": [-10, 10, 0]}]}]}},
    {"name": "Diamond", "transform": {"position": [0, 60, 0]}, "shape": {"splines": [{"closed": true, "knots": [
      {"point": [0, -14, 0]}, {"point": [14, 0, 0]}, {"point": [0, 14, 0]}, {"point": [-14, 0, 0]}]}]}}
  ],
  "tressors": [{"name": "T", "params": {"Density": 10}}]})";

struct ManyPicks : ::testing::Test {
  std::unique_ptr<tressor::replay::Session> session;

  ManyPicks() {
    tressor::BuildHostScene(tressor::ReadSceneJson(kScene, "scene.json"));
    theHold.Reset();
    ResetMessageBoxes();
    session = std::make_unique<tressor::replay::Session>();
  }
  ~ManyPicks() override {
    session.reset();
    ResetCOREInterface();
  }
  json State() {
    std::istringstream in(R"({"do": "state"})");
    return tressor::replay::RunScript(*session, in)["states"][0]["tressors"][0];
  }
};

const char* NodeFor(int i) { return i % 2 ? "Diamond" : "Square"; }

void ExpectPicked(const json& t, int n) {
  json names = json::array(), order = json::array();
  for (int i = 0; i < n; ++i) {
    names.push_back(NodeFor(i));
    order.push_back(i);
  }
  EXPECT_EQ(t["params"]["NodeList"], names);
  EXPECT_EQ(t["list"], names);
  EXPECT_EQ(t["params"]["NodeOrder"], order);
  EXPECT_EQ(t["params"]["SizeX"].size(), static_cast<size_t>(n));  // every per-node table keeps up
  EXPECT_EQ(t["listSelected"], n - 1);
  EXPECT_EQ(t["output"]["splines"], n);  // one copy of each source, no room for morphs
}

TEST_F(ManyPicks, EveryClickAppendsItsNodeAndUndoTakesBackTheLast) {
  constexpr int kPicks = 300;
  session->Select("T");
  session->Button("Shapes", 1003);
  for (int i = 0; i < kPicks; ++i) session->Pick(NodeFor(i));
  ExpectPicked(State(), kPicks);

  session->Undo();
  ExpectPicked(State(), kPicks - 1);
  session->Redo();
  ExpectPicked(State(), kPicks);
  // Undoing every click empties the list again.
  for (int i = 0; i < kPicks; ++i) session->Undo();
  const json t = State();
  EXPECT_TRUE(t["params"]["NodeList"].empty());
  EXPECT_TRUE(t["list"].empty());
  EXPECT_EQ(t["output"]["splines"], 0);
}

}  // namespace
