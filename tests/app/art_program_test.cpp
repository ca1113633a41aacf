// Artwork pictures through the program: their structure and coordinates, the blended
// presentation of morphs at the weights their geometry shows, the scene's default styles,
// and the view style left as it was.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "run_program.h"

namespace {

namespace fs = std::filesystem;

// Runs the program on small scenes written to a folder of their own and checks the SVG it
// produces. The fixture lays down one drawing, Scene wraps it in a scene file, and the helpers
// turn path data, class lists and colours into values that can be compared. The expected values
// come from the drawing's own numbers, from a JSON result of the same scene, or from single-frame
// pictures, so each picture is checked against a second source.
void Put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Two squares of sides 20 and 40 and the path between their centres, drawn in one file; the
// scene keeps the sources' coordinates (docs/parameters.md, "Flat artwork").
const char* kDrawing = R"(<svg xmlns="http://www.w3.org/2000/svg" width="300" height="120" viewBox="0 0 300 120">
<style>.warm { fill: #e04020; stroke-width: 2 }</style>
<g stroke="#202080">
  <rect id="small" class="warm" x="10" y="10" width="20" height="20"/>
  <rect id="large" x="160" y="30" width="40" height="40" style="fill: #2080ff; stroke: #10c010; stroke-width: 6"/>
</g>
<path id="route" d="M 20 20 L 180 50" fill="none"/>
</svg>)";

// The extra text lands inside "params" right after the last entry, so it has to start with a
// comma, as in `, "Curvature": 1`. Left empty, it gives the plain scene.
std::string Scene(const std::string& extra = "") {
  return R"({"format": "tressor-scene", "version": 1,
    "nodes": [{"name": "Small", "svg": {"file": "drawing.svg", "id": "small"}},
              {"name": "Large", "svg": {"file": "drawing.svg", "id": "large"}},
              {"name": "Route", "svg": {"file": "drawing.svg", "id": "route"}}],
    "tressors": [{"name": "Blend", "sources": ["Small", "Large"], "path": "Route",
      "params": {"Density": 800, "Orientation_Type": 0, "LinkToSpline": true)" + extra + R"(},
      "nodeSettings": [{"shape_axis": 0, "PivotType": 0}, {"shape_axis": 0, "PivotType": 0}]}]})";
}

// Each test starts with the drawing already in its folder. The folder is removed afterwards even
// when an assertion ended the test early, so files must be read inside the test body.
struct ArtProgram : ::testing::Test {
  fs::path dir;
  void SetUp() override {
    dir = apptest::TestFolder("tressor_art_");
    Put(dir / "drawing.svg", kDrawing);
  }
  void TearDown() override { fs::remove_all(dir); }

  apptest::Outcome Run(const std::vector<std::string>& args) { return apptest::RunTressor(dir, args); }
  std::string Read(const std::string& name) { return apptest::ReadWhole(dir / name); }
};

// Blanks out the command letters and reads what is left: "M 1 2 C 3 4 5 6 7 8 Z" gives 1 to 8.
// Reading stops at the first token that is not a number, so a comma or another command letter
// shortens the list and the size check in the test fails.
std::vector<double> Numbers(const std::string& d) {
  std::vector<double> v;
  std::istringstream in(std::regex_replace(d, std::regex("[MCZ]"), " "));
  for (double x; in >> x;) v.push_back(x);
  return v;
}

// Splits at white space, so a class is matched whole: "copy-1" is not found in "copy-10". A
// missing attribute gives an empty set.
std::set<std::string> Classes(const pugi::xml_node& n) {
  std::set<std::string> c;
  std::istringstream in(n.attribute("class").value());
  for (std::string w; in >> w;) c.insert(w);
  return c;
}

// An sRGB channel of "#rrggbb" (0 .. 1).
double Channel(const std::string& hex, int i) { return std::stoi(hex.substr(1 + 2 * i, 2), nullptr, 16) / 255.0; }
// The sRGB decoding curve; Srgb below is its inverse. Blending has to happen between the two:
// halfway from black to white is Srgb(0.5), about 0.735, whereas averaging the encoded values
// would give 0.5.
double Linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double Srgb(double c) { return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055; }

