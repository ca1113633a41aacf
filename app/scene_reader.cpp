/*
 * Turns the JSON text of a scene file into a SceneDesc, refusing whatever it does not know, and
 * builds nothing in the host. Scene walks the document from the root; Node, Tressor and the
 * readers below them each take a JSON value with its pointer and return a filled description or
 * throw at the first fault. Only the frame rate is shared state: Scene stores it before any
 * Tressor is read, because key times given in frames need it. Names are matched up last, once
 * nodes and Tressors are all known. ReadSceneJson turns the JsonError that comes out into an
 * InputError bearing the file's name.
 */
#include "app/scene_reader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <set>
#include <vector>

#include "app/json_parse.h"
#include "app/json_values.h"
#include "app/param_values.h"
#include "app/svg/svg_style.h"
#include "host/base/time.h"
#include "host/base/utf8.h"
#include "host/geometry/spline_knot.h"
#include "host/paramblock/param_desc.h"
#include "params/param_ids.h"
#include "params/params_block.h"

namespace tressor {

namespace {

using nlohmann::json;

// Faults are JsonErrors at a JSON pointer; ReadSceneJson names the file. Lists that may be
// long (knots, keys) read each element with pointers relative to it and put the element's
// own pointer in front only when it fails, so that a good file builds no pointer strings.
class Reader {
 public:
  // Being noreturn, it can end a branch without a return value, and code after a failed check can
  // rely on what was checked.
  [[noreturn]] static void Fail(const std::string& where, const std::string& what) { throw JsonError(where, what); }

  // Reads element i of a long list at `at`, by `read` at pointers relative to the element.
  template <class Read>
  static auto Element(const std::string& at, size_t i, Read&& read) {
    try {
      return read();
    } catch (JsonError& e) {
      // Changes the exception in flight, so it must be caught by non-const reference and rethrown
      // with a bare throw. A knot failing at "/point" as element 5 of
      // "/nodes/0/shape/splines/2/knots" comes out as "/nodes/0/shape/splines/2/knots/5/point".
      e.where = at + "/" + std::to_string(i) + e.where;
      throw;
    }
  }

  // Only the listed keys may appear.
  static void Keys(const json& obj, const std::string& at, std::initializer_list<const char*> allowed) {
    // This check also covers the callers: after Keys they use contains and [] on the value as an
    // object. They still have to test contains first, since [] on a const json must not be given a
    // missing key.
    if (!obj.is_object()) Fail(at, "expected an object, found " + JsonKind(obj));
    for (auto it = obj.begin(); it != obj.end(); ++it) {
      if (std::none_of(allowed.begin(), allowed.end(), [&](const char* k) { return it.key() == k; }))
        Fail(at + "/" + JsonPointerStep(it.key()), "unknown key \"" + it.key() + "\"");
    }
  }

  // A part left out keeps the default of TransformDesc, so a missing scale is 1 on each axis. The
  // rotation stays in degrees here; NodeTransform converts it.
  TransformDesc Transform(const json& v, const std::string& at) const {
    Keys(v, at, {"position", "rotation", "scale"});
    TransformDesc t;
    if (v.contains("position")) t.position = JsonPoint(v["position"], at + "/position");
    if (v.contains("rotation")) t.rotation = JsonPoint(v["rotation"], at + "/rotation");
    if (v.contains("scale")) t.scale = JsonPoint(v["scale"], at + "/scale");
    return t;
  }

