// The tressor program as a person runs it: commands, outputs, saved scenes and bad input.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/commands.h"
#include "run_program.h"
#include "tests/host/base/recorded_calls.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

using apptest::Outcome;

std::string Read(const fs::path& p) { return apptest::ReadWhole(p); }

void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

const char* kScene = R"({"format": "tressor-scene", "version": 1, "frameRate": 24,
  "nodes": [
    {"name": "Square", "shape": {"splines": [{"closed": true, "knots": [
      {"point": [-5, -5, 0]}, {"point": [5, -5, 0]}, {"point": [5, 5, 0]}, {"point": [-5, 5, 0]}]}]}},
    {"name": "Logo", "svg": {"file": "logo.svg", "scale": 0.5}},
    {"name": "Curve", "transform": {"position": [10, 0, 0]},
     "shape": {"splines": [{"knots": [{"point": [0, 0, 0], "out": [50, 80, 0]}, {"point": [200, 0, 0], "in": [150, -80, 0]}]}]}}
  ],
  "tressors": [{"name": "T", "sources": ["Square", "Logo"], "path": "Curve",
    "params": {"Density": 500, "Curvature": {"keys": [[0, 1], [4800, 3]]}},
    "nodeSettings": [{"SizeX": 150}]}]})";

const char* kLogo = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 20 20">
  <circle cx="10" cy="10" r="8"/></svg>)";

struct Program : ::testing::Test {
  fs::path dir;

  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("tressor_program_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    Write(dir / "scene.json", kScene);
    Write(dir / "logo.svg", kLogo);
  }
  void TearDown() override { fs::remove_all(dir); }

  Outcome Tressor(const std::vector<std::string>& args) { return apptest::RunTressor(dir, args); }

  // Names in the test folder, the program's own outputs only.
  std::vector<std::string> Files() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(Program, BuildWritesTheResultFile) {
  const Outcome r = Tressor({"build", "scene.json", "-o", "out.json", "--frame", "12"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const json doc = json::parse(Read(dir / "out.json"));
  std::vector<std::string> keys;
  for (auto it = doc.begin(); it != doc.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"format", "version", "time", "objects"}));
  EXPECT_EQ(doc["format"], "tressor-shape");
  EXPECT_EQ(doc["time"], 12 * 4800 / 24);
  ASSERT_EQ(doc["objects"].size(), 1u);
  const json& o = doc["objects"][0];
  keys.clear();
  for (auto it = o.begin(); it != o.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"name", "transform", "shape", "path", "keyCopies", "selectedCopies", "copies"}));
  const size_t splines = o["shape"]["splines"].size();
  EXPECT_GT(splines, 5u);
  ASSERT_EQ(o["copies"].size(), splines);
  std::vector<bool> seen(splines, false);
  for (const json& c : o["copies"]) seen.at(c["copy"].get<size_t>()) = true;
  EXPECT_EQ(std::count(seen.begin(), seen.end(), false), 0);
  EXPECT_EQ(o["path"]["splines"].size(), 1u);
  EXPECT_EQ(o["transform"].size(), 4u);
}

TEST_F(Program, FormatsFollowTheOutputNameOrTheOption) {
  ASSERT_EQ(Tressor({"build", "scene.json", "-o", "picture.svg"}).status, 0);
  const std::string picture = Read(dir / "picture.svg");
  for (const char* layer : {"shape", "path", "keyCopies", "selectedCopies"})
    EXPECT_NE(picture.find(std::string("<g id=\"") + layer + "\""), std::string::npos) << layer;
  ASSERT_EQ(Tressor({"build", "scene.json", "-o", "bare.svg", "--no-overlays", "--width", "300"}).status, 0);
  const std::string bare = Read(dir / "bare.svg");
  EXPECT_NE(bare.find("<g id=\"shape\""), std::string::npos);
  // The shapes alone: no overlay, background, grid or caption.
  for (const char* left : {"<g id=\"path\"", "<rect", "id=\"grid\"", "id=\"axes\"", "<text"})
    EXPECT_EQ(bare.find(left), std::string::npos) << left;
  EXPECT_NE(bare.find("width=\"300\""), std::string::npos);
  ASSERT_EQ(Tressor({"build", "scene.json", "-o", "lines.obj"}).status, 0);
  const std::string obj = Read(dir / "lines.obj");
  EXPECT_NE(obj.find("\nl "), std::string::npos);
  EXPECT_NE(obj.find("\nv "), std::string::npos);
  const Outcome r = Tressor({"build", "scene.json", "--format", "svg"});
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("<?xml", 0), 0u);  // to standard output
}

