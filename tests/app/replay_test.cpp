// Replaying what a person does: the session's verbs through the script runner, the state
// document, and the program's replay command with its faults.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/replay/script.h"
#include "app/replay/session.h"
#include "app/scene_builder.h"
#include "app/scene_reader.h"
#include "host/core/hold.h"
#include "host/interface/core_interface.h"
#include "host/windows/ui_services.h"

#include "run_program.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using tressor::replay::ScriptError;
using tressor::replay::Session;

// The scene most tests below share, and their expected numbers hang on it. It gives five nodes
// once T is counted. Line runs from x 0 to 200, so its middle is (100, 0, 0). Diamond sits at y 60
// and has four knots, Square is the one source of T, Density starts at 10, and a frame rate of 24
// fixes how many ticks a frame lasts. Box is a mesh, there to be refused wherever a spline shape
// is wanted.
const char* kScene = R"({"format": "tressor-scene", "version": 1, "frameRate": 24,
  "nodes": [
    {"name": "Square", "shape": {"splines": [{"closed": true, "knots": [
      {"point": [-10, -10, 0]}, {"point": [10, -10, 0]}, {"point": [10, 10, 0]}, {"point": [-10, 10, 0]}]}]}},
    {"name": "Diamond", "transform": {"position": [0, 60, 0]}, "shape": {"splines": [{"closed": true, "knots": [
      {"point": [0, -14, 0]}, {"point": [14, 0, 0]}, {"point": [0, 14, 0]}, {"point": [-14, 0, 0]}]}]}},
    {"name": "Line", "shape": {"splines": [{"knots": [{"point": [0, 0, 0]}, {"point": [200, 0, 0]}]}]}},
    {"name": "Box", "mesh": {}}
  ],
  "tressors": [{"name": "T", "sources": ["Square"], "path": "Line", "params": {"Density": 10}}]})";

// Lists the keys in the order they were inserted, which works because json is the ordered variant
// here; the plain nlohmann type would sort them and the order tests would mean nothing. An empty
// object gives an empty list, and an array makes key() throw.
std::vector<std::string> Keys(const json& o) {
  std::vector<std::string> keys;
  for (auto it = o.begin(); it != o.end(); ++it) keys.push_back(it.key());
  return keys;
}

// Finds a node of a state by name, the first one if a name occurs twice. The result refers into
// the state passed in, so that state must outlive it.
const json& NodeNamed(const json& state, const std::string& name) {
  for (const json& n : state["nodes"])
    if (n["name"] == name) return n;
  // An unknown name gives a JSON null, static so that the reference stays valid after the return.
  // Reading a field of this const null throws a type error, so a wrong name fails the test instead
  // of passing quietly.
  static const json none;
  return none;
}

// Fixture for scripts run inside the test process. The scene, the undo steps and the message boxes
// live outside the fixture, so each test sets them up afresh and takes the scene down afterwards.
struct Replay : ::testing::Test {
  fs::path dir;
  std::unique_ptr<Session> session;