  // A knot, at pointers relative to it. Its keys are looked at once each: knots come by the
  // million.
  static KnotDesc Knot(const json& v) {
    if (!v.is_object()) Fail("", "expected an object, found " + JsonKind(v));
    const json *point = nullptr, *in = nullptr, *out = nullptr, *type = nullptr;
    for (auto it = v.begin(); it != v.end(); ++it) {
      const std::string& key = it.key();
      if (key == "point") point = &*it;
      else if (key == "in") in = &*it;
      else if (key == "out") out = &*it;
      else if (key == "type") type = &*it;
      else Fail("/" + JsonPointerStep(key), "unknown key \"" + key + "\"");
    }
    // The empty pointer means the knot itself; Element puts the knot's place in front of it.
    if (point == nullptr) Fail("", "a knot needs a \"point\"");
    KnotDesc d;
    d.point = JsonPoint(*point, "/point");
    // Handles are positions like the point, not offsets from it, so one left out lies on the point
    // and has no length.
    d.in = in != nullptr ? JsonPoint(*in, "/in") : d.point;
    d.out = out != nullptr ? JsonPoint(*out, "/out") : d.point;
    // One handle is enough to make a Bezier corner: with only "out" given, "in" sits on the point.
    // An explicit "type" below overrides this choice but leaves the handles as read.
    d.type = in != nullptr || out != nullptr ? KTYPE_BEZIER_CORNER : KTYPE_CORNER;
    if (type != nullptr) {
      const std::string name = JsonString(*type, "/type");
      if (name == "auto") d.type = KTYPE_AUTO;
      else if (name == "corner") d.type = KTYPE_CORNER;
      else if (name == "bezier") d.type = KTYPE_BEZIER;
      else if (name == "bezierCorner") d.type = KTYPE_BEZIER_CORNER;
      else Fail("/type", "unknown knot type \"" + name + "\" (auto, corner, bezier or bezierCorner)");
    }
    return d;
  }

  // "knots" must be present, but an empty list passes and gives a spline without knots. A spline
  // is open unless "closed" says otherwise.
  SplineDesc Spline(const json& v, const std::string& at) const {
    Keys(v, at, {"closed", "knots"});
    SplineDesc s;
    if (v.contains("closed")) {
      if (!v["closed"].is_boolean()) Fail(at + "/closed", "expected a boolean, found " + JsonKind(v["closed"]));
      s.closed = v["closed"].get<bool>();
    }
    if (!v.contains("knots")) Fail(at, "a spline needs \"knots\"");
    const json& knots = v["knots"];
    const std::string knotsAt = at + "/knots";
    if (!knots.is_array()) Fail(knotsAt, "expected a list, found " + JsonKind(knots));
    s.knots.reserve(knots.size());
    // The lambda runs at once inside Element, so capturing i and knots by reference is sound; only
    // a failing knot pays for its pointer string.
    for (size_t i = 0; i < knots.size(); ++i) s.knots.push_back(Element(knotsAt, i, [&] { return Knot(knots[i]); }));
    return s;
  }

  // What nodes and Tressors share: where they stand, a name that is not empty, a transform.
  template <class Desc>
  void NameAndTransform(const json& v, const std::string& at, const char* what, Desc& d) const {
    // The pointer is kept in the description because later checks need it: Scene reports repeated
    // and unknown names with it, and MakeObject places SVG file errors at it.
    d.pointer = at;
    if (!v.contains("name")) Fail(at, std::string("a ") + what + " needs a \"name\"");
    d.name = JsonString(v["name"], at + "/name");
    if (d.name.empty()) Fail(at + "/name", "a name cannot be empty");
    if (v.contains("transform")) d.transform = Transform(v["transform"], at + "/transform");
  }

