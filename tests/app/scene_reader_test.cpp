// Reading scene files: what a good file gives, and where and why a bad one is refused.

#include <gtest/gtest.h>

#include <string>

#include "app/param_values.h"
#include "app/scene_reader.h"
#include "host/geometry/spline_knot.h"
#include "params/param_ids.h"
#include "params/params_block.h"

namespace {

using tressor::InputError;
using tressor::ReadSceneJson;
using tressor::SceneDesc;

// The Tressor's fields of the small scene below, each replaceable.
std::string Fields(const std::string& params = R"({"Density": 20, "Curvature": {"keys": [[0, 1.0], [4800, 3.0]]}})",
                   const std::string& sources = R"(["Star", "Box"])",
                   const std::string& nodeSettings = R"([{"SizeX": 150, "shape_axis": 0}])") {
  // The arguments are pasted in as raw JSON text, so a case can put a value of the wrong type or
  // an unknown key in their place. The result is a run of members without enclosing braces, and a
  // caller may append one more, as the "matchKnots" case does with a leading comma.
  return R"("sources": )" + sources + R"(, "path": "Curve", "params": )" + params + R"(, "nodeSettings": )" + nodeSettings;
}

// A small good scene: three nodes (and `nodesTail`), one Tressor with `fields`.
std::string Scene(const std::string& fields = Fields(), const std::string& nodesTail = "") {
  // nodesTail follows the closing brace of Box directly, so it has to start with a comma. A node
  // added this way has index 3, which is why the cases expect pointers such as /nodes/3/name.
  return R"({"format": "tressor-scene", "version": 1, "frameRate": 25, "time": 480,
    "nodes": [
      {"name": "Star", "transform": {"position": [1, 2, 3], "rotation": [0, 0, 90]},
       "shape": {"splines": [{"closed": true, "knots": [
          {"point": [0, 10, 0], "in": [-2, 10, 0], "out": [2, 10, 0], "type": "bezier"},
          {"point": [10, 0, 0]}, {"point": [0, -10, 0], "out": [1, -10, 0]}]}]}},
      {"name": "Curve", "shape": {"splines": [{"knots": [{"point": [0, 0, 0]}, {"point": [100, 0, 0]}]}]}},
      {"name": "Box", "mesh": {}})" +
         nodesTail + R"(],
    "tressors": [{"name": "T", )" +
         fields + "}]}";
}

// The scene with only the Tressor's params replaced.
std::string WithParams(const std::string& params) { return Scene(Fields(params)); }

TEST(SceneReader, AGoodSceneIsReadAsWritten) {
  const SceneDesc s = ReadSceneJson(Scene(), "s.json");
  EXPECT_EQ(s.frameRate, 25.0);
  EXPECT_EQ(s.time, 480);
  ASSERT_EQ(s.nodes.size(), 3u);
  EXPECT_EQ(s.nodes[0].transform.position, Point3(1, 2, 3));
  ASSERT_EQ(s.nodes[0].splines.size(), 1u);
  const auto& knots = s.nodes[0].splines[0].knots;
  ASSERT_EQ(knots.size(), 3u);
  EXPECT_EQ(knots[0].type, KTYPE_BEZIER);
  EXPECT_EQ(knots[1].type, KTYPE_CORNER);  // no handle given
  EXPECT_EQ(knots[1].in, knots[1].point);
  EXPECT_EQ(knots[2].type, KTYPE_BEZIER_CORNER);  // a handle given
  // Only "out" is written for this knot. The missing "in" falls back to the knot's own point
  // rather than to a mirror of the other handle.
  EXPECT_EQ(knots[2].in, knots[2].point);
  EXPECT_EQ(s.nodes[2].kind, tressor::NodeDesc::Mesh);
  ASSERT_EQ(s.tressors.size(), 1u);
  const auto& t = s.tressors[0];
  EXPECT_EQ(t.sources, (std::vector<std::string>{"Star", "Box"}));
  ASSERT_EQ(t.params.size(), 2u);
  // The test doesn't depend on the order of the parameters: it takes Curvature from whichever of
  // the two places holds it. The id check that follows catches the case where neither does, since
  // the fallback is taken unchecked.
  const auto& curvature = t.params[0].id == pb_Curvature ? t.params[0] : t.params[1];
  EXPECT_EQ(curvature.id, pb_Curvature);
  EXPECT_EQ(curvature.value.keys.size(), 2u);
  // Two sources with one settings object is accepted, and the list keeps the length it was written
  // with. Only a list longer than the sources is refused, as the case of 3 settings for 2 sources
  // shows.
  ASSERT_EQ(t.nodeSettings.size(), 1u);
  ASSERT_EQ(t.nodeSettings[0].size(), 2u);
}

// Each case carries one fault. The times follow from 4800 ticks a second: at the scene's 25 frames
// a second a frame is 192 ticks, so 0.001 frame is 0.192 tick, rounds to 0 and collides with the
// key already there, while 1e7 seconds is 4.8 x 10^10 ticks and passes the limit of 10^9.
TEST(SceneReader, BadScenesNameWhereAndWhat) {
  struct Case {
    std::string text;
    // The start of the expected place, not necessarily all of it: "/" in the nesting case accepts
    // any pointer, so that case rests on its message.
    const char* where;
    // A part of the message that may stand anywhere in it, so a case can leave out wording it
    // doesn't care about.
    const char* what;
  } cases[] = {
      {"not json", "byte 2", "not valid JSON"},
      {R"({"format": "tressor-shape", "version": 1})", "/format", "not a tressor scene"},
      {R"({"format": "tressor-scene", "version": 2})", "/version", "version 2 is not supported (1 is)"},
      {R"({"format": "tressor-scene", "version": 1, "nodez": []})", "/nodez", "unknown key \"nodez\""},
      {R"({"format": "tressor-scene", "version": 1, "version": 1})", "/version", "appears twice"},
      {R"({"format": "tressor-scene", "version": 1, "time": "now"})", "/time", "expected a number, found a string"},
      {R"({"format": "tressor-scene", "version": 1, "frameRate": 0})", "/frameRate", "the frame rate must lie"},
      {Scene(Fields(R"({})", R"(["Star", "Nowhere"])")), "/tressors/0/sources/1", "no node named \"Nowhere\""},
      {Scene(Fields(), R"(, {"name": "Star", "mesh": {}})"), "/nodes/3/name", "a second node named \"Star\""},
      {Scene(Fields(), R"(, {"name": "Both", "mesh": {}, "shape": {"splines": []}})"), "/nodes/3",
       "exactly one of \"shape\", \"svg\" and \"mesh\""},
      {Scene(Fields(), R"(, {"name": "K", "shape": {"splines": [{"knots": [{"point": [0, 0, 0], "type": "smooth"}]}]}})"),
       "/nodes/3/shape/splines/0/knots/0/type", "unknown knot type \"smooth\""},
      {WithParams(R"({"Curvatur": 2})"), "/tressors/0/params/Curvatur",
       "unknown parameter \"Curvatur\" (did you mean \"Curvature\"?)"},
      {WithParams(R"({"Density": 20000})"), "/tressors/0/params/Density",
       "20000 is outside the range of Density, 0 .. 10000"},
      {WithParams(R"({"Curvature": {"keys": [[0, 1], [10, 200]]}})"), "/tressors/0/params/Curvature/keys/1/1",
       "outside the range of Curvature, 0 .. 100"},
      {WithParams(R"({"Orientation_Type": {"keys": [[0, 1]]}})"), "/tressors/0/params/Orientation_Type",
       "\"Orientation_Type\" cannot be animated"},
      {WithParams(R"({"Curvature": {"keys": [[0, 1], [0, 2]]}})"), "/tressors/0/params/Curvature/keys/1/0",
       "two keys at tick 0"},
      {WithParams(R"({"Curvature": {"keys": [[0, 1]], "unit": "minute"}})"), "/tressors/0/params/Curvature/unit",
       "\"tick\", \"frame\" or \"second\""},
      {WithParams(R"({"Curvature": {"keys": [[0, 1], [0.001, 2]], "unit": "frame"}})"),
       "/tressors/0/params/Curvature/keys/1/0", "two keys at tick 0"},
      {WithParams(R"({"Curvature": {"keys": [[1e7, 1]], "unit": "second"}})"), "/tressors/0/params/Curvature/keys/0/0",
       "beyond 10^9 ticks"},
      {WithParams(R"({"Curvature": {"keys": [[0.5, 1]]}})"), "/tressors/0/params/Curvature/keys/0/0", "whole number"},
      {WithParams(R"({"SizeX": 10})"), "/tressors/0/params/SizeX", "a per-node setting"},
      {WithParams(R"({"Density": 1.0e400})"), "/tressors/0/params/Density", "number overflow parsing '1.0e400'"},
      {Scene(Fields(R"({})", R"(["Star", "Box"])", "[{}, {}, {}]")), "/tressors/0/nodeSettings", "3 settings for 2 sources"},
      {Scene(Fields(R"({})", R"(["Star", "Box"])", R"([{"shape_axis": 3}])")), "/tressors/0/nodeSettings/0/shape_axis", "outside 0 .. 2"},
      {WithParams(R"({"Modulation_On": 1})"), "/tressors/0/params/Modulation_On", "expected a boolean"},
      {Scene(Fields() + R"(, "matchKnots": "yes")"), "/tressors/0/matchKnots", "expected a boolean, found a string"},
      {WithParams(R"({"NodeList": 1})"), "/tressors/0/params/NodeList", "unknown parameter"},
      {Scene(Fields(), R"(, {"name": "D", "shape": {"splines": [{"knots": [{"point": [0, 0, 0]}, {"point": [1, 0, 0], "point": [2, 0, 0]}]}]}})"),
       "/nodes/3/shape/splines/0/knots/1/point", "the key \"point\" appears twice in one object"},
      {std::string(10000000, '['), "/", "nested deeper than 64 levels"},
  };
  for (const Case& c : cases) {
    try {
      // The scene returned is of no interest; the call has to throw. An exception of another type
      // isn't caught below and fails the test through gtest.
      ReadSceneJson(c.text, "s.json");
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const InputError& e) {
      EXPECT_EQ(e.file, "s.json");
      // rfind with position 0 can match only at the very start, so a result of 0 means "begins
      // with".
      EXPECT_EQ(e.where.rfind(c.where, 0), 0u) << e.Message();
      EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << e.Message();
      // Built from e.where and not from c.where, because the message carries the whole pointer
      // while the case may hold only its beginning.
      EXPECT_EQ(e.Message().rfind("tressor: s.json: " + e.where + ": ", 0), 0u);
    }
  }
}

// Whole numbers that pick one of a few choices take only those: every choice, and the first
// value beyond either end refused with the range.
TEST(SceneReader, WholeNumberChoicesTakeOnlyTheirChoices) {
  const struct {
    const char* name;
    // The valid values run from 0 to count - 1, so count itself is the first one refused at the
    // upper end.
    int count;
    // Decides both where the setting is written, in "nodeSettings" or in "params", and which
    // pointer a refusal must carry.
    bool perNode;
  } choices[] = {
      {"Orientation_Type", 3, false}, {"path_axis", 3, false}, {"Modulation_Type", 3, false},
      {"PivotType", 3, true},         {"PivotPosition", 9, true},
  };
  for (const auto& c : choices) {
    const std::string name = c.name;
    // For PivotType and 2 this writes {"PivotType": 2}, wrapped in a list as the settings of the
    // single source Star; for path_axis the same object becomes the whole of "params". Either way
    // the setting stands alone, which the size check below relies on.
    auto read = [&](int value) {
      const std::string setting = "{\"" + name + "\": " + std::to_string(value) + "}";
      return ReadSceneJson(c.perNode ? Scene(Fields("{}", R"(["Star"])", "[" + setting + "]")) : WithParams(setting), "s.json");
    };
    for (int value = 0; value < c.count; ++value) {
      const SceneDesc s = read(value);
      // Refers into s, so the scene has to stay in a variable for as long as settings is used.
      const auto& settings = c.perNode ? s.tressors[0].nodeSettings[0] : s.tressors[0].params;
      ASSERT_EQ(settings.size(), 1u) << name;
      EXPECT_EQ(settings[0].value.number, value) << name;
    }
    // With a count of 3 these are -1 and 3, and the second must be refused with "3 is outside the
    // range of PivotType, 0 .. 2".
    for (int value : {-1, c.count}) {
      try {
        read(value);
        ADD_FAILURE() << name << " " << value << " accepted";
      } catch (const InputError& e) {
        // Place and message are compared whole here, unlike the prefix and substring checks for
        // the bad scenes, so a change of wording in the reader shows up in this test.
        EXPECT_EQ(e.where, std::string(c.perNode ? "/tressors/0/nodeSettings/0/" : "/tressors/0/params/") + name);
        EXPECT_STREQ(e.what(), (std::to_string(value) + " is outside the range of " + name + ", 0 .. " +
                                std::to_string(c.count - 1)).c_str());
      }
    }
    // A choice that the block shows in a combo box has as many choices as the box has items.
    const ParamID id = ParamIDFromTableName(std::wstring(name.begin(), name.end()));
    EXPECT_EQ(tressor::ParamChoiceCount(id), c.count) << name;
    const ParamDef& def = *TressorParamsDesc().GetParamDefByID(id);
    // A choice that is shown in some other kind of control has no item list to compare, and passes
    // with the count check alone.
    if (def.ui.kind == CTRL_INT_COMBO) {
      EXPECT_EQ(def.ui.itemStrings.size(), static_cast<size_t>(c.count)) << name;
    }
  }
  // No other parameter is a choice; every combo box of the block is one.
  for (const ParamDef& def : TressorParamsDesc().params) {
    // Narrowed character by character, which keeps the name intact only while table names are
    // plain ASCII.
    const std::wstring w = ParamTableName(def.id);
    const std::string name(w.begin(), w.end());
    const bool listed = std::any_of(std::begin(choices), std::end(choices), [&](const auto& c) { return name == c.name; });
    // Comparing the two truth values checks both directions: a parameter that gains a choice count
    // without being added to the table above fails, and so does a listed one that loses its count.
    EXPECT_EQ(tressor::ParamChoiceCount(def.id) > 0, listed) << name;
    if (def.ui.kind == CTRL_INT_COMBO) {
      EXPECT_TRUE(listed) << name;
    }
  }
}

// A source of 2 x 10^5 knots (10 MB of JSON; twice the size that took the reader seconds when it
// rescanned lists), every third with handles: each knot read as written; a fault in the last
// knot of a long list named by its place. The speed is measured in bench/app_scene_knots.cpp.
TEST(SceneReader, ALongListOfKnotsIsReadAsWritten) {
  constexpr int kKnots = 200000;
  // Knot 3 is {"point": [3, -3.5, 0], "out": [3, 1, 2], "type": "bezier"} and knot 4 is {"point":
  // [4, -4.5, 0]}. The values depend on the index, so a knot that is dropped, repeated or moved
  // shows up in the comparison.
  auto knot = [](int i) {
    std::string k = "{\"point\": [" + std::to_string(i) + ", -" + std::to_string(i) + ".5, 0]";
    if (i % 3 == 0) k += ", \"out\": [" + std::to_string(i) + ", 1, 2], \"type\": \"bezier\"";
    return k + "}";
  };
  std::string knots;
  for (int i = 0; i < kKnots; ++i) knots += (i ? ", " : "") + knot(i);
  auto scene = [&](const std::string& knotList) {
    // No "tressors", "time" or "frameRate" is written: the reader accepts a scene without them.
    return R"({"format": "tressor-scene", "version": 1, "nodes": [{"name": "Wave", "shape": {"splines": [{"knots": [)" +
           knotList + "]}]}}]}";
  };
  const SceneDesc s = ReadSceneJson(scene(knots), "s.json");
  ASSERT_EQ(s.nodes.size(), 1u);
  ASSERT_EQ(s.nodes[0].splines.size(), 1u);
  const auto& read = s.nodes[0].splines[0].knots;
  // Has to stop the test on a mismatch, since the loop below indexes by kKnots and not by the size
  // read.
  ASSERT_EQ(read.size(), static_cast<size_t>(kKnots));
  for (int i = 0; i < kKnots; ++i) {
    const tressor::KnotDesc& k = read[static_cast<size_t>(i)];
    // Exact comparison holds because even the largest coordinate, 199999.5, fits a float without
    // rounding.
    const Point3 p(static_cast<float>(i), -static_cast<float>(i) - 0.5f, 0.0f);
    ASSERT_EQ(k.point, p) << i;
    ASSERT_EQ(k.in, p) << i;
    ASSERT_EQ(k.out, i % 3 ? p : Point3(static_cast<float>(i), 1.0f, 2.0f)) << i;
    // The written "bezier" wins over the type the reader would pick itself: a lone "out" handle
    // without a type gives KTYPE_BEZIER_CORNER, as in the small scene.
    ASSERT_EQ(k.type, i % 3 ? KTYPE_CORNER : KTYPE_BEZIER) << i;
  }
  // The faults in the last of 10^4 knots: pointers are spelled out from where the read stands.
  constexpr int kFew = 10000;
  knots.clear();
  // Writes knots 0 to 9998, each followed by a comma, so that a faulty knot can be appended
  // directly and gets index 9999.
  for (int i = 0; i + 1 < kFew; ++i) knots += knot(i) + ", ";
  const struct {
    std::string lastKnot;
    // What follows the knot's own pointer. It is empty for the missing "point", because that fault
    // belongs to the knot object and not to one of its members.
    const char* where;
    const char* what;
  } faults[] = {
      {R"({"point": [1, 2, "3"]})", "/point/2", "expected a number, found a string"},
      {R"({"point": [1, 2, 3], "type": "smooth"})", "/type", "unknown knot type \"smooth\""},
      {R"({"point": [1, 2, 3], "point": [1, 2, 3]})", "/point", "the key \"point\" appears twice"},
      {R"({"in": [1, 2, 3]})", "", "a knot needs a \"point\""},
  };
  for (const auto& f : faults) {
    try {
      ReadSceneJson(scene(knots + f.lastKnot), "s.json");
      ADD_FAILURE() << "accepted: " << f.lastKnot;
    } catch (const InputError& e) {
      EXPECT_EQ(e.where, "/nodes/0/shape/splines/0/knots/" + std::to_string(kFew - 1) + f.where);
      EXPECT_NE(std::string(e.what()).find(f.what), std::string::npos) << e.Message();
    }
  }
}

// Key times in frames (of the scene's 25 frames a second) or seconds, to the nearest tick;
// ticks stay the default.
TEST(SceneReader, KeyTimesInFramesSecondsOrTicks) {
  const struct {
    const char* keys;
    // In the order written, not sorted by time. Frames count 192 ticks each, so -2.5 gives -480
    // and 1.5 gives 288; 0.00001 second is 0.048 tick and rounds to 0.
    std::vector<TimeValue> ticks;
  } cases[] = {
      {R"({"keys": [[0, 1], [4800, 3]]})", {0, 4800}},
      {R"({"keys": [[0, 1], [4800, 3]], "unit": "tick"})", {0, 4800}},
      {R"({"keys": [[0, 1], [25, 3], [-2.5, 2]], "unit": "frame"})", {0, 4800, -480}},
      {R"({"keys": [[1, 1], [0.00001, 3]], "unit": "second"})", {4800, 0}},
      {R"({"keys": [[1.5, 1]], "unit": "frame"})", {288}},
  };
  for (const auto& c : cases) {
    const SceneDesc s = ReadSceneJson(WithParams(std::string(R"({"Curvature": )") + c.keys + "}"), "s.json");
    std::vector<TimeValue> got;
    for (const auto& [t, v] : s.tressors.at(0).params.at(0).value.keys) got.push_back(t);
    EXPECT_EQ(got, c.ticks) << c.keys;
  }
}

// A parameter animated by 10^5 keys: all read in order; a tick used twice is named at the
// second use, however far down the list.
TEST(SceneReader, ALongListOfKeysIsReadAndARepeatedTickNamed) {
  constexpr int kKeys = 100000;
  std::string keys;
  // Gives [0, 0], [2, 1], [4, 2] and so on. The ticks are distinct, and i % 100 keeps the values
  // within Curvature's range of 0 to 100, so no key is refused for another reason.
  for (int i = 0; i < kKeys; ++i) keys += (i ? ", [" : "[") + std::to_string(i * 2) + ", " + std::to_string(i % 100) + "]";
  const SceneDesc s = ReadSceneJson(WithParams(R"({"Curvature": {"keys": [)" + keys + "]}}"), "s.json");
  const auto& read = s.tressors[0].params[0].value.keys;
  ASSERT_EQ(read.size(), static_cast<size_t>(kKeys));
  for (int i = 0; i < kKeys; ++i) ASSERT_EQ(read[static_cast<size_t>(i)], (std::pair<TimeValue, double>(i * 2, i % 100))) << i;
  try {
    // Tick 1000 is already taken by key 500, and the value 5 is in range, so the repeated tick is
    // the only fault.
    ReadSceneJson(WithParams(R"({"Curvature": {"keys": [)" + keys + ", [1000, 5]]}}"), "s.json");
    ADD_FAILURE() << "accepted";
  } catch (const InputError& e) {
    // The added key has index kKeys, and the final 0 is the time within its pair. The pointer
    // names this second use, not key 500.
    EXPECT_EQ(e.where, "/tressors/0/params/Curvature/keys/" + std::to_string(kKeys) + "/0");
    EXPECT_STREQ(e.what(), "two keys at tick 1000");
  }
}

}  // namespace
