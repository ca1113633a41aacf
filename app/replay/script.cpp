/*
 * Turns each script line into a call on the session. RunScript parses the text line by line,
 * RunLine wraps the object in a Fields reader and looks up its "do" word in the verb table, and
 * the entry found reads its fields, calls Done and only then calls the session. A line with a
 * missing, mistyped or surplus field therefore fails before the session is touched. A ReplayError
 * carries the reason up to RunScript, which adds the line number and stops.
 */
#include "app/replay/script.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <vector>

#include "app/json_parse.h"

namespace tressor::replay {

namespace {

using nlohmann::json;

// The fields of one line, checked as they are read.
class Fields {
 public:
  // Keeps a reference, not a copy, so the JSON line must outlive the reader.
  explicit Fields(const json& line) : line_(line) {}

  const json& Get(const char* name) {
    // The name counts as read even when the lookup or a later type check fails; Done compares the
    // line with this set.
    used_.insert(name);
    auto it = line_.find(name);
    if (it == line_.end()) throw ReplayError(std::string("missing field \"") + name + "\"");
    return *it;
  }
  // Asking does not mark the field as read, so an optional field that is present must still be
  // fetched, or Done refuses the line.
  bool Has(const char* name) const { return line_.contains(name); }

  std::string String(const char* name) {
    const json& v = Get(name);
    if (!v.is_string()) throw Wrong(name, "a string");
    return v.get<std::string>();
  }
  int Int(const char* name) {
    const json& v = Get(name);
    // A value stored as floating point is refused even when it is whole, such as 3.0.
    if (!v.is_number_integer()) throw Wrong(name, "a whole number");
    // An unsigned value beyond the signed range would wrap in get<long long>().
    if (v.is_number_unsigned() && v.get<unsigned long long>() > INT32_MAX) throw Wrong(name, "a whole number in range");
    const long long x = v.get<long long>();
    // Catches what the unsigned check lets through: -3000000000 fits a long long but would be
    // changed by the cast to int.
    if (x < INT32_MIN || x > INT32_MAX) throw Wrong(name, "a whole number in range");
    return static_cast<int>(x);
  }
  double Number(const char* name) {
    const json& v = Get(name);
    if (!v.is_number()) throw Wrong(name, "a number");
    return v.get<double>();
  }
  // A number that a float holds (controls and points are single precision).
  float Float(const char* name) { return ToFloat(name, Get(name)); }
  bool Bool(const char* name) {
    const json& v = Get(name);
    if (!v.is_boolean()) throw Wrong(name, "true or false");
    return v.get<bool>();
  }
  // Two numbers (z is 0) or three.
  Point3 Point(const char* name) {
    const json& v = Get(name);
    if (!v.is_array() || v.size() < 2 || v.size() > 3) throw Wrong(name, "two or three numbers");
    float c[3] = {0, 0, 0};
    for (size_t i = 0; i < v.size(); ++i) {
      if (!v[i].is_number()) throw Wrong(name, "two or three numbers");
      c[i] = ToFloat(name, v[i]);
    }
    return Point3(c[0], c[1], c[2]);
  }
  std::vector<std::string> Strings(const char* name) {
    const json& v = Get(name);
    if (!v.is_array()) throw Wrong(name, "a list of node names");
    std::vector<std::string> out;
    for (const json& s : v) {
      if (!s.is_string()) throw Wrong(name, "a list of node names");
      out.push_back(s.get<std::string>());
    }
    return out;
  }
  static float ToFloat(const char* name, const json& v) {
    if (!v.is_number()) throw Wrong(name, "a number");
    const double d = v.get<double>();
    // Written as a negated <= so that NaN, for which the comparison is false, is refused too. 1e39
    // lies above the largest float, about 3.4e38, and is stopped before the cast.
    if (!(std::fabs(d) <= std::numeric_limits<float>::max())) throw Wrong(name, "a number within the float range");
    return static_cast<float>(d);
  }
  // Every field of the line was read.
  void Done() const {
    // Must follow the last read, as a field not yet fetched would look unknown. This is how a
    // misspelt optional field, such as "idx" for "index" in a set line, is reported instead of
    // being silently ignored.
    for (auto it = line_.begin(); it != line_.end(); ++it)
      if (used_.count(it.key()) == 0) throw ReplayError("unknown field \"" + it.key() + "\"");
  }