  // The session comes last, when the scene stands and the undo steps and messages are cleared.
  // Tests compare whole undo and message lists, so nothing left from building the scene or from an
  // earlier test may be in them.
  Replay() {
    tressor::BuildHostScene(tressor::ReadSceneJson(kScene, "scene.json"));
    theHold.Reset();
    ResetMessageBoxes();
    session = std::make_unique<Session>();
    // The process id keeps test processes that run at the same time out of each other's folder.
    dir = fs::temp_directory_path() / ("tressor_replay_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  // The reverse of the setup: the session goes before the core interface is reset, so it does not
  // outlive the scene it works on.
  ~Replay() override {
    session.reset();
    ResetCOREInterface();
    fs::remove_all(dir);
  }

  // Runs the lines and gives the states they recorded.
  json Run(const std::string& lines) {
    // Each call runs against the same session, so selection, undo steps, pick mode and edits carry
    // over from one Run to the next. A line that fails leaves here as a ScriptError, and the
    // states recorded before it are lost to the caller.
    std::istringstream in(lines);
    return tressor::replay::RunScript(*session, in)["states"];
  }
  // Gives an array with one state, hence the [0] at its callers. Taking a state also uses up the
  // pending messages.
  json State() { return Run(R"({"do": "state"})"); }
};

// The three states are those after selecting T, after deselecting it, and after selecting Square,
// which has no rollouts.
TEST_F(Replay, SelectOpensTheRolloutsAndDeselectClosesThem) {
  const json s = Run(R"({"do": "select", "node": "T"}
{"do": "state"}
{"do": "deselect"}
{"do": "state"}
{"do": "select", "node": "Square"}
{"do": "state"})");
  // ASSERT and not EXPECT: indexing a const json array past its end is not checked, so a short
  // result must stop the test here.
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(Keys(s[0]["rollouts"]),
            (std::vector<std::string>{"Shapes", "Path", "Distribution", "Modulation", "Transform", "About"}));
  EXPECT_TRUE(NodeNamed(s[0], "T")["selected"]);
  EXPECT_EQ(s[0]["tressors"][0]["list"], json::array({"Square"}));
  const json& shapes = s[0]["rollouts"]["Shapes"];
  EXPECT_TRUE(shapes["visible"]);
  EXPECT_TRUE(shapes["open"]);
  // Controls are keyed by their dialog id written as a string, since JSON keys are strings: 1001
  // is the source list, 1003 the Add button.
  EXPECT_EQ(shapes["controls"]["1001"]["kind"], "listview");
  EXPECT_EQ(shapes["controls"]["1003"]["text"], "Add");

  EXPECT_TRUE(s[1]["rollouts"].empty());
  // This list is what the open rollout shows, apart from the NodeList parameter. It empties when
  // the rollout closes, and the selected row becomes -1 for none.
  EXPECT_EQ(s[1]["tressors"][0]["list"], json::array());
  EXPECT_EQ(s[1]["tressors"][0]["listSelected"], -1);
  EXPECT_FALSE(NodeNamed(s[1], "T")["selected"]);

  // Selecting something else than a Tressor opens nothing.
  EXPECT_TRUE(s[2]["rollouts"].empty());
  EXPECT_TRUE(NodeNamed(s[2], "Square")["selected"]);
  EXPECT_FALSE(NodeNamed(s[2], "T")["selected"]);
}

// Compares key lists as sequences, so a key that changes its place fails as surely as one that is
// missing.
TEST_F(Replay, StateKeepsItsKeysInOrder) {
  const json s = Run(R"({"do": "select", "node": "T"}
{"do": "state"})")[0];
  EXPECT_EQ(Keys(s), (std::vector<std::string>{"time", "nodes", "tressors", "rollouts", "pickMode", "undo", "redo",
                                               "messages"}));
  EXPECT_EQ(Keys(s["nodes"][0]), (std::vector<std::string>{"name", "parent", "selected", "position"}));
  // A node without a parent keeps the key with a null value, so readers need not test whether it
  // is there.
  EXPECT_EQ(s["nodes"][0]["parent"], nullptr);
  const json& t = s["tressors"][0];
  EXPECT_EQ(Keys(t), (std::vector<std::string>{"name", "params", "list", "listSelected", "output"}));
  EXPECT_EQ(Keys(t["output"]), (std::vector<std::string>{"splines", "knots", "bbox"}));
  EXPECT_EQ(Keys(s["rollouts"]["Shapes"]), (std::vector<std::string>{"visible", "open", "controls"}));
  // Every control starts with these four keys. What follows depends on the control, such as text
  // on an edit field or checked on a button.
  const std::vector<std::string> common{"kind", "enabled", "visible", "caption"};
  for (const auto& [word, rollout] : s["rollouts"].items())
    for (const auto& [id, c] : rollout["controls"].items()) {
      const std::vector<std::string> keys = Keys(c);
      // Must stop the test when it fails: the next line builds a range from begin() to begin() +
      // 4, which would run past the end of a shorter list.
      ASSERT_GE(keys.size(), 4u) << word << " " << id;
      EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 4), common) << word << " " << id;
    }
  // Captions are the dialog's, whatever the control shows now.
  EXPECT_EQ(s["rollouts"]["Shapes"]["controls"]["1003"]["caption"], "Add");
  EXPECT_EQ(s["rollouts"]["Path"]["controls"]["1013"]["caption"], "Link to path");
  EXPECT_EQ(s["rollouts"]["Distribution"]["controls"]["1041"]["caption"], "Density");
  EXPECT_EQ(s["rollouts"]["Distribution"]["controls"]["1041"]["text"], "10.0");
  // Parameters by their table names, tables as lists, node references as names.
  EXPECT_EQ(t["params"]["path"], "Line");
  EXPECT_EQ(t["params"]["NodeList"], json::array({"Square"}));
  EXPECT_EQ(t["params"]["Density"], 10.0);
  EXPECT_TRUE(t["params"]["NodeOrder"].is_array());
  // Every parameter as it is stored: the axis choice 0, 1 or 2, switches 0 or 1.
  EXPECT_EQ(t["params"]["shape_axis"], json::array({2}));
  EXPECT_EQ(t["params"]["LinkToSpline"], 0);
  // A parameter without a table name would turn up under the empty key, so this checks that none
  // is written that way.
  EXPECT_FALSE(t["params"].contains(""));
  EXPECT_GT(t["output"]["splines"], 0);
  EXPECT_TRUE(t["output"]["bbox"].is_array());
}

// Three states cut the script into parts: parameters and a frame, then raw ticks and moves, then a
// render.
TEST_F(Replay, SetTimeMovesAndRenderAsAPersonDoes) {
  const json s = Run(R"({"do": "set", "object": "T", "param": "Density", "value": 4}
{"do": "set", "object": "T", "param": "SizeX", "index": 0, "value": 150}
{"do": "set", "object": "T", "param": "path", "value": null}
{"do": "time", "frame": 12}
{"do": "state"}
{"do": "time", "ticks": 100}
{"do": "moveNode", "node": "Box", "position": [5, 6, 7]}
{"do": "moveKnot", "node": "Line", "spline": 0, "knot": 1, "point": [400, 0, 0]}
{"do": "state"}
{"do": "render", "frame": 3}
{"do": "state"})");
  ASSERT_EQ(s.size(), 3u);
  // There are 4800 ticks in a second, and at 24 frames a second that is 200 a frame, so frame 12
  // is tick 2400. The "ticks" form further down is taken as it is.
  EXPECT_EQ(s[0]["time"], 12 * 4800 / 24);
  EXPECT_EQ(s[0]["tressors"][0]["params"]["Density"], 4.0);
  EXPECT_EQ(s[0]["tressors"][0]["params"]["SizeX"], json::array({150.0}));
  // Setting a node parameter to null clears the reference, and the state shows null in place of a
  // name.
  EXPECT_EQ(s[0]["tressors"][0]["params"]["path"], nullptr);
  EXPECT_EQ(s[1]["time"], 100);
  EXPECT_EQ(NodeNamed(s[1], "Box")["position"], json::array({5.0, 6.0, 7.0}));
  // The whole list, oldest step first: the two moves are there, while the set and time verbs
  // before them left no step.
  EXPECT_EQ(s[1]["undo"], json::array({"Move", "Move knot"}));
  EXPECT_EQ(GetCOREInterface()->RenderCount(), 1);
  // The render notification ran: the Tressor follows the rendered frame's time.
  EXPECT_EQ(s[2]["time"], 3 * 4800 / 24);
}

