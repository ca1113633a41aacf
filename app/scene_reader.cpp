#include "app/scene_reader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <vector>

#include "host/param_desc.h"
#include "host/spline_knot.h"
#include "params/param_ids.h"
#include "params/params_block.h"

namespace tressor {

namespace {

// A scene nests a few levels; anything far deeper is not a scene file.
constexpr int kMaxDepth = 64;

using nlohmann::json;

std::string Escape(std::string_view key) {
  std::string out;
  for (char c : key) {
    if (c == '~') out += "~0";
    else if (c == '/') out += "~1";
    else out += c;
  }
  return out;
}

std::string Narrow(const std::wstring& w) {
  std::string s;
  for (wchar_t c : w) s.push_back(static_cast<char>(c));
  return s;
}

std::wstring Widen(const std::string& s) { return std::wstring(s.begin(), s.end()); }

class Reader {
 public:
  explicit Reader(std::string file) : file_(std::move(file)) {}

  [[noreturn]] void Fail(const std::string& where, const std::string& what) const {
    throw InputError(file_, where.empty() ? "/" : where, what);
  }

  static std::string Kind(const json& v) {
    switch (v.type()) {
      case json::value_t::null: return "null";
      case json::value_t::boolean: return "a boolean";
      case json::value_t::string: return "a string";
      case json::value_t::array: return "a list";
      case json::value_t::object: return "an object";
      default: return "a number";
    }
  }

  // Only the listed keys may appear.
  void Keys(const json& obj, const std::string& at, std::initializer_list<const char*> allowed) const {
    if (!obj.is_object()) Fail(at, "expected an object, found " + Kind(obj));
    for (auto it = obj.begin(); it != obj.end(); ++it) {
      if (std::none_of(allowed.begin(), allowed.end(), [&](const char* k) { return it.key() == k; }))
        Fail(at + "/" + Escape(it.key()), "unknown key \"" + it.key() + "\"");
    }
  }

  double Number(const json& v, const std::string& at) const {
    if (!v.is_number()) Fail(at, "expected a number, found " + Kind(v));
    double d = v.get<double>();
    if (!std::isfinite(d)) Fail(at, "the number is not finite");
    return d;
  }

  float Float(const json& v, const std::string& at) const {
    double d = Number(v, at);
    if (std::fabs(d) > std::numeric_limits<float>::max()) Fail(at, "the number is too large");
    return static_cast<float>(d);
  }

  long long Integer(const json& v, const std::string& at, long long lo, long long hi) const {
    double d = Number(v, at);
    if (d != std::floor(d)) Fail(at, "expected a whole number, found " + v.dump());
    if (d < double(lo) || d > double(hi))
      Fail(at, "the value " + v.dump() + " is outside " + std::to_string(lo) + " .. " + std::to_string(hi));
    return static_cast<long long>(d);
  }

  std::string String(const json& v, const std::string& at) const {
    if (!v.is_string()) Fail(at, "expected a string, found " + Kind(v));
    return v.get<std::string>();
  }

  Point3 Vector(const json& v, const std::string& at) const {
    if (!v.is_array() || v.size() != 3) Fail(at, "expected a list of three numbers");
    return Point3(Float(v[0], at + "/0"), Float(v[1], at + "/1"), Float(v[2], at + "/2"));
  }

  TransformDesc Transform(const json& v, const std::string& at) const {
    Keys(v, at, {"position", "rotation", "scale"});
    TransformDesc t;
    if (v.contains("position")) t.position = Vector(v["position"], at + "/position");
    if (v.contains("rotation")) t.rotation = Vector(v["rotation"], at + "/rotation");
    if (v.contains("scale")) t.scale = Vector(v["scale"], at + "/scale");
    return t;
  }

