// What the program says about itself against what it is: the parameter table of `tressor
// params` against the block description, the parameter reference against that table, and
// the manual page against the commands and options of the program's help.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/param_values.h"
#include "host/base/utf8.h"
#include "params/param_ids.h"
#include "params/params_block.h"
#include "run_program.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The tests share one way of asking: they run the real program in a folder of their own, which is
// removed afterwards, and take its standard output as the thing to check.
struct Docs : ::testing::Test {
  fs::path dir;

  void SetUp() override {
    dir = apptest::TestFolder("tressor_docs_");
  }
  void TearDown() override { fs::remove_all(dir); }

  apptest::Outcome Run(const std::vector<std::string>& args) const { return apptest::RunTressor(dir, args); }

  json Params() const {
    const apptest::Outcome r = Run({"params", "--format", "json"});
    // A function that returns a value cannot use ASSERT, so a failed run is recorded and parsing
    // still goes ahead; output that is not JSON then throws, which also fails the test.
    EXPECT_EQ(r.status, 0) << r.err;
    return json::parse(r.out);
  }
};

// A float of the block as the table gives it: the JSON number must read back as that float.
void ExpectFloat(const json& v, float f, const std::string& what) {
  // The ASSERT leaves only this helper; the caller goes on with its next check.
  ASSERT_TRUE(v.is_number()) << what;
  // The comparison is made in float because the shortest text of a float is another number as a
  // double: 0.1 read as a double differs from 0.1f widened, but rounds back to exactly 0.1f.
  EXPECT_EQ(static_cast<float>(v.get<double>()), f) << what;
}

TEST_F(Docs, ParamsJsonIsTheBlockDescription) {
  const json doc = Params();
  EXPECT_EQ(doc["format"], "tressor-params");
  EXPECT_EQ(doc["version"], 1);
  const json& list = doc["parameters"];
  const auto& defs = TressorParamsDesc().params;
  // Both lists are walked with one index, so the order has to agree too, and unequal lengths stop
  // the test before an index can run past the end.
  ASSERT_EQ(list.size(), defs.size());
  for (size_t i = 0; i < defs.size(); ++i) {
    const ParamDef& d = defs[i];
    const json& p = list[i];
    const std::string name = Utf8FromWide(ParamTableName(d.id));
    // Adds the parameter's name to every failure in this pass, those inside ExpectFloat included.
    SCOPED_TRACE(name);
    EXPECT_EQ(p["name"], name);
    EXPECT_EQ(p["id"], d.id);
    EXPECT_EQ(p["table"], IsTabType(d.type));
    EXPECT_EQ(p["animatable"], d.Animatable());
    const int base = BaseType(d.type);
    const std::map<int, std::string> types = {{TYPE_FLOAT, "float"}, {TYPE_INT, "int"}, {TYPE_BOOL, "bool"},
                                              {TYPE_POINT3, "point3"}, {TYPE_INODE, "node"}};
    // A base type outside these five makes at() throw, so a new type fails here until it is given
    // a name.
    EXPECT_EQ(p["type"], types.at(base));
    // The order decides: the sources and the path are matched by id before the general node case,
    // which stands for nodes that a scene file has no key for.
    EXPECT_EQ(p["scene"], d.id == pb_NodeList ? json("sources")
                          : d.id == pb_path  ? json("path")
                          : base == TYPE_INODE ? json(nullptr)
                          : json(IsPerNodeParam(d.id) ? "nodeSettings" : "params"));

    // The default, as the block holds it.
    if (base == TYPE_FLOAT) {
      ExpectFloat(p["default"], d.def.f, "default");
    } else if (base == TYPE_INT || d.id == pb_shape_axis) {
      // The shape axis is compared as a number whatever its declared type, so it has to be caught
      // before the branches below.
      EXPECT_EQ(p["default"], d.def.i);
    } else if (base == TYPE_BOOL) {
      EXPECT_EQ(p["default"], d.def.i != 0);
    } else if (base == TYPE_POINT3) {
      ASSERT_EQ(p["default"].size(), 3u);
      ExpectFloat(p["default"][0], d.def.p.x, "default x");
      ExpectFloat(p["default"][2], d.def.p.z, "default z");
    } else {
      EXPECT_TRUE(p["default"].is_null());
    }

    // The range: the block's, else that of the choices the scene reader accepts.
    const json& range = p["range"];
    const int choices = tressor::ParamChoiceCount(d.id);
    if (d.hasRange && base == TYPE_FLOAT) {
      ExpectFloat(range[0], d.rangeMin.f, "min");
      ExpectFloat(range[1], d.rangeMax.f, "max");
    } else if (d.hasRange) {
      EXPECT_EQ(range, json::array({d.rangeMin.i, d.rangeMax.i}));
    } else if (choices > 0) {
      // Choices count from 0, so three of them give the range [0, 2].
      EXPECT_EQ(range, json::array({0, choices - 1}));
    } else if (d.id != pb_shape_axis) {
      // The shape axis is passed over here because its range is checked with its captions below.
      EXPECT_TRUE(range.is_null());
    }

    // A choice has one caption for each of its values; a bound control is the block's own.
    if (choices > 0 || d.id == pb_shape_axis) {
      ASSERT_TRUE(p["choices"].is_array());
      EXPECT_EQ(p["choices"].size(), static_cast<size_t>(d.id == pb_shape_axis ? 3 : choices));
      // Ties the upper bound to the captions: three captions need an upper bound of 2.
      EXPECT_EQ(p["range"][1], p["choices"].size() - 1);
      for (size_t k = 0; k < p["choices"].size(); ++k) {
        // The value equals the position, so a reader may use a caption's index as the value to
        // set.
        EXPECT_EQ(p["choices"][k]["value"], k);
        EXPECT_NE(p["choices"][k]["caption"], "");
      }
    } else {
      EXPECT_TRUE(p["choices"].is_null());
    }
    // This holds in one direction only: a control bound in the block must appear in the table, but
    // a table entry may name a control where the block binds none.
    if (d.ui.kind != CTRL_NONE) {
      ASSERT_TRUE(p["control"].is_object());
      EXPECT_EQ(p["control"]["ids"], json(d.ui.controlIDs));
      EXPECT_NE(p["control"]["caption"], "");
      EXPECT_TRUE(p["rollout"].is_string());
    }
    if (p["control"].is_null()) {
      EXPECT_TRUE(p["rollout"].is_null());
    }
  }
}

