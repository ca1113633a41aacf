// The studio's viewport: the views drawn through the host, clicks and hovers through its hit
// testing and pick mode, construction points, and the view request's checks.

#include "app/studio/view.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/replay/script.h"
#include "app/replay/session.h"
#include "app/scene_builder.h"
#include "app/scene_reader.h"
#include "host/core/hold.h"
#include "host/interface/core_interface.h"
#include "host/windows/ui_services.h"

namespace {

using json = nlohmann::json;
using tressor::replay::Session;
using namespace tressor::studio;

// Nodes apart in every view: the shapes lie at different heights and sides of the path, the
// box stands off on its own.
const char* kScene = R"({"format": "tressor-scene", "version": 1,
  "nodes": [
    {"name": "Square", "transform": {"position": [-80, -80, 60]}, "shape": {"splines": [{"closed": true, "knots": [
      {"point": [-10, -10, 0]}, {"point": [10, -10, 0]}, {"point": [10, 10, 0]}, {"point": [-10, 10, 0]}]}]}},
    {"name": "Diamond", "transform": {"position": [60, 90, -50]}, "shape": {"splines": [{"closed": true, "knots": [
      {"point": [0, -14, 0]}, {"point": [14, 0, 0]}, {"point": [0, 14, 0]}, {"point": [-14, 0, 0]}]}]}},
    {"name": "Line", "shape": {"splines": [{"knots": [{"point": [0, 0, 0]}, {"point": [200, 0, 0]}]}]}},
    {"name": "Box", "transform": {"position": [-120, 120, -90]}, "mesh": {}}
  ],
  "tressors": [{"name": "T", "sources": ["Square"], "path": "Line", "params": {"Density": 6}}]})";

struct Point {
  double x, y;
};

// The page's projection of a world point with the document's matrix.
Point Project(const json& matrix, double x, double y, double z) {
  auto column = [&](int j) {
    return x * matrix[0][j].get<double>() + y * matrix[1][j].get<double>() + z * matrix[2][j].get<double>() +
           matrix[3][j].get<double>();
  };
  const double w = column(3);
  return {column(0) / w, column(1) / w};
}

const json& NodeOf(const json& doc, const std::string& name) {
  for (const json& n : doc["nodes"])
    if (n["name"] == name) return n;
  static const json none;
  ADD_FAILURE() << "no node " << name;
  return none;
}

std::vector<std::string> ColorsOf(const json& node) {
  std::vector<std::string> out;
  for (const json& p : node["primitives"]) out.push_back(p["color"]);
  return out;
}