 private:
  static ReplayError Wrong(const char* name, const char* what) {
    return ReplayError(std::string("field \"") + name + "\" must be " + what);
  }
  const json& line_;
  std::set<std::string> used_;
};

using Verb = std::function<void(Session&, Fields&, nlohmann::ordered_json&)>;

// Built on the first call and shared by later ones. An entry gets the session, the line's fields
// and the states array; entries without output leave that last parameter unnamed.
const std::map<std::string, Verb>& Verbs() {
  static const std::map<std::string, Verb> verbs = {
      {"select", [](Session& s, Fields& f, auto&) {
         const std::string v = f.String("node");
         f.Done();
         s.Select(v);
       }},
      {"deselect", [](Session& s, Fields& f, auto&) {
         f.Done();
         s.Deselect();
       }},
      {"create",
       [](Session& s, Fields& f, auto&) {
         const std::string name = f.String("name");
         const Point3 press = f.Point("press"), drag = f.Point("drag"), release = f.Point("release");
         f.Done();
         s.Create(name, press, drag, release);
       }},
      {"button",
       [](Session& s, Fields& f, auto&) {
         const std::string r = f.String("rollout");
         const int c = f.Int("control");
         f.Done();
         s.Button(r, c);
       }},
      {"check",
       [](Session& s, Fields& f, auto&) {
         const std::string r = f.String("rollout");
         const int c = f.Int("control");
         const bool v = f.Bool("value");
         f.Done();
         s.Check(r, c, v);
       }},
      {"combo",
       [](Session& s, Fields& f, auto&) {
         const std::string r = f.String("rollout");
         const int c = f.Int("control");
         const int i = f.Int("index");
         f.Done();
         s.Combo(r, c, i);
       }},
      {"spinner",
       [](Session& s, Fields& f, auto&) {
         const std::string r = f.String("rollout");
         const int c = f.Int("control");
         const float v = f.Float("value");
         f.Done();
         s.Spinner(r, c, v);
       }},
      {"listSelect", [](Session& s, Fields& f, auto&) {
         const int v = f.Int("item");
         f.Done();
         s.ListSelect(v);
       }},
      {"pick", [](Session& s, Fields& f, auto&) {
         const std::string v = f.String("node");
         f.Done();
         s.Pick(v);
       }},
      {"rightClick", [](Session& s, Fields& f, auto&) {
         f.Done();
         s.RightClick();
       }},
      {"set",
       [](Session& s, Fields& f, auto&) {
         const std::string object = f.String("object"), param = f.String("param");
         // Passed on as plain JSON because the type it must have depends on the parameter, which
         // Session::Set looks up.
         const json value = f.Get("value");
         std::optional<int> index;
         if (f.Has("index")) index = f.Int("index");
         f.Done();
         s.Set(object, param, value, index);
       }},
      {"time",
       [](Session& s, Fields& f, auto&) {
         // Equal answers mean that both fields are given or neither is, and then there is no
         // single time to go to.
         if (f.Has("frame") == f.Has("ticks")) throw ReplayError("give either \"frame\" or \"ticks\"");
         if (f.Has("frame")) {
           const double frame = f.Number("frame");
           f.Done();
           s.SetFrame(frame);
         } else {
           const int ticks = f.Int("ticks");
           f.Done();
           s.SetTime(ticks);
         }
       }},
      {"undo", [](Session& s, Fields& f, auto&) {
         f.Done();
         s.Undo();
       }},
      {"redo", [](Session& s, Fields& f, auto&) {
         f.Done();
         s.Redo();
       }},
      {"delete", [](Session& s, Fields& f, auto&) {
         const std::vector<std::string> v = f.Strings("nodes");
         f.Done();
         s.Delete(v);
       }},
      {"moveKnot",
       [](Session& s, Fields& f, auto&) {
         const std::string node = f.String("node");
         const int spline = f.Int("spline"), knot = f.Int("knot");
         const Point3 p = f.Point("point");
         f.Done();
         s.MoveKnot(node, spline, knot, p);
       }},
      {"moveNode",
       [](Session& s, Fields& f, auto&) {
         const std::string node = f.String("node");
         const Point3 p = f.Point("position");
         f.Done();
         s.MoveNode(node, p);
       }},
      {"render", [](Session& s, Fields& f, auto&) {
         const double v = f.Number("frame");
         f.Done();
         s.Render(v);
       }},
      {"save", [](Session& s, Fields& f, auto&) {
         const std::string v = f.String("file");
         f.Done();
         s.Save(v);
       }},
      {"load", [](Session& s, Fields& f, auto&) {
         const std::string v = f.String("file");
         f.Done();
         s.Load(v);
       }},
      {"state", [](Session& s, Fields& f, nlohmann::ordered_json& states) {
         f.Done();
         // Taken at this point of the script, so the entry shows the scene as the lines before it
         // left it.
         states.push_back(s.State());
       }},
  };
  return verbs;
}

}  // namespace

void RunLine(Session& session, const json& line, nlohmann::ordered_json& states) {
  if (!line.is_object()) throw ReplayError("a line must be a JSON object");
  Fields fields(line);
  // Read through the same Fields object as the rest, so that the entry's Done call finds "do"
  // among the names read.
  const std::string verb = fields.String("do");
  auto it = Verbs().find(verb);
  if (it == Verbs().end()) throw ReplayError("unknown verb \"" + verb + "\"");
  it->second(session, fields, states);
}

// The lines share one session and take effect one after another. When one fails, the changes of
// the lines before it stay in the scene, while the states gathered so far are lost with the
// exception.
nlohmann::ordered_json RunScript(Session& session, std::istream& script) {
  nlohmann::ordered_json doc = nlohmann::ordered_json::object();
  doc["format"] = "tressor-replay";
  doc["version"] = 1;
  nlohmann::ordered_json states = nlohmann::ordered_json::array();
  std::string text;
  int number = 0;
  while (std::getline(script, text)) {
    ++number;
    // Blank lines and comment lines (# first, after any blanks) are skipped; they count in
    // the line numbers all the same.
    const size_t first = text.find_first_not_of(" \t\r");
    // A carriage return counts as a blank here, so an empty line of a file with CR LF line ends is
    // skipped as well.
    if (first == std::string::npos || text[first] == '#') continue;
    json line;
    try {
      // A JsonError whose place starts with "byte " is reported plainly as "not a JSON object";
      // another one keeps its place and reason in the message.
      line = ParseJson(text);
    } catch (const JsonError& e) {
      // Text that is not JSON, or JSON that no line is: nested too deep, a repeated key, a
      // number beyond double range.
      throw ScriptError(number, e.where.rfind("byte ", 0) == 0 ? "not a JSON object" : e.where + ": " + e.what());
    }
    try {
      RunLine(session, line, states);
    } catch (const ReplayError& e) {
      // A ReplayError knows nothing of lines, so the number is added here. Exceptions of other
      // types pass through unchanged.
      throw ScriptError(number, e.what());
    }
  }
  doc["states"] = std::move(states);
  return doc;
}

}  // namespace tressor::replay