// Every setting that a rollout shows names its rollout, control and caption, as a person sees them.
TEST_F(Docs, ParamsNameTheRolloutControls) {
  const json doc = Params();
  std::map<std::string, json> byName;
  for (const json& p : doc["parameters"]) byName[p["name"]] = p;
  struct Case {
    const char* name;
    const char* rollout;
    const char* kind;
    // The order counts, since the whole list is compared; one setting may own several controls, as
    // the nine of PivotPosition show.
    std::vector<int> ids;
    const char* caption;
  };
  const Case cases[] = {
      {"Density", "Distribution", "spinner", {1041, 1042}, "Density"},
      {"Limit_End", "Modulation", "spinner", {1135, 1119}, "End"},
      {"SizeX", "Transform", "spinner", {1069, 1070}, "Size X"},
      {"PivotVertex", "Transform", "spinner", {1144, 1145}, "Vertex"},
      {"shape_axis", "Shapes", "combobox", {1090}, "Shape axis"},
      {"Reverse", "Shapes", "checkbox", {1091}, "Reverse"},
      {"LockScale", "Transform", "custbutton", {1131}, "Lock scale"},
      {"PivotPosition", "Transform", "custbutton", {1080, 1081, 1082, 1083, 1084, 1085, 1086, 1087, 1088}, "1 .. 9"},
      {"Modulation_On", "Modulation", "checkbox", {1160}, "Modulation on"},
  };
  for (const Case& c : cases) {
    // A name that has left the table makes at() throw, which fails the test rather than skipping
    // the row.
    const json& p = byName.at(c.name);
    EXPECT_EQ(p["rollout"], c.rollout) << c.name;
    EXPECT_EQ(p["control"]["kind"], c.kind) << c.name;
    EXPECT_EQ(p["control"]["ids"], json(c.ids)) << c.name;
    EXPECT_EQ(p["control"]["caption"], c.caption) << c.name;
  }
  EXPECT_EQ(byName.at("PivotType")["choices"][2]["caption"], "Vertex");
  EXPECT_EQ(byName.at("Orientation_Type")["choices"][0]["caption"], "No rotation");
  EXPECT_TRUE(byName.at("Reserved_124")["control"].is_null());

  // The text and Markdown forms list the same parameters.
  const std::string text = "\n" + Run({"params"}).out, md = Run({"params", "--format", "md"}).out;
  for (const auto& [name, p] : byName) {
    // The line breaks on both sides make the heading match as a whole line, so a name cannot be
    // found inside a longer one. The break put before the text lets its very first line match as
    // well.
    EXPECT_NE(text.find("\n" + name + " (id " + std::to_string(p["id"].get<int>()) + ")\n"), std::string::npos) << name;
    EXPECT_NE(md.find("| `" + name + "` |"), std::string::npos) << name;
  }
}