  SplineDesc Spline(const json& v, const std::string& at) const {
    Keys(v, at, {"closed", "knots"});
    SplineDesc s;
    if (v.contains("closed")) {
      if (!v["closed"].is_boolean()) Fail(at + "/closed", "expected a boolean, found " + Kind(v["closed"]));
      s.closed = v["closed"].get<bool>();
    }
    if (!v.contains("knots")) Fail(at, "a spline needs \"knots\"");
    const json& knots = v["knots"];
    if (!knots.is_array()) Fail(at + "/knots", "expected a list, found " + Kind(knots));
    for (size_t i = 0; i < knots.size(); ++i) {
      const std::string k = at + "/knots/" + std::to_string(i);
      Keys(knots[i], k, {"point", "in", "out", "type"});
      if (!knots[i].contains("point")) Fail(k, "a knot needs a \"point\"");
      KnotDesc d;
      d.point = Vector(knots[i]["point"], k + "/point");
      const bool handles = knots[i].contains("in") || knots[i].contains("out");
      d.in = knots[i].contains("in") ? Vector(knots[i]["in"], k + "/in") : d.point;
      d.out = knots[i].contains("out") ? Vector(knots[i]["out"], k + "/out") : d.point;
      d.type = handles ? KTYPE_BEZIER_CORNER : KTYPE_CORNER;
      if (knots[i].contains("type")) {
        const std::string type = String(knots[i]["type"], k + "/type");
        if (type == "auto") d.type = KTYPE_AUTO;
        else if (type == "corner") d.type = KTYPE_CORNER;
        else if (type == "bezier") d.type = KTYPE_BEZIER;
        else if (type == "bezierCorner") d.type = KTYPE_BEZIER_CORNER;
        else Fail(k + "/type", "unknown knot type \"" + type + "\" (auto, corner, bezier or bezierCorner)");
      }
      s.knots.push_back(d);
    }
    return s;
  }

  // What nodes and Tressors share: where they stand, a name that is not empty, a transform.
  template <class Desc>
  void NameAndTransform(const json& v, const std::string& at, const char* what, Desc& d) const {
    d.pointer = at;
    if (!v.contains("name")) Fail(at, std::string("a ") + what + " needs a \"name\"");
    d.name = String(v["name"], at + "/name");
    if (d.name.empty()) Fail(at + "/name", "a name cannot be empty");
    if (v.contains("transform")) d.transform = Transform(v["transform"], at + "/transform");
  }

  NodeDesc Node(const json& v, const std::string& at) const {
    Keys(v, at, {"name", "transform", "pivotOffset", "shape", "svg", "mesh"});
    NodeDesc n;
    NameAndTransform(v, at, "node", n);
    if (v.contains("pivotOffset")) n.pivotOffset = Vector(v["pivotOffset"], at + "/pivotOffset");
    const int kinds = int(v.contains("shape")) + int(v.contains("svg")) + int(v.contains("mesh"));
    if (kinds != 1) Fail(at, "a node needs exactly one of \"shape\", \"svg\" and \"mesh\"");
    if (v.contains("shape")) {
      const json& s = v["shape"];
      Keys(s, at + "/shape", {"splines"});
      n.kind = NodeDesc::Shape;
      if (s.contains("splines")) {
        if (!s["splines"].is_array()) Fail(at + "/shape/splines", "expected a list, found " + Kind(s["splines"]));
        for (size_t i = 0; i < s["splines"].size(); ++i)
          n.splines.push_back(Spline(s["splines"][i], at + "/shape/splines/" + std::to_string(i)));
      }
    } else if (v.contains("svg")) {
      const json& s = v["svg"];
      Keys(s, at + "/svg", {"file", "id", "scale"});
      n.kind = NodeDesc::Svg;
      if (!s.contains("file")) Fail(at + "/svg", "an SVG node needs a \"file\"");
      n.svgFile = String(s["file"], at + "/svg/file");
      if (s.contains("id")) n.svgId = String(s["id"], at + "/svg/id");
      if (s.contains("scale")) n.svgScale = Float(s["scale"], at + "/svg/scale");
    } else {
      Keys(v["mesh"], at + "/mesh", {});
      n.kind = NodeDesc::Mesh;
    }
    return n;
  }

