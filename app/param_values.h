#pragma once
// The values a parameter of the block "params" takes from a scene file or a replay script:
// one set of rules for every input of the program.
//
// - float: a finite number within the float range and within the parameter's range;
// - int: a whole number of 32 bits within the parameter's range; a parameter that is a choice
//   among controls (the items of a combo box, a group of buttons) takes one of the values
//   0 .. ParamChoiceCount - 1;
// - bool: true or false; shape_axis, a bool table that holds an axis, also 0, 1 or 2;
// - Point3: three numbers, each within the float range.
// Animation keys, node references and table indices are the callers' concern: a value here is
// one value of one element.
//
// Every fault is a JsonError at the pointer `at` given for the value, or a step below it, and
// names the parameter by `name`: "7 is outside the range of Modulation_Type, 0 .. 2".

#include <nlohmann/json_fwd.hpp>

#include <string>

#include "app/json_parse.h"
#include "app/scene_desc.h"
#include "host/paramblock/param_block.h"
#include "host/paramblock/param_desc.h"

namespace tressor {

// How many choices a whole-number parameter offers, its values being 0 .. count - 1; 0 for a
// parameter that is not a choice. The block describes these parameters with no range (their
// controls keep them within it), so the counts are kept here.
int ParamChoiceCount(ParamID id);

// `x`, a value of parameter `def`, lies within its range and its choices.
void CheckParamNumber(const ParamDef& def, const std::string& name, double x, const std::string& at);

// `v` as parameter `def` takes it.
ParamValue ReadParamValue(const ParamDef& def, const std::string& name, const nlohmann::json& v, const std::string& at);

// Sets element `tabIndex` of parameter `id` to `v` at time t (keys at their own ticks), through
// the block, so that its accessor and notifications run as for any set.
void SetParamValue(IParamBlock2& block, ParamID id, const ParamValue& v, TimeValue t, int tabIndex);

}  // namespace tressor