TEST_F(ArtProgram, OnePathPerCopyInTheDrawingsCoordinatesBlendedAtTheMorphsWeights) {
  Put(dir / "scene.json", Scene());
  // The same scene is built twice: the JSON result supplies the geometry from which the weights
  // are worked out, and the SVG supplies the paints to check.
  ASSERT_EQ(Run({"build", "scene.json", "-o", "result.json"}).status, 0);
  const apptest::Outcome art = Run({"build", "scene.json", "-o", "art.svg", "--svg-style", "art"});
  ASSERT_EQ(art.status, 0) << art.err;
  const nlohmann::json result = nlohmann::json::parse(Read("result.json"));
  const nlohmann::json& splines = result["objects"][0]["shape"]["splines"];
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(Read("art.svg").c_str()));
  const pugi::xml_node svg = doc.child("svg");
  // Framed as the drawing is, with nothing but the shapes.
  EXPECT_STREQ(svg.attribute("viewBox").value(), "0 0 300 120");
  EXPECT_STREQ(svg.attribute("width").value(), "300");
  EXPECT_FALSE(svg.find_node([](pugi::xml_node n) { return std::string(n.name()) == "rect" || std::string(n.name()) == "text"; }));
  const pugi::xml_node group = svg.child("g");
  EXPECT_STREQ(group.attribute("id").value(), "Blend");

  std::vector<pugi::xml_node> paths;
  for (pugi::xml_node p : group.children("path")) paths.push_back(p);
  // An assertion rather than an expectation, because the loop uses one index for both lists: path
  // i is compared with spline i.
  ASSERT_EQ(paths.size(), splines.size());
  ASSERT_GE(paths.size(), 10u);
  std::set<std::string> ids;
  int keys = 0, morphs = 0, nonLinear = 0;
  for (size_t i = 0; i < paths.size(); ++i) {
    const pugi::xml_node p = paths[i];
    ids.insert(p.attribute("id").value());
    EXPECT_EQ(p.attribute("id").value(), "Blend-copy-" + std::to_string(i));
    const std::set<std::string> c = Classes(p);
    EXPECT_TRUE(c.count("object-Blend") && c.count("copy-" + std::to_string(i))) << p.attribute("class").value();
    const std::vector<double> v = Numbers(p.attribute("d").value());
    // 2 numbers for the M and 6 for each of the four C make 26. The checks below index into the
    // list, so a wrong size has to end the test.
    ASSERT_EQ(v.size(), 26u);  // four straight sides: M and four C
    if (c.count("key")) {
      // A key copy lies on its source: the corners of the square in the file's own numbers.
      ++keys;
      const bool small = c.count("source-Small") > 0;
      // Exactly one of the two source classes must be present; both or neither fails.
      EXPECT_TRUE(small != (c.count("source-Large") > 0));
      const double x = small ? 10 : 160, y = small ? 10 : 30, side = small ? 20 : 40;
      const double corners[4][2] = {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
      // Corner 0 is the M point. Corner k is the end point of the k-th C, which starts at 2 + 6(k
      // - 1) and ends with its third pair, at 6k: corner 3 is v[18] and v[19]. The last C returns
      // to the start and is not checked.
      for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(v[k == 0 ? 0 : 6 * k], corners[k][0], 1e-3) << i << " corner " << k;
        EXPECT_NEAR(v[k == 0 ? 1 : 6 * k + 1], corners[k][1], 1e-3) << i << " corner " << k;
      }
      // The small square takes its fill from the class and its stroke from the group around it;
      // the large one's own style overrides the group's stroke.
      EXPECT_STREQ(p.attribute("fill").value(), small ? "#e04020" : "#2080ff");
      EXPECT_STREQ(p.attribute("stroke").value(), small ? "#202080" : "#10c010");
      continue;
    }
    // A morph: its side in the result file gives its weight, 0 at the small square, 1 at
    // the large; its paints are the sources' blended there in linear light.
    ++morphs;
    EXPECT_TRUE(c.count("morph") && c.count("source-Small") && c.count("source-Large")) << p.attribute("class").value();
    const nlohmann::json& knots = splines[i]["knots"];
    const double dx = knots[1]["point"][0].get<double>() - knots[0]["point"][0].get<double>();
    const double dy = knots[1]["point"][1].get<double>() - knots[0]["point"][1].get<double>();
    // The sides are 20 and 40, so a side of 30 gives weight 0.5. The length is taken from both
    // differences, so the direction of the side does not matter.
    const double w = (std::hypot(dx, dy) - 20) / 20;
    // "Blend-copy-" is 11 characters long, so "Blend-copy-3" leaves 3 and k becomes 2.
    const int k = std::stoi(std::string(p.attribute("id").value()).substr(11)) - 1;  // copies 1 .. N are the morphs
    // Counts the morphs whose weight is more than 0.05 away from even spacing. With 11 splines,
    // copy 3 would have weight 3 / 10 = 0.3 on a straight ramp.
    if (std::fabs(w - (k + 1.0) / (static_cast<double>(splines.size()) - 1)) > 0.05) ++nonLinear;
    for (const auto& [attr, from, to] : {std::tuple{"fill", "#e04020", "#2080ff"}, std::tuple{"stroke", "#202080", "#10c010"}}) {
      const std::string got = p.attribute(attr).value();
      ASSERT_EQ(got.size(), 7u) << got;
      for (int ch = 0; ch < 3; ++ch) {
        // Decodes both ends, blends them at the weight and encodes again. The weight comes from
        // the geometry, so colours that followed the copy's number instead would miss the eased
        // morphs.
        const double want = Srgb(Linear(Channel(from, ch)) + (Linear(Channel(to, ch)) - Linear(Channel(from, ch))) * w);
        // The colours are written in 8 bits, so rounding alone can shift a channel by half a step;
        // the margin is one and a half.
        EXPECT_NEAR(Channel(got, ch), want, 1.5 / 255) << attr << " of copy " << i << " at weight " << w;
      }
    }
    // The sources' widths are 2 and 6, so weight 0.5 asks for 4. Unlike the colours, the width is
    // blended directly.
    EXPECT_NEAR(p.attribute("stroke-width").as_double(), 2 + 4 * w, 1e-3) << i;
  }
  EXPECT_EQ(ids.size(), paths.size());
  // One key copy for each of the two sources. Together with the morph count below, this also
  // proves that both branches of the loop ran.
  EXPECT_EQ(keys, 2);
  EXPECT_GE(morphs, 8);
  EXPECT_GT(nonLinear, 0) << "the default blend eases; a linear ramp of colours would not follow it";
}