  static size_t Distance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
      size_t diag = row[0];
      row[0] = i;
      for (size_t j = 1; j <= b.size(); ++j) {
        size_t up = row[j];
        const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) == std::tolower(static_cast<unsigned char>(b[j - 1]));
        row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (same ? 0 : 1)});
        diag = up;
      }
    }
    return row[b.size()];
  }

  std::string Suggest(const std::string& name, bool perNode) const {
    std::vector<std::pair<size_t, std::string>> close;
    for (const ParamDef& d : TressorParamsDesc().params) {
      if (IsPerNodeParam(d.id) != perNode) continue;
      const std::string candidate = Narrow(ParamTableName(d.id));
      size_t dist = Distance(name, candidate);
      if (dist <= std::max<size_t>(2, name.size() / 3)) close.emplace_back(dist, candidate);
    }
    std::sort(close.begin(), close.end());
    if (close.empty()) return "";
    std::string s = " (did you mean ";
    for (size_t i = 0; i < close.size() && i < 3; ++i) s += (i ? ", " : "") + ("\"" + close[i].second + "\"");
    return s + "?)";
  }

  ParamSetting Param(const std::string& name, const json& v, const std::string& at, bool perNode) const {
    const ParamID id = ParamIDFromTableName(Widen(name));
    const ParamDef* def = id < 0 ? nullptr : TressorParamsDesc().GetParamDefByID(id);
    if (def == nullptr || id == pb_NodeList || id == pb_path || id == pb_ExplodeNodes || id == pb_ExplodeGroup)
      Fail(at, "unknown parameter \"" + name + "\"" + Suggest(name, perNode));
    if (IsPerNodeParam(id) != perNode)
      Fail(at, "\"" + name + "\" is " + (perNode ? "not a per-node setting" : "a per-node setting: it belongs in \"nodeSettings\""));
    ParamSetting s;
    s.id = id;
    s.name = name;
    s.pointer = at;
    const int base = BaseType(def->type);
    auto checkRange = [&](double x, const std::string& where) {
      if (!def->hasRange) return;
      const double lo = base == TYPE_FLOAT ? double(def->rangeMin.f) : double(def->rangeMin.i);
      const double hi = base == TYPE_FLOAT ? double(def->rangeMax.f) : double(def->rangeMax.i);
      if (x < lo || x > hi) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "%g is outside the range of %s, %g .. %g", x, name.c_str(), lo, hi);
        Fail(where, buf);
      }
    };
    if (v.is_object()) {
      Keys(v, at, {"keys"});
      if (!def->Animatable()) Fail(at, "\"" + name + "\" cannot be animated");
      if (base != TYPE_FLOAT) Fail(at, "only number parameters take keys here");
      if (!v.contains("keys") || !v["keys"].is_array() || v["keys"].empty())
        Fail(at + "/keys", "expected a list of [tick, value] pairs");
      s.value.kind = ParamValue::Keys;
      for (size_t i = 0; i < v["keys"].size(); ++i) {
        const json& k = v["keys"][i];
        const std::string kat = at + "/keys/" + std::to_string(i);
        if (!k.is_array() || k.size() != 2) Fail(kat, "expected [tick, value]");
        const TimeValue t = static_cast<TimeValue>(Integer(k[0], kat + "/0", -1000000000LL, 1000000000LL));
        const double x = Float(k[1], kat + "/1");
        checkRange(x, kat + "/1");
        for (const auto& [prev, unused] : s.value.keys)
          if (prev == t) Fail(kat + "/0", "two keys at tick " + std::to_string(t));
        s.value.keys.emplace_back(t, x);
      }
      return s;
    }
    switch (base) {
      case TYPE_FLOAT:
        s.value.kind = ParamValue::Number;
        s.value.number = Float(v, at);
        checkRange(s.value.number, at);
        break;
      case TYPE_INT:
        s.value.kind = ParamValue::Number;
        s.value.number = double(Integer(v, at, -2147483647LL, 2147483647LL));
        checkRange(s.value.number, at);
        break;
      case TYPE_BOOL:
        // Booleans; the axis setting, a bool table, holds 0, 1 or 2.
        if (v.is_boolean()) {
          s.value.kind = ParamValue::Boolean;
          s.value.boolean = v.get<bool>();
        } else if (id == pb_shape_axis) {
          s.value.kind = ParamValue::Number;
          s.value.number = double(Integer(v, at, 0, 2));
        } else {
          Fail(at, "expected a boolean, found " + Kind(v));
        }
        break;
      case TYPE_POINT3:
        s.value.kind = ParamValue::Point;
        s.value.point = Vector(v, at);
        break;
      default:
        Fail(at, "\"" + name + "\" cannot be set here");
    }
    return s;
  }

  std::vector<ParamSetting> Params(const json& v, const std::string& at, bool perNode) const {
    if (!v.is_object()) Fail(at, "expected an object, found " + Kind(v));
    std::vector<ParamSetting> out;
    for (auto it = v.begin(); it != v.end(); ++it) out.push_back(Param(it.key(), it.value(), at + "/" + Escape(it.key()), perNode));
    return out;
  }

  TressorDesc Tressor(const json& v, const std::string& at) const {
    Keys(v, at, {"name", "transform", "sources", "path", "params", "nodeSettings"});
    TressorDesc t;
    NameAndTransform(v, at, "Tressor", t);
    if (v.contains("sources")) {
      if (!v["sources"].is_array()) Fail(at + "/sources", "expected a list of node names");
      for (size_t i = 0; i < v["sources"].size(); ++i) t.sources.push_back(String(v["sources"][i], at + "/sources/" + std::to_string(i)));
    }
    if (v.contains("path") && !v["path"].is_null()) t.path = String(v["path"], at + "/path");
    if (v.contains("params")) t.params = Params(v["params"], at + "/params", false);
    if (v.contains("nodeSettings")) {
      const json& ns = v["nodeSettings"];
      if (!ns.is_array()) Fail(at + "/nodeSettings", "expected a list, found " + Kind(ns));
      if (ns.size() > t.sources.size())
        Fail(at + "/nodeSettings", "there are " + std::to_string(ns.size()) + " settings for " + std::to_string(t.sources.size()) + " sources");
      for (size_t i = 0; i < ns.size(); ++i) t.nodeSettings.push_back(Params(ns[i], at + "/nodeSettings/" + std::to_string(i), true));
    }
    return t;
  }

  SceneDesc Scene(const json& root) const {
    Keys(root, "", {"format", "version", "unitScale", "frameRate", "time", "nodes", "tressors"});
    if (!root.contains("format") || !root["format"].is_string() || root["format"].get<std::string>() != "tressor-scene")
      Fail("/format", "not a tressor scene (\"format\" must be \"tressor-scene\")");
    if (!root.contains("version")) Fail("/version", "missing \"version\"");
    const long long version = Integer(root["version"], "/version", 0, 1000000);
    if (version != 1) Fail("/version", "version " + std::to_string(version) + " is not supported (1 is)");
    SceneDesc s;
    if (root.contains("unitScale")) {
      s.unitScale = Number(root["unitScale"], "/unitScale");
      if (!(s.unitScale > 0.0)) Fail("/unitScale", "the unit scale must be positive");
    }
    if (root.contains("frameRate")) {
      s.frameRate = Number(root["frameRate"], "/frameRate");
      if (!(s.frameRate > 0.0) || s.frameRate > kTicksPerSecond) Fail("/frameRate", "the frame rate must lie in 0 .. 4800 (exclusive of 0)");
    }
    if (root.contains("time")) s.time = static_cast<TimeValue>(Integer(root["time"], "/time", -1000000000LL, 1000000000LL));
    std::set<std::string> names;
    if (root.contains("nodes")) {
      if (!root["nodes"].is_array()) Fail("/nodes", "expected a list, found " + Kind(root["nodes"]));
      for (size_t i = 0; i < root["nodes"].size(); ++i) {
        NodeDesc n = Node(root["nodes"][i], "/nodes/" + std::to_string(i));
        if (!names.insert(n.name).second) Fail(n.pointer + "/name", "a second node named \"" + n.name + "\"");
        s.nodes.push_back(std::move(n));
      }
    }
    if (root.contains("tressors")) {
      if (!root["tressors"].is_array()) Fail("/tressors", "expected a list, found " + Kind(root["tressors"]));
      for (size_t i = 0; i < root["tressors"].size(); ++i) {
        TressorDesc t = Tressor(root["tressors"][i], "/tressors/" + std::to_string(i));
        if (!names.insert(t.name).second) Fail(t.pointer + "/name", "a second node named \"" + t.name + "\"");
        s.tressors.push_back(std::move(t));
      }
    }
    // Every name used must be a node of the file.
    std::set<std::string> nodeNames;
    for (const NodeDesc& n : s.nodes) nodeNames.insert(n.name);
    for (const TressorDesc& t : s.tressors) {
      for (size_t i = 0; i < t.sources.size(); ++i)
        if (!nodeNames.count(t.sources[i])) Fail(t.pointer + "/sources/" + std::to_string(i), "no node named \"" + t.sources[i] + "\"");
      if (t.path && !nodeNames.count(*t.path)) Fail(t.pointer + "/path", "no node named \"" + *t.path + "\"");
    }
    return s;
  }

 private:
  std::string file_;
};

}  // namespace

