// The forms of the parameter table: JSON, text and Markdown.

#include <fmt/format.h>

#include "app/param_table.h"

namespace tressor {

namespace {

using Json = nlohmann::ordered_json;

// Gives the shortest decimal that reads back as the same double, so 0.05 prints as 0.05 and not
// with a tail of digits.
std::string Number(double x) { return fmt::format("{}", x); }

}  // namespace

// Json is the ordered kind, so the keys come out in the order they are assigned here; moving a
// line changes the output.
Json ParamTableJson(const std::vector<ParamEntry>& table) {
  Json list = Json::array();
  for (const ParamEntry& e : table) {
    Json p = Json::object();
    p["name"] = e.name;
    p["id"] = e.id;
    p["type"] = e.type;
    p["table"] = e.table;
    // An empty scene means that scene files cannot set the parameter, and becomes null so that a
    // reader need not treat "" as a special name.
    p["scene"] = e.scene.empty() ? Json(nullptr) : Json(e.scene);
    p["animatable"] = e.animatable;
    // Ranges are held as doubles for every type. Those of non-float parameters are cast back to
    // int, because the library writes a double 2 as 2.0: a choice of three gives [0, 2], not [0.0,
    // 2.0].
    if (!e.range) p["range"] = nullptr;
    else if (e.type == "float") p["range"] = Json::array({(*e.range)[0], (*e.range)[1]});
    else p["range"] = Json::array({static_cast<int>((*e.range)[0]), static_cast<int>((*e.range)[1])});
    p["default"] = e.def;
    p["rollout"] = e.control ? Json(e.control->rollout) : Json(nullptr);
    if (e.control) {
      // A braced list whose elements are all pairs starting with a string is built as an object,
      // not as an array.
      p["control"] = Json{{"kind", e.control->kind}, {"ids", e.control->ids}, {"caption", e.control->caption}};
    } else {
      p["control"] = nullptr;
    }
    if (e.choices.empty()) {
      // No choices is written as null, not as an empty array, and the key is present either way.
      p["choices"] = nullptr;
    } else {
      Json choices = Json::array();
      for (const ParamChoice& c : e.choices) choices.push_back(Json{{"value", c.value}, {"caption", c.caption}});
      p["choices"] = std::move(choices);
    }
    list.push_back(std::move(p));
  }
  return Json{{"format", "tressor-params"}, {"version", 1}, {"parameters", std::move(list)}};
}

std::string ParamRangeText(const ParamEntry& e) {
  return e.range ? Number((*e.range)[0]) + " .. " + Number((*e.range)[1]) : "-";
}

std::string ParamDefaultText(const ParamEntry& e) {
  // The kind must be settled before a number is read: get<double> accepts whole and fractional
  // numbers alike but throws on null, booleans and arrays. An entry whose default was never set
  // holds null and reads "none".
  if (e.def.is_null()) return "none";
  if (e.def.is_boolean()) return e.def.get<bool>() ? "true" : "false";
  if (e.def.is_array())
    return "(" + Number(e.def[0].get<double>()) + ", " + Number(e.def[1].get<double>()) + ", " +
           Number(e.def[2].get<double>()) + ")";
  // Whole-number defaults pass through double as well, which holds every 32-bit int exactly.
  return Number(e.def.get<double>());
}

namespace {

std::string TypeText(const ParamEntry& e) { return e.table ? e.type + " table" : e.type; }

// Joins the ids with spaces, so a spinner with ids 1041 and 1042 reads: Distribution: spinner
// "Density" (1041 1042).
std::string ControlText(const ParamEntry& e) {
  if (!e.control) return "none";
  std::string ids;
  for (int id : e.control->ids) ids += (ids.empty() ? "" : " ") + std::to_string(id);
  return fmt::format("{}: {} \"{}\" ({})", e.control->rollout, e.control->kind, e.control->caption, ids);
}

std::string ChoicesText(const ParamEntry& e, const char* separator) {
  std::string s;
  // The separator goes before each item except the first, told by s still being empty. With ", "
  // two choices give "0 First, 1 Second".
  for (const ParamChoice& c : e.choices) s += (s.empty() ? "" : separator) + fmt::format("{} {}", c.value, c.caption);
  return s;
}

}  // namespace

std::string ParamTableText(const std::vector<ParamEntry>& table) {
  std::string out;
  for (const ParamEntry& e : table) {
    // The blank line is put before each block but the first, so the text neither starts nor ends
    // with one.
    if (!out.empty()) out += "\n";
    out += fmt::format("{} (id {})\n", e.name, e.id);
    out += fmt::format("  type        {}{}\n", TypeText(e), e.animatable ? ", animatable" : "");
    out += fmt::format("  scene file  {}\n", e.scene.empty() ? "not set by scene files" : e.scene);
    out += fmt::format("  range       {}\n", ParamRangeText(e));
    out += fmt::format("  default     {}\n", ParamDefaultText(e));
    out += fmt::format("  control     {}\n", ControlText(e));
    // Unlike the other rows, this one is left out when there is nothing to list.
    if (!e.choices.empty()) out += fmt::format("  choices     {}\n", ChoicesText(e, ", "));
  }
  return out;
}

std::string ParamTableMarkdown(const std::vector<ParamEntry>& table) {
  std::string out =
      "| name | id | type | scene file | animatable | range | default | rollout | control | choices |\n"
      "|---|---|---|---|---|---|---|---|---|---|\n";
  for (const ParamEntry& e : table) {
    // The control's ids are left out here and its rollout has a column of its own, so ControlText
    // is not used.
    std::string control = "-";
    if (e.control) control = fmt::format("{} \"{}\"", e.control->kind, e.control->caption);
    // The ten values must keep the order of the header's columns. An absent value is written "-"
    // so that no cell is empty, and choices are parted by "; " here.
    out += fmt::format("| `{}` | {} | {} | {} | {} | {} | {} | {} | {} | {} |\n", e.name, e.id, TypeText(e),
                       e.scene.empty() ? "-" : e.scene, e.animatable ? "yes" : "no", ParamRangeText(e),
                       ParamDefaultText(e), e.control ? e.control->rollout : "-", control,
                       e.choices.empty() ? "-" : ChoicesText(e, "; "));
  }
  return out;
}

}  // namespace tressor