TEST_F(ArtProgram, SceneDefaultsStyleSourcesWithoutPresentation) {
  // Spline sources and an SVG source that gives no presentation take the Tressor's default,
  // a node's own over it property by property; the rest is the fallback (no fill, black).
  Put(dir / "bare.svg", R"(<svg xmlns="http://www.w3.org/2000/svg"><rect x="0" y="0" width="8" height="8"/></svg>)");
  // The raw string needs its own delimiter, because the colour "rgb(255, 0, 0)" contains a bracket
  // followed by a quote, which would end a plain one. A has no style, B sets stroke and fill only,
  // and C comes from a file without paints.
  Put(dir / "scene.json", R"json({"format": "tressor-scene", "version": 1,
    "nodes": [{"name": "A", "shape": {"splines": [{"closed": true, "knots": [
                 {"point": [-5, -5, 0]}, {"point": [5, -5, 0]}, {"point": [5, 5, 0]}, {"point": [-5, 5, 0]}]}]}},
              {"name": "B", "transform": {"position": [100, 0, 0]}, "style": {"stroke": "blue", "fill": "#00ff00"},
               "shape": {"splines": [{"closed": true, "knots": [
                 {"point": [-5, -5, 0]}, {"point": [5, -5, 0]}, {"point": [5, 5, 0]}, {"point": [-5, 5, 0]}]}]}},
              {"name": "C", "svg": {"file": "bare.svg"}, "transform": {"position": [200, 0, 0]}}],
    "tressors": [{"name": "T", "sources": ["A", "B", "C"], "params": {"Density": 0},
                  "style": {"stroke": "rgb(255, 0, 0)", "stroke-width": 3, "stroke-opacity": 0.5}}]})json");
  const apptest::Outcome r = Run({"build", "scene.json", "-o", "art.svg", "--svg-style", "art"});
  ASSERT_EQ(r.status, 0) << r.err;
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(Read("art.svg").c_str()));
  std::map<std::string, std::string> seen;  // source: fill stroke width opacity
  for (pugi::xml_node p : doc.child("svg").child("g").children("path")) {
    std::string source;
    for (const std::string& c : Classes(p))
      if (c.rfind("source-", 0) == 0) source = c.substr(7);
    // Filed by source, so a later path of the same source replaces an earlier one. A path with two
    // source classes would count under the last in sorted order.
    seen[source] = std::string(p.attribute("fill").value()) + " " + p.attribute("stroke").value() + " " +
                   p.attribute("stroke-width").value() + " " + p.attribute("stroke-opacity").value();
  }
  // The fill is given nowhere and falls back to none; the other three come from the Tressor's
  // style. A source missing from the picture would read as an empty string here and fail too.
  EXPECT_EQ(seen["A"], "none #ff0000 3 0.5");
  // B's own fill and stroke win, while width and opacity, which it does not set, still come from
  // the Tressor.
  EXPECT_EQ(seen["B"], "#00ff00 #0000ff 3 0.5");
  EXPECT_EQ(seen["C"], "none #ff0000 3 0.5");
  // Not in the sources' coordinates: the top view, framed at the picture's width.
  EXPECT_STREQ(doc.child("svg").attribute("width").value(), "1024");

  // A default that does not read is the scene file's error.
  struct Case {
    // Pasted into the scene as JSON, so it must be a whole object.
    const char* style;
    // The path to the offending property, which the error message has to contain.
    const char* where;
  };
  // One case for each kind of mistake: an unknown colour name, a wrong type, a value above the
  // range, a value below it and an unknown property name.
  for (const Case& c : {Case{R"({"fill": "reddish"})", "/nodes/0/style/fill"}, Case{R"({"stroke": 3})", "/nodes/0/style/stroke"},
                        Case{R"({"opacity": 1.5})", "/nodes/0/style/opacity"},
                        Case{R"({"stroke-width": -1})", "/nodes/0/style/stroke-width"},
                        Case{R"({"strokeWidth": 1})", "/nodes/0/style/strokeWidth"}}) {
    Put(dir / "bad.json", std::string(R"({"format": "tressor-scene", "version": 1, "nodes": [{"name": "A", "style": )") +
                              c.style + R"(, "shape": {}}]})");
    const apptest::Outcome bad = Run({"build", "bad.json", "-o", "bad.svg", "--svg-style", "art"});
    EXPECT_EQ(bad.status, 2) << c.style;
    EXPECT_NE(bad.err.find(c.where), std::string::npos) << bad.err;
  }
}