// Both lists keep the step that is next in line at their end. Undoing "Move knot" and then "Move"
// leaves redo as ["Move knot", "Move"], so one redo takes "Move" first and puts it back on the
// undo list. The script ends with three undos though one step is left: the other two find nothing
// and must pass without an error.
TEST_F(Replay, UndoAndRedoStepThroughTheNamedSteps) {
  const json s = Run(R"({"do": "moveNode", "node": "Box", "position": [5, 0, 0]}
{"do": "moveKnot", "node": "Line", "spline": 0, "knot": 1, "point": [400, 0, 0]}
{"do": "state"}
{"do": "undo"}
{"do": "undo"}
{"do": "state"}
{"do": "redo"}
{"do": "state"}
{"do": "undo"}
{"do": "undo"}
{"do": "undo"})");
  ASSERT_EQ(s.size(), 3u);
  // The output with the path 400 long, kept for the comparison at the end of the test.
  const json knotMoved = s[0]["tressors"][0]["output"];
  EXPECT_EQ(s[1]["undo"], json::array());
  EXPECT_EQ(s[1]["redo"], json::array({"Move knot", "Move"}));
  EXPECT_EQ(NodeNamed(s[1], "Box")["position"], json::array({0.0, 0.0, 0.0}));
  EXPECT_EQ(s[2]["undo"], json::array({"Move"}));
  EXPECT_EQ(s[2]["redo"], json::array({"Move knot"}));
  EXPECT_EQ(NodeNamed(s[2], "Box")["position"], json::array({5.0, 0.0, 0.0}));
  // The knot came back: the path is 200 long again, not 400.
  EXPECT_NE(s[1]["tressors"][0]["output"], knotMoved);
}

// T is being edited when it is deleted, so its rollouts have to close with it. Both nodes go in
// one step: five nodes become three, and a single undo brings back five.
TEST_F(Replay, DeletingTheEditedTressorClosesItsRolloutsAndUndoBringsItBack) {
  const json s = Run(R"({"do": "select", "node": "T"}
{"do": "delete", "nodes": ["T", "Box"]}
{"do": "state"}
{"do": "undo"}
{"do": "state"})");
  EXPECT_TRUE(s[0]["rollouts"].empty());
  EXPECT_TRUE(s[0]["tressors"].empty());
  EXPECT_EQ(s[0]["nodes"].size(), 3u);
  // Looks at the last step alone, because the selection before it has a step of its own.
  EXPECT_EQ(s[0]["undo"].back(), "Delete");
  EXPECT_EQ(s[1]["nodes"].size(), 5u);
  EXPECT_EQ(s[1]["tressors"].size(), 1u);
}

