// The program against hostile targets and inputs, and its command-line checks: each case
// with its exit status, its message and the folder as it is left.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "run_program.h"
#include "tests/host/irregular_files.h"

namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// Runs the tressor program in a scratch folder and compares what it leaves behind with tables of
// expected outcomes. A table row passes through one loop: Reset restores the scene and its SVG,
// the row's own setup (if it has one) changes the folder, RunTressor runs the arguments, and the
// checks follow. Reset empties the folder, so it has to come before the setup. Listing turns the
// folder into sorted strings, so one comparison covers replaced, untouched and leftover files
// alike. Throughout, status 1 stands for an output that cannot be written and status 2 for a bad
// command line or input.
void Put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Logo is the second node, which is why the row with a FIFO as its SVG expects the pointer
// /nodes/1/svg/file. The scene gives no frame rate, and the out-of-range --frame row relies on
// that: its message speaks of 30 frames a second.
const char* kScene = R"({"format": "tressor-scene", "version": 1,
  "nodes": [
    {"name": "Square", "shape": {"splines": [{"closed": true, "knots": [
      {"point": [-5, -5, 0]}, {"point": [5, -5, 0]}, {"point": [5, 5, 0]}, {"point": [-5, 5, 0]}]}]}},
    {"name": "Logo", "svg": {"file": "logo.svg"}, "transform": {"position": [100, 0, 0]}}
  ],
  "tressors": [{"name": "T", "sources": ["Square", "Logo"], "params": {"Density": 50}}]})";

// Holds a circle and no text or image, since left-out elements would put a warning on standard
// error and break the rows that expect it empty.
const char* kLogo = R"(<svg xmlns="http://www.w3.org/2000/svg"><circle cx="10" cy="10" r="8"/></svg>)";

// Tells a result by its format key only; the shapes in it are not looked at.
bool IsResult(const std::string& text) {
  // With exceptions off, text that is not JSON gives a discarded value instead of a throw, so
  // plain contents such as "old" can be passed in.
  const auto doc = nlohmann::json::parse(text, nullptr, false);
  // The object test has to come first: value() throws on anything that is not an object, a
  // discarded value included.
  return doc.is_object() && doc.value("format", "") == "tressor-shape";
}

struct ProgramFiles : ::testing::Test {
  fs::path dir;

  void SetUp() override {
    dir = apptest::TestFolder("tressor_files_");
  }
  void TearDown() override { fs::remove_all(dir); }

  // Leaves the folder with the scene and its SVG source only.
  void Reset() {
    // Everything goes before the files are written again. One row leaves a FIFO named logo.svg,
    // and opening that for writing would wait for a reader. A read-only file is no obstacle, as
    // removing it depends on the folder's permissions.
    for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
    Put(dir / "scene.json", kScene);
    Put(dir / "logo.svg", kLogo);
  }

  // What the folder holds besides the scene and its source, sorted: "name: result" for a
  // result file, "name: scene file" for a saved scene, "name: TEXT" for other files,
  // "name -> TEXT" for links, "name/" for folders, "name: FIFO" and "name: device".
  Strings Listing() const {
    Strings out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
      // Works on the path's text alone, so a link keeps its own name and is not resolved to its
      // target.
      const std::string name = e.path().lexically_relative(dir).string();
      // Skips by name, whatever the entry is: a FIFO put in place of logo.svg does not show up
      // either.
      if (name == "scene.json" || name == "logo.svg") continue;
      // symlink_status describes the link itself; status would follow it and report the file at
      // its end. The kind is settled before anything is read, because reading a FIFO or a device
      // could block or never end.
      const fs::file_status st = e.symlink_status();
      if (fs::is_symlink(st)) {
        out.push_back(name + " -> " + fs::read_symlink(e.path()).string());
      } else if (fs::is_directory(st)) {
        out.push_back(name + "/");
      } else if (fs::is_fifo(st)) {
        out.push_back(name + ": FIFO");
      } else if (fs::is_character_file(st)) {
        out.push_back(name + ": device");
      } else {
        const std::string text = apptest::ReadWhole(e.path());
        // rfind with position 0 matches only at the start of the text. Other contents are shown in
        // full, so "ro.json: old" proves that the file was not touched.
        out.push_back(name + ": " + (IsResult(text) ? "result" : text.rfind("TRSCENE", 0) == 0 ? "scene file" : text));
      }
    }
    // Directory order is unspecified, so the expected lists in the tables must be in sorted order
    // too.
    std::sort(out.begin(), out.end());
    return out;
  }
};