bool Has(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

struct ViewCase {
  const char* label;
  json fields;
};

// The four views, the perspective one also panned and zoomed in.
std::vector<ViewCase> Views() {
  return {
      {"top", {{"view", "top"}, {"width", 640}, {"height", 480}}},
      {"front", {{"view", "front"}, {"width", 500}, {"height", 700}}},
      {"left", {{"view", "left"}, {"width", 800}, {"height", 600}, {"panX", 20}, {"panY", -15}, {"zoom", 1.2}}},
      {"persp", {{"view", "persp"}, {"width", 800}, {"height", 600}, {"yaw", 30}, {"pitch", 25}}},
      {"persp, orbited and panned",
       {{"view", "persp"}, {"width", 640}, {"height", 640}, {"yaw", -140}, {"pitch", 55}, {"zoom", 1.3},
        {"panX", -25}, {"panY", 10}}},
  };
}

struct StudioView : ::testing::Test {
  std::unique_ptr<Session> session;

  StudioView() {
    tressor::BuildHostScene(tressor::ReadSceneJson(kScene, "scene.json"));
    theHold.Reset();
    ResetMessageBoxes();
    session = std::make_unique<Session>();
  }
  ~StudioView() override {
    session.reset();
    ResetCOREInterface();
  }

  void Do(const json& verb) {
    nlohmann::ordered_json states = nlohmann::ordered_json::array();
    tressor::replay::RunLine(*session, verb, states);
  }
  std::vector<std::string> Selected() {
    std::vector<std::string> out;
    const nlohmann::ordered_json state = session->State();
    for (const auto& n : state["nodes"])
      if (n["selected"] == true) out.push_back(n["name"]);
    return out;
  }

  // A screen point where the node is the one found under the cursor (with the pick filter
  // when a pick mode is active); the points tried are those of its primitives in `color`
  // (any colour when empty) and the middles of their segments.
  std::optional<Point> SpotOn(const ViewRequest& view, const std::string& name, const std::string& color = "") {
    const json doc = ViewDocument(view);
    for (const json& p : NodeOf(doc, name)["primitives"]) {
      if (!color.empty() && p["color"] != color) continue;
      const json& pts = p["points"];
      for (size_t i = 0; i + 2 < pts.size(); i += 3) {
        std::vector<Point> tries = {Project(doc["matrix"], pts[i], pts[i + 1], pts[i + 2])};
        if (i + 5 < pts.size()) {
          const double mx = (pts[i].get<double>() + pts[i + 3].get<double>()) / 2;
          const double my = (pts[i + 1].get<double>() + pts[i + 4].get<double>()) / 2;
          const double mz = (pts[i + 2].get<double>() + pts[i + 5].get<double>()) / 2;
          tries.push_back(Project(doc["matrix"], mx, my, mz));
        }
        for (const Point& s : tries)
          if (HoverDocument(view, s.x, s.y)["node"] == name) return s;
      }
    }
    return std::nullopt;
  }
};

// ---------------------------------------------------------------------------------------------
// Drawing

TEST_F(StudioView, EveryNodeIsDrawnWithTheHostsColoursAndTheSelectionHighlight) {
  Do({{"do", "select"}, {"node", "T"}});
  for (const ViewCase& c : Views()) {
    SCOPED_TRACE(c.label);
    const json doc = ViewDocument(ParseViewRequest(c.fields));
    EXPECT_EQ(doc["view"], c.fields["view"]);
    ASSERT_EQ(doc["nodes"].size(), 5u);
    ASSERT_EQ(doc["matrix"].size(), 4u);

    // A shape: its closed outline in the node's wire colour, five points for four knots
    // of straight lines closed back.
    const json& square = NodeOf(doc, "Square");
    EXPECT_EQ(square["selected"], false);
    ASSERT_EQ(square["primitives"].size(), 1u);
    EXPECT_EQ(square["primitives"][0]["kind"], "polyline");
    EXPECT_EQ(square["primitives"][0]["closed"], true);
    EXPECT_EQ(square["primitives"][0]["color"], "#b0b0b0");
    EXPECT_EQ(square["primitives"][0]["points"].size() % 3, 0u);
    EXPECT_EQ(square["primitives"][0]["points"][2], 60.0);  // in world space

    // A mesh as wires: the twelve edges of its box.
    const json& box = NodeOf(doc, "Box");
    ASSERT_EQ(box["primitives"].size(), 1u);
    EXPECT_EQ(box["primitives"][0]["kind"], "segments");
    EXPECT_EQ(box["primitives"][0]["points"].size(), 12u * 2u * 3u);

    // The selected Tressor: its output in the selection colour, its path in cyan.
    const json& t = NodeOf(doc, "T");
    EXPECT_EQ(t["selected"], true);
    const std::vector<std::string> colours = ColorsOf(t);
    EXPECT_TRUE(Has(colours, "#ffffff"));
    EXPECT_TRUE(Has(colours, "#00ffff"));
    EXPECT_FALSE(Has(colours, "#b0b0b0"));
  }
  Do({{"do", "deselect"}});
  EXPECT_TRUE(Has(ColorsOf(NodeOf(ViewDocument(ViewRequest{}), "T")), "#b0b0b0"));
}

TEST_F(StudioView, NumbersAreSentAtFloatPrecision) {
  const std::string text = ViewDocument(ParseViewRequest({{"view", "persp"}})).dump();
  // No number carries more digits than a float holds.
  size_t longest = 0, run = 0;
  for (char ch : text) {
    run = std::isdigit(static_cast<unsigned char>(ch)) ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  EXPECT_LE(longest, 9u);
}

TEST_F(StudioView, PolylinesSendOnlyThePointsTheViewTellsApart) {
  const auto squareAt = [](double zoom) {
    const json doc = ViewDocument(ParseViewRequest({{"view", "top"}, {"zoom", zoom}}));
    return NodeOf(doc, "Square")["primitives"][0]["points"];
  };
  EXPECT_EQ(squareAt(1.0), json::array({-90, -90, 60, -70, -90, 60, -70, -70, 60, -90, -70, 60}));
  // Far out the square is a speck: its ends stand for it, the closing edge kept.
  EXPECT_EQ(squareAt(1e-4), json::array({-90, -90, 60, -90, -70, 60}));
  // The box's wires are segments: every point is sent however small it is.
  const json far = ViewDocument(ParseViewRequest({{"view", "top"}, {"zoom", 1e-4}}));
  EXPECT_EQ(NodeOf(far, "Box")["primitives"][0]["points"].size(), 72u);
}

TEST_F(StudioView, ZoomExtentsPutsEveryPointOnScreen) {
  for (const ViewCase& c : Views()) {
    SCOPED_TRACE(c.label);
    json fields = c.fields;
    fields.erase("panX");
    fields.erase("panY");
    fields.erase("zoom");
    const json doc = ViewDocument(ParseViewRequest(fields));
    const double w = doc["width"], h = doc["height"];
    size_t points = 0;
    double left = w, right = 0;
    for (const json& n : doc["nodes"])
      for (const json& p : n["primitives"])
        for (size_t i = 0; i + 2 < p["points"].size(); i += 3, ++points) {
          const Point s = Project(doc["matrix"], p["points"][i], p["points"][i + 1], p["points"][i + 2]);
          EXPECT_GE(s.x, 0.0);
          EXPECT_LE(s.x, w);
          EXPECT_GE(s.y, 0.0);
          EXPECT_LE(s.y, h);
          left = std::min(left, s.x);
          right = std::max(right, s.x);
        }
    EXPECT_GT(points, 20u);
    EXPECT_GT(right - left, 0.3 * std::min(w, h));  // and fills the view, not a speck in it
  }
}

TEST_F(StudioView, AnEmptySceneHasAViewToo) {
  ResetCOREInterface();
  session = std::make_unique<Session>();
  const json doc = ViewDocument(ParseViewRequest({{"view", "persp"}}));
  EXPECT_TRUE(doc["nodes"].empty());
  const Point centre = Project(doc["matrix"], 0, 0, 0);
  EXPECT_NEAR(centre.x, 400, 1e-3);
  EXPECT_NEAR(centre.y, 300, 1e-3);
  EXPECT_EQ(ClickVerb(ViewRequest{}, 400, 300), std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// Clicks and hovers

TEST_F(StudioView, AClickOnANodeSelectsItAndOneOnEmptySpaceDeselects) {
  for (const ViewCase& c : Views()) {
    SCOPED_TRACE(c.label);
    const ViewRequest view = ParseViewRequest(c.fields);
    for (const std::string name : {"Square", "T", "Box"}) {
      SCOPED_TRACE(name);
      const std::optional<Point> s = SpotOn(view, name, name == "T" ? "#b0b0b0" : "");
      ASSERT_TRUE(s.has_value());
      const std::optional<json> verb = ClickVerb(view, s->x, s->y);
      ASSERT_TRUE(verb.has_value());
      EXPECT_EQ(*verb, (json{{"do", "select"}, {"node", name}}));
      Do(*verb);
      EXPECT_EQ(Selected(), std::vector<std::string>{name});
      EXPECT_EQ(ClickVerb(view, s->x, s->y), std::nullopt);  // selected already: nothing to do
    }
    const std::optional<json> away = ClickVerb(view, 1, 1);
    ASSERT_TRUE(away.has_value());
    EXPECT_EQ(*away, (json{{"do", "deselect"}}));
    Do(*away);
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(ClickVerb(view, 1, 1), std::nullopt);  // nothing selected: nothing to do
  }
}

TEST_F(StudioView, InAPickModeAClickPicksWhatTheFilterTakesAndTheHoverTellsTheRest) {
  Do({{"do", "select"}, {"node", "T"}});
  (void)ViewDocument(ViewRequest{});  // the page shows the scene before a person presses Add
  Do({{"do", "button"}, {"rollout", "Shapes"}, {"control", 1003}});  // Add: the mode stays
  ASSERT_NE(GetCOREInterface()->GetActivePickModeID(), 0);
  for (const ViewCase& c : Views()) {
    SCOPED_TRACE(c.label);
    const ViewRequest view = ParseViewRequest(c.fields);

    const std::optional<Point> diamond = SpotOn(view, "Diamond");
    ASSERT_TRUE(diamond.has_value());
    EXPECT_EQ(HoverDocument(view, diamond->x, diamond->y), (json{{"node", "Diamond"}, {"pickable", true}}));
    EXPECT_EQ(ClickVerb(view, diamond->x, diamond->y), (json{{"do", "pick"}, {"node", "Diamond"}}));

    // A mesh is no source, nor is the object itself.
    for (const std::string rejected : {"Box", "T"}) {
      const std::optional<Point> s = SpotOn(view, rejected, rejected == "T" ? "#ffffff" : "");
      ASSERT_TRUE(s.has_value()) << rejected;
      EXPECT_EQ(HoverDocument(view, s->x, s->y), (json{{"node", rejected}, {"pickable", false}}));
      EXPECT_EQ(ClickVerb(view, s->x, s->y), std::nullopt);
    }
    EXPECT_EQ(HoverDocument(view, 1, 1), (json{{"node", nullptr}, {"pickable", false}}));
    EXPECT_EQ(ClickVerb(view, 1, 1), std::nullopt);  // a pick mode keeps the selection
  }
  // The verb picks as the click does.
  const std::vector<std::string> before = Selected();
  Do({{"do", "pick"}, {"node", "Diamond"}});
  const auto shapes = session->State()["rollouts"];
  EXPECT_NE(shapes.dump().find("Diamond"), std::string::npos);
  EXPECT_EQ(Selected(), before);
}

TEST_F(StudioView, KeptExtentsAnswerAsTheSceneDrawnAgainUntilTheSceneChanges) {
  const ViewRequest view = ParseViewRequest({{"view", "top"}, {"width", 640}, {"height", 480}});
  ViewMemo memo;
  memo.At(1);
  EXPECT_EQ(json::parse(ViewDocumentText(view, &memo)), ViewDocument(view));
  ASSERT_TRUE(memo.Known().has_value());
  EXPECT_EQ(json::parse(ViewDocumentText(view, &memo)), ViewDocument(view));  // with the extents kept
  for (const std::string name : {"Square", "T", "Box"}) {
    SCOPED_TRACE(name);
    const std::optional<Point> s = SpotOn(view, name);
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(HoverDocument(view, s->x, s->y, &memo), HoverDocument(view, s->x, s->y));
  }
  // The box moved far out widens the extents: the next state draws them again.
  Do({{"do", "moveNode"}, {"node", "Box"}, {"position", {-2000, 2000, 0}}});
  memo.At(2);
  EXPECT_FALSE(memo.Known().has_value());
  const std::optional<Point> s = SpotOn(view, "Box");
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(HoverDocument(view, s->x, s->y, &memo)["node"], "Box");
  EXPECT_TRUE(memo.Known().has_value());
}

TEST_F(StudioView, TheHostsViewportIsLeftAsScriptsSeeIt) {
  ViewExp& vpt = *GetCOREInterface()->GetActiveViewExp();
  GraphicsWindow& gw = *vpt.getGW();
  const Matrix3 before = gw.getWorldToView();
  const int width = gw.getWidth();
  for (const ViewCase& c : Views()) {
    const ViewRequest view = ParseViewRequest(c.fields);
    (void)ClickVerb(view, 100, 100);
    (void)HoverDocument(view, 200, 100);
    (void)ConstructionPoint(view, 50, 60);
  }
  EXPECT_EQ(gw.getWorldToView(), before);
  EXPECT_EQ(gw.getWidth(), width);
  EXPECT_FALSE(gw.isPerspective());
}

// ---------------------------------------------------------------------------------------------
// Construction points

TEST_F(StudioView, ConstructionPointsLandOnTheViewsPlaneUnderTheCursor) {
  for (const ViewCase& c : Views()) {
    SCOPED_TRACE(c.label);
    const ViewRequest view = ParseViewRequest(c.fields);
    const std::string name = view.view;
    const int axis = name == "front" ? 1 : name == "left" ? 0 : 2;
    const json matrix = ViewDocument(view)["matrix"];
    for (const Point s : {Point{10, view.height - 20.0}, Point{view.width / 2.0, view.height / 2.0},
                          Point{view.width - 30.0, view.height * 0.7}}) {
      const Point3 p = ConstructionPoint(view, s.x, s.y);
      const float coordinates[3] = {p.x, p.y, p.z};
      EXPECT_NEAR(coordinates[axis], 0.0f, 1e-3f);
      // The page sees the point where the person pointed (the perspective view looks down
      // on the plane at every one of these points).
      const Point back = Project(matrix, p.x, p.y, p.z);
      EXPECT_NEAR(back.x, s.x, 0.05);
      EXPECT_NEAR(back.y, s.y, 0.05);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The request

TEST(StudioViewRequest, FieldsAreReadAsNumbersOrTheirText) {
  const ViewRequest v = ParseViewRequest(
      {{"view", "persp"}, {"width", "1024"}, {"height", 300}, {"yaw", "-12.5"}, {"zoom", 2}, {"panX", 7}, {"x", 3}});
  EXPECT_EQ(v.view, "persp");
  EXPECT_EQ(v.width, 1024);
  EXPECT_EQ(v.height, 300);
  EXPECT_EQ(v.yaw, -12.5);
  EXPECT_EQ(v.pitch, 30.0);
  EXPECT_EQ(v.zoom, 2.0);
  EXPECT_EQ(v.panX, 7.0);
  EXPECT_EQ(ParseViewRequest(json()).view, "top");
}

TEST(StudioViewRequest, BadFieldsAreRefusedByName) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<std::pair<json, std::string>> cases = {
      {{{"view", "side"}}, "view"},        {{{"view", 3}}, "view"},
      {{{"width", 0}}, "width"},           {{{"height", 8193}}, "height"},
      {{{"width", 10.5}}, "width"},        {{{"width", "12px"}}, "width"},
      {{{"height", ""}}, "height"},        {{{"yaw", nan}}, "yaw"},
      {{{"pitch", inf}}, "pitch"},         {{{"pitch", "nan"}}, "pitch"},
      {{{"zoom", 0}}, "zoom"},             {{{"zoom", -1}}, "zoom"},
      {{{"zoom", "inf"}}, "zoom"},         {{{"panX", nan}}, "panX"},
      {{{"panY", 1e300}}, "panY"},         {{{"panY", true}}, "panY"},
      {{{"width", json::array({1})}}, "width"},
  };
  for (const auto& [fields, name] : cases) {
    SCOPED_TRACE(fields.dump());
    try {
      ParseViewRequest(fields);
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find("\"" + name + "\""), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(ParseViewRequest(json::array()), std::invalid_argument);
  EXPECT_THROW(ParseViewRequest("top"), std::invalid_argument);
}

TEST_F(StudioView, ScreenPointsMustBeFinite) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const ViewRequest view;
  EXPECT_THROW(ClickVerb(view, nan, 1), std::invalid_argument);
  EXPECT_THROW(HoverDocument(view, 1, std::numeric_limits<double>::infinity()), std::invalid_argument);
  EXPECT_THROW(ConstructionPoint(view, 1e300, 1), std::invalid_argument);
  // Points off the view are points all the same.
  EXPECT_EQ(ClickVerb(view, -5000, 99999), std::nullopt);
}

}  // namespace