SceneDesc ReadSceneJson(std::string_view text, const std::string& file) {
  Reader reader(file);
  // Repeated keys would make one value win silently: they are refused while parsing, named
  // by their JSON pointer. The callback follows where the parser stands.
  struct Frame {
    bool array = false;
    size_t index = 0;
    std::string key;
    std::set<std::string> keys;
  };
  std::vector<Frame> open;
  std::string repeated, repeatedAt;
  bool tooDeep = false;
  auto element = [&] {
    if (!open.empty() && open.back().array) ++open.back().index;
  };
  auto callback = [&](int depth, json::parse_event_t event, json& parsed) {
    if (depth > kMaxDepth) tooDeep = true;
    switch (event) {
      case json::parse_event_t::object_start:
      case json::parse_event_t::array_start:
        open.push_back(Frame{event == json::parse_event_t::array_start, 0, {}, {}});
        break;
      case json::parse_event_t::object_end:
      case json::parse_event_t::array_end:
        if (!open.empty()) open.pop_back();
        element();
        break;
      case json::parse_event_t::key: {
        if (open.empty()) break;
        const std::string key = parsed.get<std::string>();
        open.back().key = key;
        if (!open.back().keys.insert(key).second && repeated.empty()) {
          repeated = key;
          for (size_t i = 0; i + 1 < open.size(); ++i)
            repeatedAt += "/" + (open[i].array ? std::to_string(open[i].index) : Escape(open[i].key));
          repeatedAt += "/" + Escape(key);
        }
        break;
      }
      case json::parse_event_t::value:
        element();
        break;
    }
    return !tooDeep;
  };
  json root;
  try {
    root = json::parse(text.begin(), text.end(), callback);
  } catch (const json::parse_error& e) {
    std::string what = e.what();
    const size_t colon = what.rfind(": ");
    reader.Fail("byte " + std::to_string(e.byte), "not valid JSON: " + (colon == std::string::npos ? what : what.substr(colon + 2)));
  } catch (const json::exception& e) {
    // A number beyond double range: named by where the parser stood.
    std::string at;
    for (const Frame& f : open) at += "/" + (f.array ? std::to_string(f.index) : Escape(f.key));
    std::string what = e.what();
    const size_t bracket = what.find("] ");
    reader.Fail(at, bracket == std::string::npos ? what : what.substr(bracket + 2));
  }
  if (tooDeep) reader.Fail("/", "nested deeper than " + std::to_string(kMaxDepth) + " levels");
  if (!repeated.empty()) reader.Fail(repeatedAt, "the key \"" + repeated + "\" appears twice in one object");
  return reader.Scene(root);
}

}  // namespace tressor