TEST_F(ArtProgram, ViewStyleStaysAndArtAnimatesInFrameGroups) {
  // The curvature runs from 0 at frame 0 to 3 at frame 2, which gives the animation a parameter
  // that changes over the frames compared below.
  Put(dir / "scene.json", Scene(R"(, "Curvature": {"keys": [[0, 0], [2, 3]], "unit": "frame"})"));
  ASSERT_EQ(Run({"build", "scene.json", "-o", "plain.svg"}).status, 0);
  ASSERT_EQ(Run({"build", "scene.json", "-o", "view.svg", "--svg-style", "view"}).status, 0);
  // Compared as whole text: naming the view style must give the same file as naming no style. The
  // search below shows that the file is a real picture and not two empty reads.
  EXPECT_EQ(Read("plain.svg"), Read("view.svg"));
  EXPECT_NE(Read("plain.svg").find("id=\"background\""), std::string::npos);

  const apptest::Outcome json = Run({"build", "scene.json", "-o", "art.json", "--svg-style", "art"});
  // The art style applies to SVG output only. With a JSON output the program must refuse, point to
  // the format option and leave no file behind.
  EXPECT_EQ(json.status, 2);
  EXPECT_NE(json.err.find("--format svg"), std::string::npos) << json.err;
  EXPECT_FALSE(fs::exists(dir / "art.json"));

  ASSERT_EQ(Run({"animate", "scene.json", "--from", "0", "--to", "2", "-o", "anim.svg", "--svg-style", "art"}).status, 0);
  // Writes the same three frames as separate pictures, against which the groups of the animation
  // are compared.
  ASSERT_EQ(Run({"frames", "scene.json", "--from", "0", "--to", "2", "--out-dir", "f", "--format", "svg", "--svg-style", "art"})
                .status, 0);
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(Read("anim.svg").c_str()));
  const pugi::xml_node svg = doc.child("svg");
  EXPECT_STREQ(svg.attribute("viewBox").value(), "0 0 300 120");
  int frame = 0;
  for (pugi::xml_node g : svg.children("g")) {
    const std::string n = std::to_string(frame);
    EXPECT_EQ(g.attribute("id").value(), "frame-" + n);
    EXPECT_TRUE(g.child("animate"));
    const pugi::xml_node object = g.child("g");
    EXPECT_EQ(object.attribute("id").value(), "Blend-" + n);
    // Each frame holds the paths of that frame's picture, ids made its own.
    pugi::xml_document single;
    // The frame number is one digit here, so frame 2 is read from scene_0002.svg.
    ASSERT_TRUE(single.load_string(Read("f/scene_000" + n + ".svg").c_str()));
    std::vector<std::string> want, got;
    for (pugi::xml_node p : single.child("svg").child("g").children("path"))
      want.push_back(std::string(p.attribute("id").value()) + "-" + n + " " + p.attribute("d").value() + " " +
                     p.attribute("fill").value());
    // All frames share one document, so each ID carries its frame: "Blend-copy-1" of frame 2
    // becomes "Blend-copy-1-2". Outline and fill must match the single picture exactly, and in the
    // same order.
    for (pugi::xml_node p : object.children("path"))
      got.push_back(std::string(p.attribute("id").value()) + " " + p.attribute("d").value() + " " + p.attribute("fill").value());
    EXPECT_EQ(got, want) << "frame " << n;
    ++frame;
  }
  // Both ends of the range count: 0, 1 and 2. Without this check a document with no groups would
  // pass, since the loop would never run.
  EXPECT_EQ(frame, 3);
}

}  // namespace