// The reference's tables: "| `Name` | unit | range | default | animates | what it does |".
struct DocRow {
  // Kept as text, so that "-" and "none" can be told from numbers.
  std::string range, def, animates;
};

std::map<std::string, std::vector<DocRow>> ReadReference() {
  // A list for each name, so that a parameter described twice is noticed instead of one row
  // replacing the other.
  std::map<std::string, std::vector<DocRow>> rows;
  std::istringstream in(apptest::ReadWhole(fs::path(TRESSOR_DOCS) / "parameters.md"));
  // Captures name, range, default and animates; the unit is matched but dropped. Only the last
  // cell may contain a "|". Lines of any other form are skipped in silence, so a badly formed row
  // shows up later as a parameter that is missing.
  const std::regex row(R"(^\| `([A-Za-z_0-9]+)` \| [^|]* \| ([^|]*) \| ([^|]*) \| (yes|no) \| .*\|$)");
  std::string line;
  std::smatch m;
  while (std::getline(in, line))
    if (std::regex_match(line, m, row)) rows[m[1]].push_back({m[2], m[3], m[4]});
  return rows;
}

double Number(const std::string& s) {
  char* end = nullptr;
  const double x = std::strtod(s.c_str(), &end);
  // strtod stops at the first character it cannot use, so both ends are checked: "-" or an empty
  // text converts nothing, and "5 cm" leaves a rest. The value is returned even then, with the
  // failure already recorded.
  EXPECT_TRUE(end != s.c_str() && *end == '\0') << "not a number: \"" << s << "\"";
  return x;
}

// A default as the reference writes it, against the table's.
void ExpectDefault(const std::string& text, const json& def, const std::string& name) {
  if (def.is_null()) {
    EXPECT_EQ(text, "none") << name;
  } else if (def.is_boolean()) {
    EXPECT_EQ(text, def.get<bool>() ? "true" : "false") << name;
  } else if (def.is_array()) {
    // Takes exactly the form "(0, 0, 1)", with one comma and one space between the numbers.
    const std::regex three(R"(\(([^,]+), ([^,]+), ([^,]+)\))");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(text, m, three)) << name << ": " << text;
    // Group 0 is the whole match, so the components start at group 1.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Number(m[i + 1]), def[i].get<double>()) << name;
  } else {
    // The doubles are compared exactly: "0.50" agrees with 0.5, but a rounded 0.33 does not agree
    // with 0.333.
    EXPECT_EQ(Number(text), def.get<double>()) << name;
  }
}

// Checks both ways: each parameter of the program has exactly one row that agrees with it, and no
// row describes a parameter the program lacks.
TEST_F(Docs, TheReferenceDescribesEveryParameterWithItsRangeAndDefault) {
  const auto rows = ReadReference();
  std::set<std::string> names;
  const json doc = Params();
  for (const json& p : doc["parameters"]) {
    const std::string name = p["name"];
    names.insert(name);
    const auto it = rows.find(name);
    // Has to stop the test, because the lines below dereference the iterator.
    ASSERT_NE(it, rows.end()) << name << " is not in docs/parameters.md";
    ASSERT_EQ(it->second.size(), 1u) << name << " has more than one row";
    const DocRow& r = it->second.front();
    if (p["range"].is_null()) {
      EXPECT_EQ(r.range, "-") << name;
    } else {
      const size_t dots = r.range.find(" .. ");
      ASSERT_NE(dots, std::string::npos) << name << ": " << r.range;
      EXPECT_EQ(Number(r.range.substr(0, dots)), p["range"][0].get<double>()) << name;
      // The separator is four characters long: in "0 .. 100" it is found at 1, so the minimum is
      // "0" and the maximum starts at 5, "100".
      EXPECT_EQ(Number(r.range.substr(dots + 4)), p["range"][1].get<double>()) << name;
    }
    ExpectDefault(r.def, p["default"], name);
    EXPECT_EQ(r.animates, p["animatable"].get<bool>() ? "yes" : "no") << name;
  }
  for (const auto& [name, r] : rows) EXPECT_TRUE(names.count(name)) << name << " is no parameter of the block";
}