// Rows are filled by position, so a row that sets a late field must spell out the ones before it:
// the standard output row ends in {}, false, "", false, true to reach stdoutResult.
struct Case {
  const char* name;
  std::function<void(const fs::path&)> before;
  Strings args;
  int status;
  std::string message;  // the start of standard error; empty: nothing on it
  Strings after;
  bool root = false;     // needs device nodes
  std::string input = {};  // standard input: a file of the folder
  bool reader = false;   // "out" is a FIFO read while the program runs
  // Checked for every row, so the default also asserts that no result reaches standard output when
  // the output is a file.
  bool stdoutResult = false;
};

void Nothing(const fs::path&) {}
void ReadOnly(const fs::path& d) {
  Put(d / "ro.json", "old");
  // Root may open a file for writing whatever its mode bits say, so for root the expected refusal
  // has to come from the program's own check.
  fs::permissions(d / "ro.json", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}
// Opening a FIFO for writing without blocking fails with ENXIO, "No such device or address", while
// nobody reads it. That is the text the first row expects.
void Fifo(const fs::path& d) { filetest::MakeFifo(d / "out"); }

TEST_F(ProgramFiles, HostileTargetsAndInputs) {
  // Under any other user the three device rows are passed over and the test still passes, so such
  // a run does not cover them.
  const bool root = ::geteuid() == 0;
  const Strings build = {"build", "scene.json", "-o"};
  // Takes the first list by value, so build stays as it is for the next row: with(build, {"out"})
  // gives build scene.json -o out.
  auto with = [](Strings a, const Strings& more) {
    a.insert(a.end(), more.begin(), more.end());
    return a;
  };
  const Case cases[] = {
      // Outputs.
      {"a FIFO that nothing reads is refused at once", Fifo, with(build, {"out", "--format", "json"}), 1,
       "tressor: out: write: No such device or address: nothing reads from it\n", {"out: FIFO"}},
      {"a FIFO with a reader is written in place, as JSON", Fifo, with(build, {"out"}), 0, "",
       {"out: FIFO"}, false, "", true},
      {"a chain of links: the file at its end is replaced, the links kept",
       [](const fs::path& d) {
         // The old text makes the replacement visible, as the listing must change to "real.json:
         // result". The link targets are relative, so they can be compared without the scratch
         // folder's path.
         Put(d / "real.json", "old");
         fs::create_symlink("real.json", d / "l1.json");
         fs::create_symlink("l1.json", d / "l2.json");
       },
       with(build, {"l2.json"}), 0, "", {"l1.json -> real.json", "l2.json -> l1.json", "real.json: result"}},
      {"a read-only file is refused, as root too", ReadOnly, with(build, {"ro.json"}), 1,
       "tressor: ro.json: write: Permission denied", {"ro.json: old"}},
      {"a directory is refused", [](const fs::path& d) { fs::create_directories(d / "d.json"); },
       with(build, {"d.json"}), 1, "tressor: d.json: write: Is a directory", {"d.json/"}},
      {"a missing folder is refused", Nothing, with(build, {"no/out.json"}), 1,
       "tressor: no/out.json: write: No such file or directory: there is no folder no", {}},
      {"a device like /dev/full reports the full device (a device needs no --format)",
       [](const fs::path& d) { filetest::MakeDevice(d / "full", 1, 7); }, with(build, {"full"}), 1,
       "tressor: full: write: No space left on device", {"full: device"}, true},
      {"a device like /dev/null is written, not replaced",
       [](const fs::path& d) { filetest::MakeDevice(d / "null", 1, 3); }, with(build, {"null", "--format", "json"}), 0,
       "", {"null: device"}, true},
      {"- is standard output", Nothing, with(build, {"-"}), 0, "", {}, false, "", false, true},
      {"a name of no known format", Nothing, with(build, {"picture.png"}), 2,
       "tressor: picture.png: the output's name ends in none of .json, .svg, .obj", {}},
      {"the demo's picture too", Nothing, {"demo", "-o", "demo.png"}, 2,
       "tressor: demo.png: the output's name ends in none of .json, .svg, .obj", {}},
      {"an extension in any case", Nothing, with(build, {"OUT.Json"}), 0, "", {"OUT.Json: result"}},
      {"--format writes any name", Nothing, with(build, {"picture.png", "--format", "json"}), 0, "",
       {"picture.png: result"}},
      // --save and -o are written together or not at all.
      {"both written", Nothing, with(build, {"out.json", "--save", "s.trs"}), 0, "", {"out.json: result", "s.trs: scene file"}},
      {"a failing --save leaves no -o file", Nothing, with(build, {"out.json", "--save", "no/s.trs"}), 1,
       "tressor: no/s.trs: write: No such file or directory", {}},
      {"a failing -o leaves no --save file", ReadOnly, with(build, {"ro.json", "--save", "s.trs"}), 1,
       "tressor: ro.json: write: Permission denied", {"ro.json: old"}},
      {"-o and --save on standard output together", Nothing, {"build", "scene.json", "--save", "-"}, 2,
       "tressor: -o and --save cannot both be standard output", {}},
      // Inputs.
      {"a FIFO as the scene is refused, not waited on", [](const fs::path& d) { filetest::MakeFifo(d / "in"); },
       {"build", "in", "-o", "out.json"}, 2, "tressor: in: file: not a regular file but a FIFO\n", {"in: FIFO"}},
      {"a device like /dev/zero as the scene is refused, not read",
       [](const fs::path& d) { filetest::MakeDevice(d / "in", 1, 5); }, {"build", "in", "-o", "out.json"}, 2,
       "tressor: in: file: not a regular file but a character device\n", {"in: device"}, true},
      {"a directory as the scene", [](const fs::path& d) { fs::create_directories(d / "in"); },
       {"build", "in", "-o", "out.json"}, 2, "tressor: in: file: not a regular file but a directory\n", {"in/"}},
      {"- is standard input", Nothing, {"build", "-", "-o", "out.json"}, 0, "", {"out.json: result"}, false,
       "scene.json"},
      {"an SVG source that is a FIFO",
       [](const fs::path& d) {
         // Reset has just written a regular file here, and a FIFO cannot be made under a name that
         // is taken.
         fs::remove(d / "logo.svg");
         filetest::MakeFifo(d / "logo.svg");
       },
       with(build, {"out.json"}), 2, "tressor: logo.svg: /nodes/1/svg/file: not a regular file but a FIFO\n", {}},
      {"a replay script that is a FIFO", [](const fs::path& d) { filetest::MakeFifo(d / "script"); },
       {"replay", "scene.json", "script", "-o", "out.json"}, 2,
       "tressor: script: file: not a regular file but a FIFO\n", {"script: FIFO"}},
      {"the scene and the script both on standard input", Nothing, {"replay", "-", "-"}, 2,
       "tressor: SCENE and SCRIPT cannot both be standard input\n", {}},
  };
  for (const Case& c : cases) {
    if (c.root && !root) continue;  // device nodes need root
    Reset();
    c.before(dir);
    std::optional<filetest::FifoReader> reader;
    // The reader must be there before the program starts, or this row would meet the same refusal
    // as the FIFO that nothing reads.
    if (c.reader) reader.emplace(dir / "out");
    const apptest::Outcome r = apptest::RunTressor(dir, c.args, c.input);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
    // An empty message needs its own comparison: a search for an empty prefix succeeds on any
    // text.
    if (c.message.empty()) {
      EXPECT_EQ(r.err, "") << c.name;
    } else {
      EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << c.name << ": " << r.err;
    }
    if (reader) {
      // The listing can only show that the FIFO is still a FIFO; the bytes that went through it
      // are checked here.
      EXPECT_TRUE(IsResult(reader->Take())) << c.name;
    }
    EXPECT_EQ(IsResult(r.out), c.stdoutResult) << c.name;
    EXPECT_EQ(Listing(), c.after) << c.name;
  }
}

// Uses its own scene and no Reset, so the three runs share one folder and what earlier runs wrote
// is still there.
TEST_F(ProgramFiles, SvgElementsLeftOutAreToldOncePerFile) {
  // Art with labels: a symbol drawn twice, two texts and an image. Two nodes import the whole
  // file and one imports a group of it.
  Put(dir / "art.svg", R"(<svg xmlns="http://www.w3.org/2000/svg">
  <defs><symbol id="dot" viewBox="0 0 2 2"><circle cx="1" cy="1" r="1"/></symbol></defs>
  <use href="#dot" width="10" height="10"/><use href="#dot" x="20" width="10" height="10"/>
  <text>label</text><g id="tagged"><text>tag</text><rect width="5" height="5"/></g><image href="photo.png"/>
</svg>)");
  Put(dir / "labels.json", R"({"format": "tressor-scene", "version": 1,
  "nodes": [
    {"name": "A", "svg": {"file": "art.svg"}},
    {"name": "B", "svg": {"file": "art.svg"}, "transform": {"position": [100, 0, 0]}},
    {"name": "C", "svg": {"file": "art.svg", "id": "tagged"}, "transform": {"position": [200, 0, 0]}}
  ],
  "tressors": [{"name": "T", "sources": ["A", "B", "C"]}]})");
  // A and B each leave out both texts and the image, and share one line. C imports only the group,
  // which holds one of the texts, so it has a line of its own with the id and the singular
  // wording.
  const std::string told =
      "tressor: art.svg: warning: 2 <text> and 1 <image> elements are not imported\n"
      "tressor: art.svg: #tagged: warning: 1 <text> element is not imported\n";
  const apptest::Outcome built = apptest::RunTressor(dir, {"build", "labels.json", "-o", "out.json"});
  EXPECT_EQ(built.status, 0) << built.err;
  EXPECT_EQ(built.err, told);
  EXPECT_TRUE(IsResult(apptest::ReadWhole(dir / "out.json")));
  // Frames open the scene once: the same lines, once.
  const apptest::Outcome frames = apptest::RunTressor(dir, {"frames", "labels.json", "--from", "0", "--to", "2", "--out-dir", "f"});
  EXPECT_EQ(frames.status, 0) << frames.err;
  EXPECT_EQ(frames.err.rfind(told, 0), 0u) << frames.err;
  // The expected lines contain "warning" themselves, so the search starts behind them. Other
  // output may follow, which is why the check above compares only the start.
  EXPECT_EQ(frames.err.find("warning", told.size()), std::string::npos) << frames.err;
  // A broken reference fails the build, naming the file and the use.
  Put(dir / "art.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\">\n<use href=\"#gone\"/></svg>");
  // Needs a new output name: out.json from the first run still exists and would defeat the check
  // that nothing was written.
  const apptest::Outcome broken = apptest::RunTressor(dir, {"build", "labels.json", "-o", "broken.json"});
  EXPECT_EQ(broken.status, 2);
  EXPECT_EQ(broken.err, "tressor: art.svg: element <use> (line 2): href \"#gone\": no element with id \"gone\"\n");
  EXPECT_FALSE(fs::exists(dir / "broken.json"));
}