  // A default presentation: {"fill": paint, "stroke": paint, "stroke-width": number,
  // "opacity", "fill-opacity", "stroke-opacity": numbers 0 .. 1}. Paints are CSS colours
  // or "none"; every value must read as SVG reads it.
  static std::vector<svg::Declaration> Style(const json& v, const std::string& at) {
    Keys(v, at, {"fill", "stroke", "stroke-width", "opacity", "fill-opacity", "stroke-opacity"});
    std::vector<svg::Declaration> out;
    for (auto it = v.begin(); it != v.end(); ++it) {
      const std::string& key = it.key();
      const std::string where = at + "/" + key;
      const bool paint = key == "fill" || key == "stroke";
      std::string text;
      if (paint) {
        text = JsonString(*it, where);
      } else {
        const double x = JsonNumber(*it, where);
        // Written as "not inside the range" rather than "outside it", so that a NaN, which fails
        // every comparison, is refused too.
        if (key != "stroke-width" && !(x >= 0.0 && x <= 1.0)) Fail(where, "an opacity lies in 0 .. 1");
        if (key == "stroke-width" && !(x >= 0.0 && x <= 1e30)) Fail(where, "a stroke width lies in 0 .. 1e30");
        // A declaration holds text, so the number is written back in the shortest form that reads
        // as the same double: 0.5 gives "0.5".
        text = fmt::format("{}", x);
      }
      svg::Declaration d{key, text, false};
      // Tries the declaration alone over an empty style, with the same cascade that SourceStyle
      // uses for artwork. A value that leaves the style unspecified was not understood, and is
      // reported here rather than ignored later.
      if (!svg::CascadeStyle(svg::Style{}, {d}, {}, {}, svg::StyleContext{}).specified)
        Fail(where, "\"" + text + "\" is not a colour (a CSS colour such as \"#1f2d4d\" or \"teal\", or \"none\")");
      out.push_back(std::move(d));
    }
    return out;
  }

  NodeDesc Node(const json& v, const std::string& at) const {
    Keys(v, at, {"name", "transform", "pivotOffset", "shape", "svg", "mesh", "style"});
    NodeDesc n;
    NameAndTransform(v, at, "node", n);
    if (v.contains("style")) n.style = Style(v["style"], at + "/style");
    if (v.contains("pivotOffset")) n.pivotOffset = JsonPoint(v["pivotOffset"], at + "/pivotOffset");
    // Counting the kinds catches both none and several, so the branches below can test them in
    // turn without hiding a second one.
    const int kinds = int(v.contains("shape")) + int(v.contains("svg")) + int(v.contains("mesh"));
    if (kinds != 1) Fail(at, "a node needs exactly one of \"shape\", \"svg\" and \"mesh\"");
    if (v.contains("shape")) {
      const json& s = v["shape"];
      Keys(s, at + "/shape", {"splines"});
      n.kind = NodeDesc::Shape;
      if (s.contains("splines")) {
        if (!s["splines"].is_array()) Fail(at + "/shape/splines", "expected a list, found " + JsonKind(s["splines"]));
        for (size_t i = 0; i < s["splines"].size(); ++i)
          n.splines.push_back(Spline(s["splines"][i], at + "/shape/splines/" + std::to_string(i)));
      }
    } else if (v.contains("svg")) {
      const json& s = v["svg"];
      Keys(s, at + "/svg", {"file", "id", "scale"});
      n.kind = NodeDesc::Svg;
      if (!s.contains("file")) Fail(at + "/svg", "an SVG node needs a \"file\"");
      // The path is kept as written and the file is not opened here. MakeObject opens it, taking a
      // relative path from the description's folder.
      n.svgFile = JsonString(s["file"], at + "/svg/file");
      if (s.contains("id")) n.svgId = JsonString(s["id"], at + "/svg/id");
      if (s.contains("scale")) n.svgScale = JsonFloat(s["scale"], at + "/svg/scale");
    } else {
      // With no key allowed, the mesh must be an empty object: such a node has a name and a
      // transform but no geometry from the file.
      Keys(v["mesh"], at + "/mesh", {});
      n.kind = NodeDesc::Mesh;
    }
    return n;
  }

