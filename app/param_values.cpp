#include "app/param_values.h"

#include <nlohmann/json.hpp>

#include <cstdio>

#include "app/json_values.h"
#include "params/param_ids.h"

namespace tressor {

namespace {

// The whole-number parameters that pick one of a few choices: the three items of the Path
// and Modulation combo boxes and of the Transform rollout's pivot combo box, and the nine
// alignment buttons of the pivot grid.
struct Choices {
  ParamID id;
  int count;
};
constexpr Choices kChoices[] = {
    {pb_Orientation_Type, 3},  // how copies are turned to follow the path
    {pb_path_axis, 3},         // the path's axis code
    {pb_Modulation_Type, 3},   // the term of the modulation
    {pb_PivotType, 3},         // grid point, node pivot, vertex
    {pb_PivotPosition, 9},     // a 3 x 3 grid over the source's bounding box
};

}  // namespace

int ParamChoiceCount(ParamID id) {
  for (const Choices& c : kChoices)
    if (c.id == id) return c.count;
  return 0;
}

void CheckParamNumber(const ParamDef& def, const std::string& name, double x, const std::string& at) {
  const bool isFloat = BaseType(def.type) == TYPE_FLOAT;
  auto within = [&](double lo, double hi) {
    if (x >= lo && x <= hi) return;
    char buf[160];
    std::snprintf(buf, sizeof buf, "%g is outside the range of %s, %g .. %g", x, name.c_str(), lo, hi);
    throw JsonError(at, buf);
  };
  if (def.hasRange)
    within(isFloat ? double(def.rangeMin.f) : double(def.rangeMin.i), isFloat ? double(def.rangeMax.f) : double(def.rangeMax.i));
  if (const int count = ParamChoiceCount(def.id); count > 0) within(0, count - 1);
}

ParamValue ReadParamValue(const ParamDef& def, const std::string& name, const nlohmann::json& v, const std::string& at) {
  ParamValue out;
  switch (BaseType(def.type)) {
    case TYPE_FLOAT:
      out.kind = ParamValue::Number;
      out.number = JsonFloat(v, at);
      CheckParamNumber(def, name, out.number, at);
      break;
    case TYPE_INT:
      out.kind = ParamValue::Number;
      out.number = double(JsonInteger(v, at, -2147483647LL, 2147483647LL));
      CheckParamNumber(def, name, out.number, at);
      break;
    case TYPE_BOOL:
      // Booleans; the axis setting, a bool table, holds 0, 1 or 2.
      if (v.is_boolean()) {
        out.kind = ParamValue::Boolean;
        out.boolean = v.get<bool>();
      } else if (def.id == pb_shape_axis) {
        out.kind = ParamValue::Number;
        out.number = double(JsonInteger(v, at, 0, 2));
      } else {
        throw JsonError(at, "expected a boolean, found " + JsonKind(v));
      }
      break;
    case TYPE_POINT3:
      out.kind = ParamValue::Point;
      out.point = JsonPoint(v, at);
      break;
    default:
      throw JsonError(at, "\"" + name + "\" cannot be set here");
  }
  return out;
}

void SetParamValue(IParamBlock2& block, ParamID id, const ParamValue& v, TimeValue t, int tabIndex) {
  switch (v.kind) {
    case ParamValue::Keys:
      for (const auto& [tick, x] : v.keys) block.SetKey(id, tick, static_cast<float>(x), tabIndex);
      break;
    case ParamValue::Boolean:
      block.SetValue(id, t, v.boolean ? 1 : 0, tabIndex);
      break;
    case ParamValue::Point:
      block.SetValue(id, t, v.point, tabIndex);
      break;
    case ParamValue::Number:
      if (BaseType(block.GetParameterType(id)) == TYPE_FLOAT) block.SetValue(id, t, static_cast<float>(v.number), tabIndex);
      else block.SetValue(id, t, static_cast<int>(v.number), tabIndex);
      break;
  }
}

}  // namespace tressor