TEST_F(Program, ASavedSceneBuildsTheSameResult) {
  ASSERT_EQ(Tressor({"build", "scene.json", "-o", "a.json", "--time", "2400", "--save", "scene.trs"}).status, 0);
  fs::remove(dir / "logo.svg");  // the saved scene holds the imported shape itself
  const Outcome r = Tressor({"build", "scene.trs", "-o", "b.json"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Read(dir / "b.json"), Read(dir / "a.json"));
  // Frames count in the saved scene's own frame rate.
  ASSERT_EQ(Tressor({"build", "scene.trs", "-o", "c.json", "--frame", "1"}).status, 0);
  EXPECT_EQ(json::parse(Read(dir / "c.json"))["time"], 200);
}

TEST_F(Program, FramesWritesOneFilePerFrameWithoutABarOffATerminal) {
  const Outcome r = Tressor({"frames", "scene.json", "--from", "0", "--to", "3", "--out-dir", "frames"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "tressor: wrote 4 files to frames/\n");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir / "frames")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"scene_0000.json", "scene_0001.json", "scene_0002.json", "scene_0003.json"}));
  EXPECT_EQ(json::parse(Read(dir / "frames" / "scene_0003.json"))["time"], 600);
}

// --match-knots prepares the sources of a scene file: the key copies of both sources come
// out with as many knots; a saved scene is refused, as it keeps its sources as saved.
TEST_F(Program, MatchKnotsGivesTheSourcesOneKnotCountAndRefusesASavedScene) {
  // The knot counts of the output's key copies (the copies with a negative order).
  const auto keyKnots = [&](const std::string& file) {
    const json object = json::parse(Read(dir / file))["objects"][0];
    std::vector<size_t> counts;
    for (const json& c : object["copies"])
      if (c["order"].get<int>() < 0) counts.push_back(object["shape"]["splines"][c["copy"].get<size_t>()]["knots"].size());
    return counts;
  };
  Write(dir / "mixed.json", R"({"format": "tressor-scene", "version": 1, "nodes": [
    {"name": "Triangle", "shape": {"splines": [{"closed": true, "knots": [
      {"point": [0, 0, 0]}, {"point": [10, 0, 0]}, {"point": [0, 10, 0]}]}]}},
    {"name": "Heptagon", "transform": {"position": [100, 0, 0]}, "shape": {"splines": [{"closed": true, "knots": [
      {"point": [10, 0, 0]}, {"point": [6, 8, 0]}, {"point": [-2, 10, 0]}, {"point": [-9, 4, 0]},
      {"point": [-9, -4, 0]}, {"point": [-2, -10, 0]}, {"point": [6, -8, 0]}]}]}}],
    "tressors": [{"name": "T", "sources": ["Triangle", "Heptagon"], "params": {"Density": 1000}}]})");
  ASSERT_EQ(Tressor({"build", "mixed.json", "-o", "plain.json", "--save", "scene.trs"}).status, 0);
  const Outcome r = Tressor({"build", "mixed.json", "-o", "matched.json", "--match-knots"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<size_t> plain = keyKnots("plain.json"), matched = keyKnots("matched.json");
  ASSERT_GE(matched.size(), 2u);
  EXPECT_NE(plain, matched);
  for (size_t n : matched) EXPECT_EQ(n, *std::max_element(plain.begin(), plain.end()));
  const Outcome saved = Tressor({"build", "scene.trs", "-o", "x.json", "--match-knots"});
  EXPECT_EQ(saved.status, 2);
  EXPECT_NE(saved.err.find("--match-knots takes a scene file (JSON)"), std::string::npos) << saved.err;
}

// N shards write exactly the files of one run between them, each file once; a shard that
// is not K/N with 1 <= K <= N is a usage error.
TEST_F(Program, ShardsOfFramesTogetherWriteTheFilesOfOneRun) {
  const auto files = [&](const std::string& folder) {
    std::map<std::string, std::string> out;
    if (!fs::exists(dir / folder)) return out;
    for (const auto& e : fs::directory_iterator(dir / folder)) out[e.path().filename().string()] = Read(e.path());
    return out;
  };
  ASSERT_EQ(Tressor({"frames", "scene.json", "--from", "2", "--to", "9", "--out-dir", "whole"}).status, 0);
  const auto whole = files("whole");
  ASSERT_EQ(whole.size(), 8u);
  for (int n : {1, 3, 8, 11}) {
    std::map<std::string, std::string> together;
    for (int k = 1; k <= n; ++k) {
      const std::string folder = "shard" + std::to_string(k) + "of" + std::to_string(n);
      const Outcome r = Tressor({"frames", "scene.json", "--from", "2", "--to", "9", "--out-dir", folder, "--shard",
                                 std::to_string(k) + "/" + std::to_string(n)});
      ASSERT_EQ(r.status, 0) << r.err;
      for (const auto& [name, bytes] : files(folder)) {
        // Shard k of n holds the frames F with (F - 2) mod n = k - 1, each in no other shard.
        const int frame = std::stoi(name.substr(name.find('_') + 1));
        EXPECT_EQ((frame - 2) % n, k - 1) << name << " in shard " << k << " of " << n;
        EXPECT_TRUE(together.emplace(name, bytes).second) << name;
      }
    }
    EXPECT_EQ(together, whole) << n << " shards";
  }
  for (const char* bad : {"0/3", "4/3", "3", "a/b", "1/0", "-1/3", "1/3/4", "1/", "/3", "1/2000000"}) {
    const Outcome r = Tressor({"frames", "scene.json", "--from", "0", "--to", "3", "--out-dir", "bad", "--shard", bad});
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_NE(r.err.find("--shard"), std::string::npos) << bad << ": " << r.err;
  }
  EXPECT_FALSE(fs::exists(dir / "bad"));
}

// The files of the frames in a folder, by name.
std::map<std::string, std::string> FilesIn(const fs::path& folder) {
  std::map<std::string, std::string> out;
  if (!fs::exists(folder)) return out;
  for (const auto& e : fs::directory_iterator(folder)) out[e.path().filename().string()] = Read(e.path());
  return out;
}

std::string Between(const std::string& text, const std::string& from, const std::string& to) {
  const size_t a = text.find(from);
  if (a == std::string::npos) return {};
  const size_t b = text.find(to, a + from.size());
  return text.substr(a + from.size(), b == std::string::npos ? std::string::npos : b - a - from.size());
}

// Any number of worker processes writes the bytes of one, and so does the number the
// program chooses: results and pictures, with either view. The union view frames every picture alike, around every frame's own view, and is
// the same for a shard of the run; each caption names its frame.
TEST_F(Program, FramesWriteTheSameFilesOnAnyNumberOfJobs) {
  for (const char* format : {"json", "svg"})
    for (const char* view : {"union", "each"}) {
      if (std::string(format) == "json" && std::string(view) == "each") continue;
      std::map<std::string, std::string> one;
      for (const char* jobs : {"1", "2", "3", "64", ""}) {  // "": left out, the program chooses
        const std::string folder = std::string(format) + view + jobs;
        std::vector<std::string> args = {"frames", "scene.json", "--from", "0", "--to", "9", "--out-dir", folder,
                                         "--format", format, "--view", view};
        if (*jobs != '\0') args.insert(args.end(), {"--jobs", jobs});
        const Outcome r = Tressor(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "tressor: wrote 10 files to " + folder + "/\n");
        const auto files = FilesIn(dir / folder);
        ASSERT_EQ(files.size(), 10u) << folder;
        if (one.empty()) one = files;
        EXPECT_TRUE(files == one) << folder << " differs from one job";
      }
    }
  const auto each = FilesIn(dir / "svgeach1"), together = FilesIn(dir / "svgunion1");
  const std::string box = Between(together.begin()->second, "viewBox=\"", "\"");
  std::set<std::string> eachBoxes;
  for (const auto& [name, svg] : together) {
    EXPECT_EQ(Between(svg, "viewBox=\"", "\""), box) << name;
    const int frame = std::stoi(name.substr(name.find('_') + 1));
    EXPECT_NE(svg.find("\xC2\xB7 frame " + std::to_string(frame) + " \xC2\xB7 time " + std::to_string(200 * frame)),
              std::string::npos)
        << name;
    // The union holds the frame's own view (the margins, pixels on both, differ a little).
    double x, y, w, h, ex, ey, ew, eh;
    std::istringstream(box) >> x >> y >> w >> h;
    const std::string own = Between(each.at(name), "viewBox=\"", "\"");
    eachBoxes.insert(own);
    std::istringstream(own) >> ex >> ey >> ew >> eh;
    const double slack = 0.05 * w;
    EXPECT_LE(x, ex + slack) << name;
    EXPECT_LE(y, ey + slack) << name;
    EXPECT_GE(x + w, ex + ew - slack) << name;
    EXPECT_GE(y + h, ey + eh - slack) << name;
  }
  EXPECT_GT(eachBoxes.size(), 1u);  // the scene's frames differ in their own views

  // A shard frames its pictures as the whole run does.
  ASSERT_EQ(Tressor({"frames", "scene.json", "--from", "0", "--to", "9", "--out-dir", "shard", "--format", "svg",
                     "--shard", "2/3", "--jobs", "2"})
                .status,
            0);
  const auto shard = FilesIn(dir / "shard");
  ASSERT_EQ(shard.size(), 3u);
  for (const auto& [name, svg] : shard) EXPECT_EQ(svg, together.at(name)) << name;

  for (const char* bad : {"0", "-1", "x", "1025"})
    EXPECT_EQ(Tressor({"frames", "scene.json", "--from", "0", "--to", "1", "--out-dir", "bad", "--jobs", bad}).status, 2)
        << bad;
  EXPECT_EQ(Tressor({"frames", "scene.json", "--from", "0", "--to", "1", "--out-dir", "bad", "--view", "zoom"}).status, 2);
  EXPECT_FALSE(fs::exists(dir / "bad"));
}

// A frame that fails in one worker fails the run: the message once, status 1, no summary,
// and no part of a file or temporary left; the files that were written are whole.
TEST_F(Program, AFrameThatFailsInOneWorkerFailsTheRun) {
  ASSERT_EQ(Tressor({"frames", "scene.json", "--from", "0", "--to", "11", "--out-dir", "good", "--jobs", "1"}).status, 0);
  const auto good = FilesIn(dir / "good");
  for (const char* format : {"json", "svg"}) {
    const std::string folder = std::string("frames_") + format, name = std::string("scene_0005.") + format;
    fs::create_directories(dir / folder / name);
    const Outcome r = Tressor({"frames", "scene.json", "--from", "0", "--to", "11", "--out-dir", folder, "--format",
                               format, "--jobs", "4"});
    EXPECT_EQ(r.status, 1) << format;
    EXPECT_EQ(r.err, "tressor: " + folder + "/" + name + ": write: Is a directory\n") << format;
    EXPECT_EQ(r.out, "");
    for (const auto& e : fs::directory_iterator(dir / folder)) {
      const std::string file = e.path().filename().string();
      if (file == name) continue;
      EXPECT_EQ(file.find(".tmp"), std::string::npos) << file;
      EXPECT_EQ(file.rfind(".", 0), std::string::npos) << file;
      if (std::string(format) == "json") {
        EXPECT_EQ(Read(e.path()), good.at(file)) << file;
      } else {
        EXPECT_NE(Read(e.path()).find("</svg>\n"), std::string::npos) << file;
      }
    }
  }
}

// On a terminal, the bar counts every frame of the workers and of both passes, and the run
// ends with its summary.
TEST_F(Program, FramesShowTheBarOfEveryWorkerOnATerminal) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string terminal = ::ptsname(master);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int slave = ::open(terminal.c_str(), O_RDWR);
    if (slave < 0 || ::chdir(dir.c_str()) != 0 || ::dup2(slave, 2) < 0) ::_exit(127);
    ::alarm(120);
    ::execl(TRESSOR_EXE, TRESSOR_EXE, "frames", "scene.json", "--from", "0", "--to", "9", "--out-dir", "frames",
            "--format", "svg", "--jobs", "3", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  std::string seen;
  char buffer[4096];
  for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;) {
    seen.append(buffer, static_cast<size_t>(n));
    if (seen.find("files to frames/") != std::string::npos && seen.back() == '\n') break;
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(master);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << seen;
  // The view's pass and the writing pass: 20 steps in all.
  EXPECT_NE(seen.find("] 1/20"), std::string::npos) << seen;
  EXPECT_NE(seen.find("[########################################] 20/20"), std::string::npos) << seen;
  EXPECT_NE(seen.find("tressor: wrote 10 files to frames/"), std::string::npos) << seen;
}

// animate: one picture framed as frames frames its pictures, each frame a group that shows
// the frame's curves for its share of the loop (1/frames of it, the loop as long as the
// frames last at the scene's rate) and is hidden for the rest; the first shows at the start.
// A frame that fails writes nothing.
TEST_F(Program, AnimateWritesOnePictureThatPlaysTheFrames) {
  ASSERT_EQ(Tressor({"frames", "scene.json", "--from", "2", "--to", "5", "--out-dir", "frames", "--format", "svg"}).status, 0);
  const Outcome r = Tressor({"animate", "scene.json", "--from", "2", "--to", "5", "-o", "anim.svg"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "");
  const std::string anim = Read(dir / "anim.svg");
  const auto frames = FilesIn(dir / "frames");
  EXPECT_EQ(Between(anim, "<svg", ">"), Between(frames.at("scene_0002.svg"), "<svg", ">"));  // size and view box
  EXPECT_EQ(std::count(anim.begin(), anim.end(), '\0'), 0);
  size_t groups = 0;
  for (int frame = 2; frame <= 5; ++frame, ++groups) {
    const std::string id = "-" + std::to_string(frame);
    const std::string group = Between(anim, "<g id=\"frame" + id + "\"", "</text>\n</g>");
    ASSERT_FALSE(group.empty()) << frame;
    EXPECT_EQ(group.rfind(frame == 2 ? " visibility=\"visible\">" : " visibility=\"hidden\">", 0), 0u) << frame;
    // 4 frames at 24 a second loop in 1/6 s, each shown for a quarter of it.
    const std::string timing = Between(group, "<animate ", "/>");
    EXPECT_NE(timing.find("attributeName=\"visibility\" calcMode=\"discrete\" repeatCount=\"indefinite\""),
              std::string::npos);
    EXPECT_NE(timing.find("dur=\"0.16666666666666666s\""), std::string::npos) << timing;
    const char* keys[] = {"values=\"visible;hidden\" keyTimes=\"0;0.25\"",
                          "values=\"hidden;visible;hidden\" keyTimes=\"0;0.25;0.5\"",
                          "values=\"hidden;visible;hidden\" keyTimes=\"0;0.5;0.75\"",
                          "values=\"hidden;visible\" keyTimes=\"0;0.75\""};
    EXPECT_NE(timing.find(keys[frame - 2]), std::string::npos) << timing;
    // The frame's curves are those of its picture.
    const std::string picture = frames.at("scene_000" + std::to_string(frame) + ".svg");
    EXPECT_EQ(Between(group, "<g id=\"shape" + id + "\"", "</g>"), Between(picture, "<g id=\"shape\"", "</g>")) << frame;
    EXPECT_NE(group.find("frame " + std::to_string(frame) + " \xC2\xB7 time"), std::string::npos) << frame;
  }
  EXPECT_EQ(groups, 4u);
  EXPECT_EQ(anim.find("<g id=\"frame-6\""), std::string::npos);

  // Without overlays: the frames' shapes alone, nothing around them.
  ASSERT_EQ(Tressor({"animate", "scene.json", "--from", "0", "--to", "1", "-o", "bare.svg", "--no-overlays"}).status, 0);
  const std::string bare = Read(dir / "bare.svg");
  for (const char* left : {"<g id=\"path", "<rect", "id=\"grid\"", "<text"})
    EXPECT_EQ(bare.find(left), std::string::npos) << left;
  EXPECT_NE(bare.find("<g id=\"shape-1\""), std::string::npos);

  const Outcome refused = Tressor({"animate", "scene.json", "--from", "0", "--to", "2", "-o", "huge.svg", "--max-memory", "1"});
  EXPECT_EQ(refused.status, 2) << refused.err;
  EXPECT_FALSE(fs::exists(dir / "huge.svg"));
}

// --view with a box frames every picture of frames and the animation around the box, in
// world units (scene y up), inside the picture's margin, whatever the frames draw; a box
// that is not one is a bad command line, and nothing is written.
TEST_F(Program, FramesAndAnimateFrameTheBoxTheyAreGiven) {
  ASSERT_EQ(Tressor({"frames", "scene.json", "--from", "0", "--to", "3", "--out-dir", "box", "--format", "svg", "--view",
                     "-40,-20,200,100", "--jobs", "2"})
                .status,
            0);
  ASSERT_EQ(Tressor({"animate", "scene.json", "--from", "0", "--to", "3", "-o", "box.svg", "--view=-40,-20,200,100"}).status, 0);
  // 240 units across 1024 pixels less two margins of 32: 4 pixels a unit, 8 units of margin.
  const std::string expected = " width=\"1024\" height=\"544\" viewBox=\"-48 -108 256 136\"";
  const auto frames = FilesIn(dir / "box");
  ASSERT_EQ(frames.size(), 4u);
  for (const auto& [name, svg] : frames) EXPECT_NE(Between(svg, "<svg", ">").find(expected), std::string::npos) << name;
  EXPECT_NE(Between(Read(dir / "box.svg"), "<svg", ">").find(expected), std::string::npos);

  const struct {
    const char* command;
    const char* box;
    const char* said;
  } bad[] = {
      {"frames", "1,2,3", "four numbers"},           {"frames", "0,nan,1,1", "not a finite number"},
      {"frames", "5,0,1,1", "empty or reversed"},    {"frames", "0,0,1,0", "empty or reversed"},
      {"animate", "0,0,1,1,1", "four numbers"},      {"animate", "each", "one picture has one view"},
  };
  for (const auto& b : bad) {
    const std::string command = b.command;
    const Outcome r = command == "frames"
                          ? Tressor({"frames", "scene.json", "--from", "0", "--to", "1", "--out-dir", "bad", "--view", b.box})
                          : Tressor({"animate", "scene.json", "--from", "0", "--to", "1", "-o", "bad.svg", "--view", b.box});
    EXPECT_EQ(r.status, 2) << command << " " << b.box;
    EXPECT_EQ(r.err.rfind("tressor: --view: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(b.said), std::string::npos) << r.err;
  }
  EXPECT_FALSE(fs::exists(dir / "bad"));
  EXPECT_FALSE(fs::exists(dir / "bad.svg"));
}

// frames, run in this process to see its steps: every frame is written and set writing
// first, all are synced before the first takes its name, and the folder is synced once.
// A frame that cannot be written leaves nothing of itself; the frames before it still take
// their names.
TEST_F(Program, FramesSyncsItsFilesOnceBeforeTheyTakeTheirNames) {
  tressor::FramesOptions o;
  o.scene = (dir / "scene.json").string();
  o.to = 2;
  o.outDir = (dir / "frames").string();
  const std::vector<std::string> frames = {"scene_0000.json", "scene_0001.json", "scene_0002.json"};
  auto steps = [&](const char* step, size_t n) {
    std::vector<std::string> s;
    for (size_t i = 0; i < n; ++i) s.push_back(std::string(step) + " " + frames[i]);
    return s;
  };
  // The first n frames written, then synced, then named, then the folder synced.
  auto committed = [&](size_t n) {
    std::vector<std::string> want;
    for (const char* step : {"write", "sync", "rename"}) {
      const std::vector<std::string> s = steps(step, n);
      want.insert(want.end(), s.begin(), s.end());
    }
    want.push_back("folder frames");
    return want;
  };
  auto listing = [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir / "frames")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  {
    hosttest::RecordedCalls calls;
    ASSERT_EQ(tressor::RunFrames(o), 0);
    EXPECT_EQ(calls.steps, committed(3));
  }
  EXPECT_EQ(listing(), frames);
  for (size_t i = 0; i < frames.size(); ++i)
    EXPECT_EQ(json::parse(Read(dir / "frames" / frames[i]))["time"], 200 * i) << frames[i];

  // The third frame's name is a folder: the first two are written, synced and named.
  fs::remove_all(dir / "frames");
  fs::create_directories(dir / "frames" / frames[2]);
  {
    hosttest::RecordedCalls calls;
    EXPECT_EQ(tressor::RunFrames(o), 1);
    EXPECT_EQ(calls.steps, committed(2));
  }
  EXPECT_EQ(listing(), frames);
  EXPECT_TRUE(json::accept(Read(dir / "frames" / frames[1])));
  EXPECT_TRUE(fs::is_directory(dir / "frames" / frames[2]));

  // A write that fails on the way (the file size limit, as a full disk would) leaves no
  // part of the frame, and no temporary.
  fs::remove_all(dir / "frames");
  struct rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit small = old;
  small.rlim_cur = 512;
  auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const int status = tressor::RunFrames(o);
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(listing().empty());

  // A sync that fails names none of the frames.
  fs::remove_all(dir / "frames");
  {
    hosttest::RecordedCalls calls("scene_0001");
    EXPECT_EQ(tressor::RunFrames(o), 1);
  }
  EXPECT_TRUE(listing().empty());
}

TEST_F(Program, DemoDrawsItsPicture) {
  const Outcome r = Tressor({"demo", "-o", "pics/demo.svg"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("pics/demo.svg"), std::string::npos);
  const std::string svg = Read(dir / "pics" / "demo.svg");
  EXPECT_NE(svg.find("<path"), std::string::npos);

  // The S-curve is 350 long and Density 400 spaces copies 25 apart: 15 copies, the star's
  // and the circle's keys at the ends and 13 blends between them.
  ASSERT_EQ(Tressor({"demo", "-o", "demo.json"}).status, 0);
  const json o = json::parse(Read(dir / "demo.json"))["objects"][0];
  EXPECT_EQ(o["shape"]["splines"].size(), 15u);
  ASSERT_EQ(o["copies"].size(), 15u);
  EXPECT_EQ(o["copies"][0]["order"], -2);  // the keys come first in the table
  EXPECT_EQ(o["copies"][1]["order"], -1);
  EXPECT_EQ(o["keyCopies"]["splines"].size(), 1u);       // the star
  EXPECT_EQ(o["selectedCopies"]["splines"].size(), 1u);  // the circle, the last source appended
}

// Every bad input: status 2, "tressor: FILE: WHERE: WHAT", and the output left as it was.
TEST_F(Program, BadInputIsReportedAndWritesNothing) {
  Write(dir / "notsvg.svg", "<html><body/></html>");
  Write(dir / "broken.svg", R"(<svg xmlns="http://www.w3.org/2000/svg"><path id="p" d="M 0 0 L 10 x"/></svg>)");
  auto withSvg = [](const std::string& file) {
    std::string s = kScene;
    s.replace(s.find("logo.svg"), 8, file);
    return s;
  };
  std::string saved;
  {
    ASSERT_EQ(Tressor({"build", "scene.json", "-o", "x.json", "--save", "good.trs"}).status, 0);
    saved = Read(dir / "good.trs");
    fs::remove(dir / "x.json");
    fs::remove(dir / "good.trs");
  }
  struct Case {
    const char* name;
    std::string text;  // empty: the file is missing
    std::string message;
  } cases[] = {
      {"missing", "", "tressor: bad: file: cannot open: No such file or directory"},
      {"not json", "{ nope", "tressor: bad: byte 4: not valid JSON"},
      {"not a scene", "GIF89a", "tressor: bad: byte 0: not a scene"},
      {"unknown key", R"({"format": "tressor-scene", "version": 1, "colour": 1})", "tressor: bad: /colour: unknown key"},
      {"range", std::string(kScene).replace(std::string(kScene).find("\"Density\": 500"), 14, "\"Density\": -1"),
       "tressor: bad: /tressors/0/params/Density: -1 is outside the range of Density, 0 .. 10000"},
      {"not svg", withSvg("notsvg.svg"), "tressor: notsvg.svg: not an SVG file"},
      {"broken path", withSvg("broken.svg"), "tressor: broken.svg: element <path id=\"p\"> (line 1), d offset 11"},
      {"missing svg", withSvg("gone.svg"), "tressor: gone.svg: /nodes/1/svg/file: cannot open"},
      {"damaged saved scene", saved.substr(0, saved.size() / 2), "tressor: bad: offset "},
  };
  Write(dir / "out.json", "kept");
  for (const Case& c : cases) {
    fs::remove(dir / "bad");
    if (!c.text.empty()) Write(dir / "bad", c.text);
    const Outcome r = Tressor({"build", "bad", "-o", "out.json"});
    EXPECT_EQ(r.status, 2) << c.name << ": " << r.err;
    EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << c.name << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name << ": " << r.err;
    EXPECT_EQ(Read(dir / "out.json"), "kept") << c.name;
  }
  fs::remove(dir / "bad");
  EXPECT_EQ(Files(), (std::vector<std::string>{"broken.svg", "logo.svg", "notsvg.svg", "out.json", "scene.json"}));
}

TEST_F(Program, CommandLineFaultsAndUnwritableOutputs) {
  EXPECT_EQ(Tressor({}).status, 2);
  EXPECT_EQ(Tressor({"build"}).status, 2);
  EXPECT_EQ(Tressor({"build", "scene.json", "--format", "png"}).status, 2);
  EXPECT_EQ(Tressor({"build", "scene.json", "--time", "1", "--frame", "1"}).status, 2);
  EXPECT_EQ(Tressor({"frames", "scene.json", "--from", "3", "--to", "1", "--out-dir", "f"}).status, 2);
  const Outcome help = Tressor({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("build"), std::string::npos);
  const Outcome version = Tressor({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "tressor " TRESSOR_VERSION "\n");

  const Outcome r = Tressor({"build", "scene.json", "-o", "no/such/folder/out.json"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("tressor: no/such/folder/out.json: write: ", 0), 0u) << r.err;
  EXPECT_EQ(Files(), (std::vector<std::string>{"logo.svg", "scene.json"}));
}

}  // namespace