// Create is played as a mouse gesture: press, drag, release. The press point gives the position,
// so x is 10, and the drag to (60, 30) must leave an icon size above zero.
TEST_F(Replay, CreateMakesASelectedTressorThatUndoTakesAway) {
  const json s = Run(R"({"do": "create", "name": "New", "press": [10, 10], "drag": [60, 30], "release": [60, 30]}
{"do": "state"}
{"do": "undo"}
{"do": "state"})");
  ASSERT_EQ(s.size(), 2u);
  ASSERT_EQ(s[0]["tressors"].size(), 2u);
  // The new object comes after T in the list, so it is at index 1.
  const json& made = s[0]["tressors"][1];
  EXPECT_EQ(made["name"], "New");
  EXPECT_GT(made["params"]["IconSize"].get<double>(), 0.0);
  EXPECT_TRUE(NodeNamed(s[0], "New")["selected"]);
  EXPECT_EQ(NodeNamed(s[0], "New")["position"][0], 10.0);
  EXPECT_EQ(Keys(s[0]["rollouts"]).front(), "Shapes");
  // One create verb leaves two steps, the object and then its selection, which is why taking it
  // away entirely needs two undos.
  EXPECT_EQ(s[0]["undo"], json::array({"Create", "Select"}));
  // One undo takes the selection back, the object stays until the next.
  EXPECT_EQ(Run(R"({"do": "undo"}
{"do": "state"})")[0]["tressors"].size(), 1u);
  EXPECT_TRUE(State()[0]["rollouts"].empty());
}

// The state to compare with is taken right after the save. Box and Density are then changed before
// the load, so a load that did nothing could not pass.
TEST_F(Replay, SaveAndLoadGiveTheSameScene) {
  const std::string file = (dir / "scene.trs").string();
  // The raw string closes just after the opening quote of the file name, and the next one starts
  // with its closing quote, so the path lands between the two.
  const json before = Run(R"({"do": "select", "node": "T"}
{"do": "set", "object": "T", "param": "Density", "value": 7}
{"do": "moveNode", "node": "Box", "position": [1, 2, 3]}
{"do": "save", "file": ")" + file + R"("}
{"do": "state"})")[0];
  const json after = Run(R"({"do": "moveNode", "node": "Box", "position": [9, 9, 9]}
{"do": "set", "object": "T", "param": "Density", "value": 1}
{"do": "load", "file": ")" + file + R"("}
{"do": "state"})")[0];
  EXPECT_EQ(after["nodes"], before["nodes"]);
  EXPECT_EQ(after["tressors"], before["tressors"]);
  // T was selected when the scene was saved, and loading has to open the same rollouts with the
  // same contents again.
  EXPECT_EQ(after["rollouts"], before["rollouts"]);
  // The move made before the load is gone from the undo list: its steps belonged to the scene that
  // was replaced.
  EXPECT_EQ(after["undo"], json::array());
}

// The boxes are shown by direct calls, not by a script verb. The first state takes both in the
// order shown, and the second finds the list empty.
TEST_F(Replay, MessagesAreThoseShownSinceTheLastState) {
  MessageBoxW(nullptr, L"first", L"Tressor", MB_OK);
  MessageBoxW(nullptr, L"second", L"Other", MB_OK);
  const json s = Run(R"({"do": "state"}
{"do": "state"})");
  EXPECT_EQ(s[0]["messages"], json::parse(R"([{"title": "Tressor", "text": "first"}, {"title": "Other", "text": "second"}])"));
  EXPECT_EQ(s[1]["messages"], json::array());
}

// Controls bound to parameters work through the parameter maps, whatever procedure the
// rollout has.
TEST_F(Replay, BoundControlsSetTheirParameters) {
  // Each case works one control and names the parameter it must change. A cleared check box is
  // stored as the number 0, not as false.
  const struct {
    std::string line, param;
    json value;
  } cases[] = {
      {R"({"do": "spinner", "rollout": "Distribution", "control": 1042, "value": 25})", "Density", 25.0},
      {R"({"do": "combo", "rollout": "Path", "control": 1129, "index": 0})", "path_axis", 0},
      {R"({"do": "check", "rollout": "Distribution", "control": 1175, "value": false})", "Transform_Sources", 0},
  };
  // Selecting once is enough, since the session keeps the rollouts open from case to case.
  Run(R"({"do": "select", "node": "T"})");
  for (const auto& c : cases) {
    const json s = Run(c.line + "\n{\"do\": \"state\"}")[0];
    EXPECT_EQ(s["tressors"][0]["params"][c.param], c.value) << c.line;
  }
}

// Every line that cannot be carried out names its line; the lines before it ran.
TEST_F(Replay, BadLinesStopTheRunWithTheirLineNumber) {
  // The message is a fragment to look for in the error text. Nothing is selected during these
  // cases, so rollouts are closed. Even so, the spinner value -1e39 is reported as out of the
  // float range and not as a closed rollout, which shows that a line's fields are checked before
  // its rollout is looked at.
  const struct {
    std::string line, message;
  } cases[] = {
      {"not json", "not a JSON object"},
      {"[1, 2]", "a line must be a JSON object"},
      {R"({"node": "T"})", "missing field \"do\""},
      {R"({"do": 3})", "field \"do\" must be a string"},
      {R"({"do": "jump"})", "unknown verb \"jump\""},
      {R"({"do": "select"})", "missing field \"node\""},
      {R"({"do": "select", "node": "Nobody"})", "unknown node \"Nobody\""},
      {R"({"do": "select", "node": "T", "extra": 1})", "unknown field \"extra\""},
      {R"({"do": "button", "rollout": "Shapes", "control": 1003})", "the Shapes rollout is not open"},
      {R"({"do": "button", "rollout": "Shape", "control": 1003})", "unknown rollout \"Shape\""},
      {R"({"do": "listSelect", "item": 0})", "the Shapes rollout is not open"},
      {R"({"do": "pick", "node": "Square"})", "no pick mode is active"},
      {R"({"do": "set", "object": "Box", "param": "Density", "value": 1})", "\"Box\" is not a Tressor"},
      {R"({"do": "set", "object": "T", "param": "Densty", "value": 1})", "unknown parameter \"Densty\""},
      {R"({"do": "set", "object": "T", "param": "SizeX", "value": 1})", "parameter SizeX is a table: an index is needed"},
      {R"({"do": "set", "object": "T", "param": "SizeX", "index": 3, "value": 1})", "index 3 is out of range"},
      {R"({"do": "set", "object": "T", "param": "Density", "index": 0, "value": 1})", "is not a table"},
      {R"({"do": "set", "object": "T", "param": "Density", "value": "x"})", "parameter Density: expected a number, found a string"},
      // A set takes what a scene file takes.
      {R"({"do": "set", "object": "T", "param": "Density", "value": 1e9})", "1e+09 is outside the range of Density, 0 .. 10000"},
      {R"({"do": "set", "object": "T", "param": "Modulation_Type", "value": 7})", "7 is outside the range of Modulation_Type, 0 .. 2"},
      {R"({"do": "set", "object": "T", "param": "PivotPosition", "index": 0, "value": 9})", "outside the range of PivotPosition, 0 .. 8"},
      {R"({"do": "set", "object": "T", "param": "Filling", "value": 3e9})", "the value 3000000000.0 is outside"},
      {R"({"do": "set", "object": "T", "param": "Modulation_On", "value": 1})", "expected a boolean, found a number"},
      {R"({"do": "set", "object": "T", "param": "LockedScales", "index": 0, "value": [1, 1e300, 1]})",
       "parameter LockedScales at /1: the number is too large"},
      // Lines are parsed as scene files are.
      {R"({"do": "select", "do": "deselect"})", "/do: the key \"do\" appears twice in one object"},
      {R"({"do": "time", "ticks": 1e400})", "/ticks: number overflow parsing '1e400'"},
      {std::string(100000, '[') + std::string(100000, ']'), "nested deeper than 64 levels"},
      {R"({"do": "set", "object": "T", "param": "path", "value": "Nobody"})", "unknown node \"Nobody\""},
      {R"({"do": "time"})", "give either \"frame\" or \"ticks\""},
      {R"({"do": "time", "frame": 1, "ticks": 2})", "give either \"frame\" or \"ticks\""},
      {R"({"do": "moveKnot", "node": "Box", "spline": 0, "knot": 0, "point": [0, 0, 0]})", "\"Box\" is not a spline shape"},
      {R"({"do": "moveKnot", "node": "Line", "spline": 0, "knot": 2, "point": [0, 0, 0]})", "knot 2 of spline 0"},
      {R"({"do": "moveNode", "node": "Box", "position": [1]})", "field \"position\" must be two or three numbers"},
      // Numbers that a float, a whole number or a time cannot hold.
      {R"({"do": "moveNode", "node": "Box", "position": [1e300, 0, 0]})", "must be a number within the float range"},
      {R"({"do": "spinner", "rollout": "Distribution", "control": 1041, "value": -1e39})", "within the float range"},
      {R"({"do": "listSelect", "item": 18446744073709551615})", "field \"item\" must be a whole number in range"},
      {R"({"do": "time", "frame": 1e300})", "lies outside the range of times"},
      {R"({"do": "render", "frame": -1e12})", "lies outside the range of times"},
      {R"({"do": "delete", "nodes": ["Box", "Nobody"]})", "unknown node \"Nobody\""},
      {R"({"do": "load", "file": "/nonexistent/scene.trs"})", "/nonexistent/scene.trs: cannot open: No such file"},
      {R"({"do": "save", "file": "/nonexistent/dir/scene.trs"})", "cannot save /nonexistent/dir/scene.trs"},
  };
  for (const auto& c : cases) {
    // The bad line is the fourth: a move, a blank line and a comment come first. Lines that do
    // nothing still count, so the number is the one an editor shows. The state after the bad line
    // must not be reached.
    std::istringstream in("{\"do\": \"moveNode\", \"node\": \"Box\", \"position\": [1, 1, 1]}\n\n  # a comment\n" +
                          c.line + "\n{\"do\": \"state\"}\n");
    try {
      tressor::replay::RunScript(*session, in);
      // Records the failure and goes on, so one case that runs by mistake does not hide the
      // results of the others.
      ADD_FAILURE() << c.line << ": ran";
    } catch (const ScriptError& e) {
      EXPECT_EQ(e.line, 4) << c.line;
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.line << ": " << e.what();
    }
  }
  // Nothing a bad line named was touched: the Box moved once per case, Delete never ran.
  const json s = State()[0];
  // The delete case names Box before the unknown node, and Box is still here: the names are all
  // looked up before anything is removed.
  EXPECT_EQ(s["nodes"].size(), 5u);
  EXPECT_EQ(NodeNamed(s, "Box")["position"], json::array({1.0, 1.0, 1.0}));
}

// With T selected the rollouts are open, so these lines get past the check for a closed rollout
// and fail on the control itself: 4242 does not exist, 1001 is a list and not a check box, and
// item 7 lies beyond a list with one row.
TEST_F(Replay, AControlAPersonCannotUseIsRefused) {
  const struct {
    std::string line, message;
  } cases[] = {
      {R"({"do": "button", "rollout": "Shapes", "control": 4242})", "control 4242 of the Shapes rollout"},
      {R"({"do": "check", "rollout": "Shapes", "control": 1001, "value": true})", "control 1001 of the Shapes rollout"},
      {R"({"do": "listSelect", "item": 7})", "control 1001 of the Shapes rollout"},
  };
  Run(R"({"do": "select", "node": "T"})");
  for (const auto& c : cases) {
    std::istringstream in(c.line);
    try {
      tressor::replay::RunScript(*session, in);
      ADD_FAILURE() << c.line << ": ran";
    } catch (const ScriptError& e) {
      // The script is this one line, and numbering starts at 1.
      EXPECT_EQ(e.line, 1);
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// --- What the rollout procedures do, seen through the replay -------------------------------

TEST_F(Replay, AddModePicksSourcesAndUndoTakesThemBack) {
  const json s = Run(R"({"do": "select", "node": "T"}
{"do": "button", "rollout": "Shapes", "control": 1003}
{"do": "state"}
{"do": "pick", "node": "Diamond"}
{"do": "pick", "node": "Box"}
{"do": "rightClick"}
{"do": "state"}
{"do": "listSelect", "item": 0}
{"do": "button", "rollout": "Shapes", "control": 1008}
{"do": "state"}
{"do": "undo"}
{"do": "state"}
{"do": "button", "rollout": "Path", "control": 1010}
{"do": "pick", "node": "Line"}
{"do": "delete", "nodes": ["Diamond"]}
{"do": "state"})");
  ASSERT_EQ(s.size(), 5u);
  EXPECT_NE(s[0]["pickMode"], 0);
  // The Add button stays pressed for as long as its pick mode lasts.
  EXPECT_EQ(s[0]["rollouts"]["Shapes"]["controls"]["1003"]["checked"], true);
  // The mesh is rejected by the filter: clicked, nothing picked.
  EXPECT_EQ(s[1]["pickMode"], 0);
  EXPECT_EQ(s[1]["tressors"][0]["params"]["NodeList"], json::array({"Square", "Diamond"}));
  EXPECT_EQ(s[1]["tressors"][0]["list"], json::array({"Square", "Diamond"}));
  EXPECT_EQ(s[1]["rollouts"]["Transform"]["controls"]["1146"]["text"], "Vertex(4)");  // Diamond, built
  // Button 1008 moves the selected row down one place. Row 0 was Square, so the order becomes
  // Diamond, Square, and the selection goes along to row 1.
  EXPECT_EQ(s[2]["tressors"][0]["list"], json::array({"Diamond", "Square"}));
  EXPECT_EQ(s[2]["tressors"][0]["listSelected"], 1);
  EXPECT_EQ(s[3]["tressors"][0]["list"], json::array({"Square", "Diamond"}));
  EXPECT_FALSE(s[3]["redo"].empty());
  // Deleting a source node takes it out of the shown list and out of the parameter alike.
  EXPECT_EQ(s[4]["tressors"][0]["list"], json::array({"Square"}));
  EXPECT_EQ(s[4]["tressors"][0]["params"]["NodeList"], json::array({"Square"}));
  EXPECT_EQ(s[4]["tressors"][0]["params"]["path"], "Line");  // picked in the Path rollout
  // Must hold before the message is read by index below.
  ASSERT_EQ(s[4]["messages"].size(), 1u);  // the deletion report
  EXPECT_EQ(s[4]["messages"][0]["title"], "Warning!");
  EXPECT_NE(s[4]["messages"][0]["text"].get<std::string>().find("Diamond from T"), std::string::npos);
}

// "Pick path" (1010) starts a pick mode whose pick makes the node the path and shows its
// name in the label (1011).
// The pick buttons drop a pending rebuild, but not the first one: an object never built
// before its first pick mode still makes its output.
TEST_F(Replay, APickModeBeforeTheFirstBuildStillBuilds) {
  // Each button needs an object that has not been built yet, so the scene is made anew for every
  // round.
  for (const char* button : {R"({"do": "button", "rollout": "Shapes", "control": 1003})",
                             R"({"do": "button", "rollout": "Path", "control": 1010})"}) {
    // Same order as in the fixture: session down, interface reset, scene built, new session.
    session.reset();
    ResetCOREInterface();
    tressor::BuildHostScene(tressor::ReadSceneJson(kScene, "scene.json"));
    session = std::make_unique<Session>();
    // The one state comes after the button. A state evaluates the scene, so taking one earlier
    // would build the object and the test would no longer cover a first build.
    const json states = Run(std::string(R"({"do": "select", "node": "T"})") + "\n" + button + "\n" +
                            R"({"do": "state"})");
    EXPECT_EQ(states[0]["tressors"][0]["output"]["splines"], 2) << button;
  }
}

// Without a path node the path runs through the sources, so moving a source rebuilds the
// object; with a path node the sources' places play no part.
TEST_F(Replay, MovingASourceRebuildsThePathThroughTheSources) {
  // Adds Diamond as a second source, giving the path two places to run through: Square at y 0 and
  // Diamond at y 60.
  Run(R"({"do": "select", "node": "T"})" "\n" R"({"do": "button", "rollout": "Shapes", "control": 1003})" "\n"
      R"({"do": "pick", "node": "Diamond"})" "\n" R"({"do": "rightClick"})");
  // bbox holds the low corner and then the high one, so [1][1] is the largest y. An empty script
  // leaves a blank line, which the runner skips, and the result is the scene as it stands.
  const auto topOfOutput = [&](const std::string& script) {
    return Run(script + "\n" + R"({"do": "state"})")[0]["tressors"][0]["output"]["bbox"][1][1].get<double>();
  };
  Run(R"({"do": "set", "object": "T", "param": "path", "value": null})");
  const double before = topOfOutput("");
  const double after = topOfOutput(R"({"do": "moveNode", "node": "Diamond", "position": [0, 100, 0]})");
  // Diamond goes up by 40, from 60 to 100, and the top of the output has to rise by more than 30
  // with it.
  EXPECT_GT(after, before + 30.0) << "the copies follow the moved source";

  Run(R"({"do": "set", "object": "T", "param": "path", "value": "Line"})");
  const double withPath = topOfOutput("");
  // An exact comparison of doubles is right here: with Line as the path, the move from 100 to 150
  // must not change the output at all.
  EXPECT_EQ(topOfOutput(R"({"do": "moveNode", "node": "Diamond", "position": [0, 150, 0]})"), withPath);
}

// The path is cleared first, so finding Line at the end can come from nothing but the pick. The
// mode ends by itself after one pick, whereas Add mode goes on until a right click.
TEST_F(Replay, PickPathMakesThePath) {
  const json s = Run(R"({"do": "set", "object": "T", "param": "path", "value": null}
{"do": "select", "node": "T"}
{"do": "button", "rollout": "Path", "control": 1010}
{"do": "pick", "node": "Line"}
{"do": "state"})");
  EXPECT_EQ(s[0]["tressors"][0]["params"]["path"], "Line");
  EXPECT_EQ(s[0]["pickMode"], 0);
  EXPECT_EQ(s[0]["rollouts"]["Path"]["controls"]["1011"]["text"], "Line");
}

// Checking "Link to path" moves the object onto its path in the same step: undoing it puts
// the node back where it was, redoing it moves it again.
TEST_F(Replay, UndoingLinkToPathBringsTheObjectBack) {
  const json s = Run(R"({"do": "select", "node": "T"}
{"do": "state"}
{"do": "check", "rollout": "Path", "control": 1013, "value": true}
{"do": "state"}
{"do": "undo"}
{"do": "state"}
{"do": "redo"}
{"do": "state"})");
  ASSERT_EQ(s.size(), 4u);
  const json home = NodeNamed(s[0], "T")["position"];
  const json onPath = NodeNamed(s[1], "T")["position"];
  EXPECT_EQ(home, json::array({0.0, 0.0, 0.0}));
  // Line lies at the origin and is 200 long, so its middle is at x 100.
  EXPECT_EQ(onPath, json::array({100.0, 0.0, 0.0}));  // the middle of "Line"
  EXPECT_EQ(s[1]["tressors"][0]["params"]["LinkToSpline"], 1);
  // The switch and the move it causes share the one step "Tressor edit". With two steps, a single
  // undo would leave the node and the check box out of agreement.
  EXPECT_EQ(s[1]["undo"], json::array({"Select", "Tressor edit"}));
  EXPECT_EQ(NodeNamed(s[2], "T")["position"], home);
  EXPECT_EQ(s[2]["tressors"][0]["params"]["LinkToSpline"], 0);
  EXPECT_EQ(s[2]["rollouts"]["Path"]["controls"]["1013"]["checked"], false);  // the box follows
  EXPECT_EQ(s[2]["undo"], json::array({"Select"}));
  EXPECT_EQ(NodeNamed(s[3], "T")["position"], onPath);
  EXPECT_EQ(s[3]["rollouts"]["Path"]["controls"]["1013"]["checked"], true);
}

// Undoing every step of a session with the object linked to its path gives back the scene
// it started from, node positions included.
TEST_F(Replay, UndoingEveryStepGivesBackTheScene) {
  // The first state is taken before the selection, so the scene to return to has T unselected and
  // all rollouts closed.
  const json s = Run(R"({"do": "state"}
{"do": "select", "node": "T"}
{"do": "check", "rollout": "Path", "control": 1013, "value": true}
{"do": "combo", "rollout": "Path", "control": 1129, "index": 1}
{"do": "spinner", "rollout": "Distribution", "control": 1042, "value": 25}
{"do": "moveNode", "node": "Line", "position": [0, 30, 0]}
{"do": "button", "rollout": "Shapes", "control": 1003}
{"do": "pick", "node": "Diamond"}
{"do": "rightClick"}
{"do": "state"})");
  ASSERT_EQ(s.size(), 2u);
  // Makes sure the session did move T; otherwise getting the old position back would prove
  // nothing.
  EXPECT_NE(NodeNamed(s[1], "T")["position"], NodeNamed(s[0], "T")["position"]);
  std::string undos;
  // As many undos as the state lists, so the test stays right if a verb starts to record more or
  // fewer steps.
  for (size_t i = 0; i < s[1]["undo"].size(); ++i) undos += "{\"do\": \"undo\"}\n";
  const json back = Run(undos + "{\"do\": \"state\"}")[0];
  EXPECT_EQ(back["undo"], json::array());
  EXPECT_EQ(back["nodes"], s[0]["nodes"]);
  EXPECT_EQ(back["tressors"], s[0]["tressors"]);
}

// A state shows the scene after its own evaluation of the moment: a link switched on by a
// script has moved the node by then.
TEST_F(Replay, StateFollowsTheEvaluationThatMovesNodes) {
  // T is not selected, so no rollout takes part in the move. The switch is set with true, as in a
  // scene file, though states show it as 0 or 1.
  const json s = Run(R"({"do": "set", "object": "T", "param": "LinkToSpline", "value": true}
{"do": "state"})");
  EXPECT_EQ(NodeNamed(s[0], "T")["position"], json::array({100.0, 0.0, 0.0}));
}

// Undoing a selection changes the rollouts shown as the selection itself does.
TEST_F(Replay, UndoingSelectClosesTheRolloutsAndRedoOpensThem) {
  // Three states: selection undone, selection redone, and a second selection undone. The last one
  // has to return to T with its rollouts, not to an empty selection.
  const json s = Run(R"({"do": "select", "node": "T"}
{"do": "undo"}
{"do": "state"}
{"do": "redo"}
{"do": "state"}
{"do": "select", "node": "Square"}
{"do": "undo"}
{"do": "state"})");
  ASSERT_EQ(s.size(), 3u);
  EXPECT_FALSE(NodeNamed(s[0], "T")["selected"]);
  EXPECT_TRUE(s[0]["rollouts"].empty());
  EXPECT_EQ(s[0]["tressors"][0]["list"], json::array());
  EXPECT_TRUE(NodeNamed(s[1], "T")["selected"]);
  EXPECT_TRUE(s[1]["rollouts"].contains("Shapes"));
  EXPECT_EQ(s[1]["tressors"][0]["list"], json::array({"Square"}));
  EXPECT_TRUE(NodeNamed(s[2], "T")["selected"]);  // back from Square to T
  EXPECT_TRUE(s[2]["rollouts"].contains("Shapes"));
  // With the selection undone, the rollouts' controls are gone: no edit reaches the object.
  Run(R"({"do": "undo"}
{"do": "undo"})");
  try {
    Run(R"({"do": "button", "rollout": "Shapes", "control": 1003})");
    ADD_FAILURE() << "a closed rollout took a click";
  } catch (const ScriptError& e) {
    EXPECT_NE(std::string(e.what()).find("the Shapes rollout is not open"), std::string::npos) << e.what();
  }
}

// A button that selects the path instead of the object shows what is selected then, and its
// undo shows the object's rollouts again.
TEST_F(Replay, SelectingThePathFromItsRolloutFollowsTheSelection) {
  // Button 1012 selects the path node. That closes the rollout the button sits in, and one undo
  // step is enough to return to T.
  const json s = Run(R"({"do": "select", "node": "T"}
{"do": "button", "rollout": "Path", "control": 1012}
{"do": "state"}
{"do": "undo"}
{"do": "state"})");
  ASSERT_EQ(s.size(), 2u);
  EXPECT_TRUE(NodeNamed(s[0], "Line")["selected"]);
  EXPECT_FALSE(NodeNamed(s[0], "T")["selected"]);
  EXPECT_TRUE(s[0]["rollouts"].empty());
  EXPECT_TRUE(NodeNamed(s[1], "T")["selected"]);
  EXPECT_TRUE(s[1]["rollouts"].contains("Path"));
}

// pickMode is the edited object's pick mode number.
TEST_F(Replay, PickModeIsTheObjectsModeNumber) {
  // The cases run in sequence on one session, each starting from the mode the one before left, so
  // their order is part of the test. From mode 2 the path button goes straight to 4 without a
  // right click, pressing it again gives 0, and deselecting ends a mode that is still on.
  const struct {
    std::string line;
    int mode;
  } cases[] = {
      {R"({"do": "button", "rollout": "Shapes", "control": 1003})", 3},
      {R"({"do": "rightClick"})", 0},
      {R"({"do": "button", "rollout": "Shapes", "control": 1005})", 2},
      {R"({"do": "button", "rollout": "Path", "control": 1010})", 4},
      {R"({"do": "button", "rollout": "Path", "control": 1010})", 0},  // toggled off
      {R"({"do": "button", "rollout": "Shapes", "control": 1003})", 3},
      {R"({"do": "deselect"})", 0},
  };
  Run(R"({"do": "select", "node": "T"})");
  EXPECT_EQ(State()[0]["pickMode"], 0);
  for (const auto& c : cases) EXPECT_EQ(Run(c.line + "\n{\"do\": \"state\"}")[0]["pickMode"], c.mode) << c.line;
}

// A click on a node the filter rejects picks nothing, even where an acceptable node ("Line"
// under the object's own copies) lies under the same point.
TEST_F(Replay, PickingARejectedNodePicksNothing) {
  // T itself and the mesh Box are refused.
  const json s = Run(R"({"do": "select", "node": "T"}
{"do": "button", "rollout": "Shapes", "control": 1003}
{"do": "pick", "node": "T"}
{"do": "pick", "node": "Box"}
{"do": "state"}
{"do": "pick", "node": "Line"}
{"do": "state"})");
  EXPECT_EQ(s[0]["tressors"][0]["params"]["NodeList"], json::array({"Square"}));
  // A refused pick leaves Add mode on, which is why the pick of Line that follows needs no second
  // press of the button. Line is taken as a source although it is also the path.
  EXPECT_EQ(s[0]["pickMode"], 3);
  EXPECT_EQ(s[1]["tressors"][0]["params"]["NodeList"], json::array({"Square", "Line"}));
}

// --- The program ---------------------------------------------------------------------------

struct ReplayProgram : ::testing::Test {
  fs::path dir;
  void SetUp() override {
    dir = apptest::TestFolder("tressor_replay_program_");
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before the program reads it. The script files in the tests below are written the same way.
    std::ofstream(dir / "scene.json") << kScene;
  }
  void TearDown() override { fs::remove_all(dir); }

  // Returns the exit status. The error text is handed over when the caller passes a string for it.
  int Run(const std::vector<std::string>& args, std::string* err = nullptr) {
    const apptest::Outcome r = apptest::RunTressor(dir, args);
    if (err != nullptr) *err = r.err;
    return r.status;
  }
};

TEST_F(ReplayProgram, WritesTheStatesOfTheScript) {
  std::ofstream(dir / "script.jsonl") << "{\"do\": \"state\"}\n{\"do\": \"time\", \"ticks\": 40}\n{\"do\": \"state\"}\n";
  std::string err;
  // The error text is streamed into the failure message, so a run that fails says why.
  ASSERT_EQ(Run({"replay", "scene.json", "script.jsonl", "-o", "out.json"}, &err), 0) << err;
  std::ifstream in(dir / "out.json");
  const json doc = json::parse(in);
  EXPECT_EQ(Keys(doc), (std::vector<std::string>{"format", "version", "states"}));
  EXPECT_EQ(doc["format"], "tressor-replay");
  EXPECT_EQ(doc["version"], 1);
  ASSERT_EQ(doc["states"].size(), 2u);
  // The script sets 40 ticks between its two states, so the second state has to show that time.
  EXPECT_EQ(doc["states"][1]["time"], 40);
}

TEST_F(ReplayProgram, ABadLineExitsWithStatusTwoAndWritesNothing) {
  std::ofstream(dir / "script.jsonl") << "{\"do\": \"state\"}\n{\"do\": \"select\", \"node\": \"Nobody\"}\n";
  std::string err;
  EXPECT_EQ(Run({"replay", "scene.json", "script.jsonl", "-o", "out.json"}, &err), 2);
  EXPECT_EQ(err, "tressor: script.jsonl: line 2: unknown node \"Nobody\"\n");
  EXPECT_FALSE(fs::exists(dir / "out.json"));
  EXPECT_EQ(Run({"replay", "scene.json", "missing.jsonl", "-o", "out.json"}, &err), 2);
  // A script that cannot be opened has no line to blame, so the message says "file" where the line
  // number would stand.
  EXPECT_EQ(err, "tressor: missing.jsonl: file: cannot open: No such file or directory\n");
  EXPECT_FALSE(fs::exists(dir / "out.json"));
}

TEST_F(ReplayProgram, TheExampleRuns) {
  std::string err;
  // The examples folder is a string literal from a macro, joined to the file names at compile
  // time. The output still goes to the test's own folder.
  EXPECT_EQ(Run({"replay", TRESSOR_EXAMPLES "/replay_basic.json", TRESSOR_EXAMPLES "/replay_basic.jsonl", "-o", "out.json"},
                &err),
            0)
      << err;
  std::ifstream in(dir / "out.json");
  const json doc = json::parse(in);
  // Must hold before the states are indexed up to [3].
  ASSERT_EQ(doc["states"].size(), 4u);
  // After the undo, the new path and a time change: the output follows the path "Line"
  // (200 long along x), not the order before the undo.
  const json& output = doc["states"][2]["tressors"][0]["output"];
  // The 200 units along x are centred on the object, hence -100 to 100. The comparison allows for
  // float rounding.
  EXPECT_FLOAT_EQ(output["bbox"][0][0].get<float>(), -100.0f);
  EXPECT_FLOAT_EQ(output["bbox"][1][0].get<float>(), 100.0f);
  EXPECT_EQ(doc["states"][3]["tressors"][0]["list"], json::parse(R"(["Square"])"));  // Diamond deleted
}

}  // namespace