// The commands of `tressor --help` and the options of each command's help.
std::vector<std::string> Commands(const std::string& help) {
  std::vector<std::string> out;
  // Without the heading, find gives npos and substr throws, so a changed help layout fails the
  // test instead of yielding an empty list.
  std::istringstream in(help.substr(help.find("Subcommands:")));
  std::string line;
  std::getline(in, line);
  // Exactly two spaces and then a lower-case word: a description continued on a deeper indented
  // line has a third space there and is not taken for a command.
  const std::regex command(R"(^  ([a-z]+) .*)");
  std::smatch m;
  while (std::getline(in, line))
    if (std::regex_match(line, m, command)) out.push_back(m[1]);
  return out;
}

std::set<std::string> Options(const std::string& help) {
  std::set<std::string> out;
  // An option must start the text or follow a space, comma or "!", so a hyphen inside a word does
  // not begin one. Capitals end the match, which leaves out value names such as TEXT.
  const std::regex option(R"((^|[ ,!])(--?[a-z][a-z-]*))");
  std::istringstream in(help.substr(help.find("Options:")));
  std::string line;
  while (std::getline(in, line)) {
    // Only an option's own line, not its description below it.
    if (line.rfind("  -", 0) != 0) continue;
    // The search starts past the indent and cuts at the next double space: "  -h,--help   Print
    // this" leaves "  -h,--help", which gives -h and --help. With no such gap the whole line is
    // kept.
    const std::string head = line.substr(0, line.find("  ", 2));
    for (std::sregex_iterator it(head.begin(), head.end(), option), end; it != end; ++it) out.insert((*it)[2]);
  }
  return out;
}

TEST_F(Docs, TheManualPageNamesEveryCommandAndOption) {
  std::string page = apptest::ReadWhole(fs::path(TRESSOR_DOCS) / "tressor.1");
  // The page's source writes a hyphen as "\-", while the help prints it plain, so this has to come
  // before any search. Each replacement shortens the page by one character, so the loop ends.
  for (size_t at; (at = page.find("\\-")) != std::string::npos;) page.replace(at, 2, "-");
  const apptest::Outcome help = Run({"--help"});
  ASSERT_EQ(help.status, 0);
  const std::vector<std::string> commands = Commands(help.out);
  // Guards the loop below, which would pass without checking anything if no command were
  // recognised; it is a lower bound, so commands can be added.
  ASSERT_GE(commands.size(), 7u) << help.out;
  for (const std::string& c : commands) {
    EXPECT_NE(page.find("\n.B tressor " + c + "\n"), std::string::npos) << c << " is not in the synopsis";
    const apptest::Outcome h = Run({"help", c});
    ASSERT_EQ(h.status, 0) << c;
    const std::set<std::string> options = Options(h.out);
    // Every command is expected to offer this one, so its absence shows that the options were not
    // read properly.
    EXPECT_TRUE(options.count("--help")) << c << ": " << h.out;
    for (const std::string& o : options) {
      // The neighbours may be neither letters nor hyphens, so -h is not found inside --help, nor
      // an option inside a longer one that begins with it. Option names hold only lower-case
      // letters and hyphens, so they need no escaping here.
      const std::regex named("(^|[^a-z-])" + o + "([^a-z-]|$)");
      EXPECT_TRUE(std::regex_search(page, named)) << c << " " << o << " is not in the manual page";
    }
  }
  // These belong to the program itself, whose own option list the loop above does not read.
  for (const char* o : {"--help", "--version"}) EXPECT_NE(page.find(o), std::string::npos) << o;
}

}  // namespace