TEST_F(ProgramFiles, CommandLineNumbersAndCommands) {
  // The message may stand anywhere in standard error, not just at its start. 1e400 overflows a
  // double to infinity and is called not finite, while 1e300 is finite and fails on the range
  // instead. With 4800 time units a second, a frame at 30 a second is 160 units: 13421772 * 160 =
  // 2147483520 still fits a 32-bit int, and one frame more does not.
  struct Line {
    Strings args;
    int status;
    std::string message;  // a part of standard error; empty: nothing on it
  } lines[] = {
      {{"build", "scene.json", "--frame", "nan"}, 2, "--frame: nan is not a finite number"},
      {{"build", "scene.json", "--frame", "inf"}, 2, "--frame: inf is not a finite number"},
      {{"build", "scene.json", "--frame", "1e400"}, 2, "--frame: 1e400 is not a finite number"},
      {{"build", "scene.json", "--frame", "1e300"}, 2,
       "tressor: --frame 1e+300: outside the range of times: at 30 frames a second a frame lies in -13421772 .. 13421772"},
      {{"build", "scene.json", "--time", "99999999999"}, 2, "--time: Value 99999999999 not in range"},
      {{"build", "scene.json", "--time", "2147483647"}, 2, "--time: Value 2147483647 not in range"},
      {{"build", "scene.json", "--time", "-2147483647", "-o", "out.json"}, 0, ""},
      {{"frames", "scene.json", "--from", "0", "--to", "1e19", "--out-dir", "f"}, 2,
       "tressor: --to 1e+19: outside the range of times"},
      {{"frames", "scene.json", "--from", "-1e10", "--to", "0", "--out-dir", "f"}, 2,
       "tressor: --from -10000000000: outside the range of times"},
      {{"frames", "scene.json", "--from", "nan", "--to", "0", "--out-dir", "f"}, 2, "--from: nan is not a finite number"},
      {{"frames", "scene.json", "--from", "3", "--to", "1", "--out-dir", "f"}, 2, "tressor: --to must not be before --from"},
      {{"animate", "scene.json", "--from", "3", "--to", "1", "-o", "a.svg"}, 2, "tressor: --to must not be before --from"},
      {{"animate", "scene.json", "--from", "0", "--to", "1e19", "-o", "a.svg"}, 2,
       "tressor: --to 1e+19: outside the range of times"},
      {{"frob"}, 2,
       "tressor: unknown command \"frob\"; the commands are build, frames, animate, replay, studio, demo, params, help (\"tressor help COMMAND\" "
       "tells more)"},
      {{"help", "frob"}, 2, "tressor: unknown command \"frob\""},
      {{"help"}, 0, ""},
      {{"help", "frames"}, 0, ""},
      {{"params", "--format", "yaml"}, 2, "--format: yaml not in {text,json,md}"},
  };
  for (const Line& l : lines) {
    // One row succeeds and writes out.json, which would otherwise appear in the listing of the
    // failing rows after it.
    Reset();
    const apptest::Outcome r = apptest::RunTressor(dir, l.args);
    std::string shown;
    // The rows have no names, so the joined arguments identify a failing one.
    for (const std::string& a : l.args) shown += a + " ";
    EXPECT_EQ(r.status, l.status) << shown << r.err;
    if (l.message.empty()) {
      EXPECT_EQ(r.err, "") << shown;
    } else {
      EXPECT_NE(r.err.find(l.message), std::string::npos) << shown << r.err;
    }
    if (l.status != 0) {
      // Only for failing rows, as a successful build may leave its output. A folder f made too
      // early would show as "f/".
      EXPECT_EQ(Listing(), Strings{}) << shown;  // nothing written, no folder made
    }
  }
  // help lists the commands; help COMMAND shows that command's options.
  EXPECT_NE(apptest::RunTressor(dir, {"help"}).out.find("replay"), std::string::npos);
  // The help rows above check just the status and an empty standard error; the help text itself
  // goes to standard output.
  EXPECT_NE(apptest::RunTressor(dir, {"help", "frames"}).out.find("--out-dir"), std::string::npos);
}

}  // namespace