  // The edit distance between two names, ignoring case: the fewest insertions, deletions and
  // replacements. One row of the table is enough: after pass i, row[j] is the distance from the
  // first i letters of a to the first j of b. "cat" and "Cut" give 1.
  static size_t Distance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
      size_t diag = row[0];
      row[0] = i;
      for (size_t j = 1; j <= b.size(); ++j) {
        // The old row[j] is needed twice, as the cell above now and as the diagonal for the next
        // j, so it is saved before being overwritten.
        size_t up = row[j];
        const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) == std::tolower(static_cast<unsigned char>(b[j - 1]));
        row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (same ? 0 : 1)});
        diag = up;
      }
    }
    return row[b.size()];
  }

  // Gives the end of an "unknown parameter" message, or an empty string when nothing is near. Only
  // names of the same sort, per-node or not, are offered.
  std::string Suggest(const std::string& name, bool perNode) const {
    std::vector<std::pair<size_t, std::string>> close;
    for (const ParamDef& d : TressorParamsDesc().params) {
      if (IsPerNodeParam(d.id) != perNode) continue;
      const std::string candidate = Utf8FromWide(ParamTableName(d.id));
      size_t dist = Distance(name, candidate);
      // The tolerance grows with the name: up to 2 edits for short names, 4 for one of 12 letters.
      if (dist <= std::max<size_t>(2, name.size() / 3)) close.emplace_back(dist, candidate);
    }
    // Pairs sort by distance, then by name, so the three closest come first and ties have a fixed
    // order.
    std::sort(close.begin(), close.end());
    if (close.empty()) return "";
    std::string s = " (did you mean ";
    for (size_t i = 0; i < close.size() && i < 3; ++i) s += (i ? ", " : "") + ("\"" + close[i].second + "\"");
    return s + "?)";
  }

  ParamSetting Param(const std::string& name, const json& v, const std::string& at, bool perNode) const {
    const ParamID id = ParamIDFromTableName(WideFromUtf8(name));
    const ParamDef* def = id < 0 ? nullptr : TressorParamsDesc().GetParamDefByID(id);
    // The source list and the path are parameters as well, but they are given by "sources" and
    // "path", so they are refused here like unknown names.
    if (def == nullptr || id == pb_NodeList || id == pb_path || id == pb_ExplodeNodes || id == pb_ExplodeGroup)
      Fail(at, "unknown parameter \"" + name + "\"" + Suggest(name, perNode));
    if (IsPerNodeParam(id) != perNode)
      Fail(at, "\"" + name + "\" is " + (perNode ? "not a per-node setting" : "a per-node setting: it belongs in \"nodeSettings\""));
    ParamSetting s;
    s.id = id;
    s.name = name;
    s.pointer = at;
    // Anything but an object is a constant, read according to the parameter's definition. An
    // object means animation keys.
    if (!v.is_object()) {
      s.value = ReadParamValue(*def, name, v, at);
      return s;
    }
    Keys(v, at, {"keys", "unit"});
    if (!def->Animatable()) Fail(at, "\"" + name + "\" cannot be animated");
    if (BaseType(def->type) != TYPE_FLOAT) Fail(at, "only number parameters take keys here");
    // Key times in ticks (the default), frames of the scene's frame rate, or seconds.
    double ticksPerUnit = 1.0;
    std::string unit = "tick";
    if (v.contains("unit")) {
      unit = JsonString(v["unit"], at + "/unit");
      // At 30 frames a second and 4800 ticks a second a frame is 160 ticks, so a key at frame 2.5
      // falls on tick 400.
      if (unit == "frame") ticksPerUnit = kTicksPerSecond / frameRate_;
      else if (unit == "second") ticksPerUnit = kTicksPerSecond;
      else if (unit != "tick") Fail(at + "/unit", "the unit of key times is \"tick\", \"frame\" or \"second\"");
    }
    const std::string keysAt = at + "/keys";
    if (!v.contains("keys") || !v["keys"].is_array() || v["keys"].empty())
      Fail(keysAt, "expected a list of [" + unit + ", value] pairs");
    const json& keys = v["keys"];
    s.value.kind = ParamValue::Keys;
    s.value.keys.reserve(keys.size());
    std::set<TimeValue> ticks;
    for (size_t i = 0; i < keys.size(); ++i) {
      s.value.keys.push_back(Element(keysAt, i, [&] {
        const json& k = keys[i];
        if (!k.is_array() || k.size() != 2) Fail("", "expected [" + unit + ", value]");
        TimeValue t = 0;
        if (unit == "tick") {
          t = static_cast<TimeValue>(JsonInteger(k[0], "/0", -1000000000LL, 1000000000LL));
        } else {
          // Frames and seconds may fall between ticks: the nearest tick.
          const double ticks = std::round(JsonNumber(k[0], "/0") * ticksPerUnit);
          // The range is checked before the cast, because converting a double that the integer
          // type cannot hold is undefined.
          if (!(std::fabs(ticks) <= 1e9)) Fail("/0", "the key time lies beyond 10^9 ticks");
          t = static_cast<TimeValue>(ticks);
        }
        const double x = JsonFloat(k[1], "/1");
        CheckParamNumber(*def, name, x, "/1");
        // Compared after rounding, so different times can clash: at 160 ticks a frame, frames 1
        // and 1.001 both give tick 160. Keys need not ascend; they are kept in the file's order.
        if (!ticks.insert(t).second) Fail("/0", "two keys at tick " + std::to_string(t));
        return std::pair<TimeValue, double>(t, x);
      }));
    }
    return s;
  }

  // This json type keeps object keys sorted, so the settings come out, and are later applied, in
  // alphabetical order and not in the order of the file.
  std::vector<ParamSetting> Params(const json& v, const std::string& at, bool perNode) const {
    if (!v.is_object()) Fail(at, "expected an object, found " + JsonKind(v));
    std::vector<ParamSetting> out;
    for (auto it = v.begin(); it != v.end(); ++it) out.push_back(Param(it.key(), it.value(), at + "/" + JsonPointerStep(it.key()), perNode));
    return out;
  }

  TressorDesc Tressor(const json& v, const std::string& at) const {
    Keys(v, at, {"name", "transform", "sources", "path", "params", "nodeSettings", "matchKnots", "style"});
    TressorDesc t;
    NameAndTransform(v, at, "Tressor", t);
    if (v.contains("style")) t.style = Style(v["style"], at + "/style");
    if (v.contains("sources")) {
      if (!v["sources"].is_array()) Fail(at + "/sources", "expected a list of node names");
      for (size_t i = 0; i < v["sources"].size(); ++i) t.sources.push_back(JsonString(v["sources"][i], at + "/sources/" + std::to_string(i)));
    }
    // A null path means the same as none.
    if (v.contains("path") && !v["path"].is_null()) t.path = JsonString(v["path"], at + "/path");
    if (v.contains("matchKnots")) {
      if (!v["matchKnots"].is_boolean()) Fail(at + "/matchKnots", "expected a boolean, found " + JsonKind(v["matchKnots"]));
      t.matchKnots = v["matchKnots"].get<bool>();
    }
    if (v.contains("params")) t.params = Params(v["params"], at + "/params", false);
    if (v.contains("nodeSettings")) {
      const json& ns = v["nodeSettings"];
      if (!ns.is_array()) Fail(at + "/nodeSettings", "expected a list, found " + JsonKind(ns));
      // Setting i belongs to source i, so the sources must be read first. A shorter list is fine:
      // with 3 sources and 2 settings the third source gets none.
      if (ns.size() > t.sources.size())
        Fail(at + "/nodeSettings", "there are " + std::to_string(ns.size()) + " settings for " + std::to_string(t.sources.size()) + " sources");
      for (size_t i = 0; i < ns.size(); ++i) t.nodeSettings.push_back(Params(ns[i], at + "/nodeSettings/" + std::to_string(i), true));
    }
    return t;
  }

  // Not const, unlike the readers it calls, because it stores the frame rate.
  SceneDesc Scene(const json& root) {
    Keys(root, "", {"format", "version", "unitScale", "frameRate", "time", "nodes", "tressors"});
    if (!root.contains("format") || !root["format"].is_string() || root["format"].get<std::string>() != "tressor-scene")
      Fail("/format", "not a tressor scene (\"format\" must be \"tressor-scene\")");
    if (!root.contains("version")) Fail("/version", "missing \"version\"");
    const long long version = JsonInteger(root["version"], "/version", 0, 1000000);
    if (version != 1) Fail("/version", "version " + std::to_string(version) + " is not supported (1 is)");
    SceneDesc s;
    if (root.contains("unitScale")) {
      s.unitScale = JsonNumber(root["unitScale"], "/unitScale");
      if (!(s.unitScale > 0.0)) Fail("/unitScale", "the unit scale must be positive");
    }
    if (root.contains("frameRate")) {
      s.frameRate = JsonNumber(root["frameRate"], "/frameRate");
      if (!(s.frameRate > 0.0) || s.frameRate > kTicksPerSecond) Fail("/frameRate", "the frame rate must lie in 0 .. 4800 (exclusive of 0)");
    }
    // Must come before the Tressors are read: Param divides by it for keys in frames, and would
    // otherwise use the default of 30.
    frameRate_ = s.frameRate;
    if (root.contains("time")) s.time = static_cast<TimeValue>(JsonInteger(root["time"], "/time", -1000000000LL, 1000000000LL));
    // One set serves both lists, since Tressors become scene nodes too: a Tressor may not take the
    // name of a node.
    std::set<std::string> names;
    if (root.contains("nodes")) {
      if (!root["nodes"].is_array()) Fail("/nodes", "expected a list, found " + JsonKind(root["nodes"]));
      for (size_t i = 0; i < root["nodes"].size(); ++i) {
        NodeDesc n = Node(root["nodes"][i], "/nodes/" + std::to_string(i));
        if (!names.insert(n.name).second) Fail(n.pointer + "/name", "a second node named \"" + n.name + "\"");
        s.nodes.push_back(std::move(n));
      }
    }
    if (root.contains("tressors")) {
      if (!root["tressors"].is_array()) Fail("/tressors", "expected a list, found " + JsonKind(root["tressors"]));
      for (size_t i = 0; i < root["tressors"].size(); ++i) {
        TressorDesc t = Tressor(root["tressors"][i], "/tressors/" + std::to_string(i));
        if (!names.insert(t.name).second) Fail(t.pointer + "/name", "a second node named \"" + t.name + "\"");
        s.tressors.push_back(std::move(t));
      }
    }
    // Every name used must be a node of the file.
    std::set<std::string> nodeNames;
    // Tressor names are left out on purpose of the lookup: a source or path must come from
    // "nodes". BuildHostScene finds them with at() in a map of those nodes, which would throw for
    // any other name.
    for (const NodeDesc& n : s.nodes) nodeNames.insert(n.name);
    for (const TressorDesc& t : s.tressors) {
      for (size_t i = 0; i < t.sources.size(); ++i)
        if (!nodeNames.count(t.sources[i])) Fail(t.pointer + "/sources/" + std::to_string(i), "no node named \"" + t.sources[i] + "\"");
      if (t.path && !nodeNames.count(*t.path)) Fail(t.pointer + "/path", "no node named \"" + *t.path + "\"");
    }
    return s;
  }


 private:
  double frameRate_ = 30.0;  // the scene's, for key times in frames
};

}  // namespace

// Each call uses a new Reader, so no frame rate carries over from an earlier scene. A fault at the
// root has an empty pointer and is shown as "/". Exceptions other than JsonError pass through
// unchanged.
SceneDesc ReadSceneJson(std::string_view text, const std::string& file) {
  try {
    return Reader().Scene(ParseJson(text));
  } catch (const JsonError& e) {
    throw InputError(file, e.where.empty() ? "/" : e.where, e.what());
  }
}

}  // namespace tressor
