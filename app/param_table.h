#pragma once
// The parameter table of a Tressor as a person or a tool reads it (`tressor params`): every
// parameter and per-node setting of the block description that the plug-in registers with
// the host, in the block's declaration order, with the name scene files spell it by, its
// type, range and default, whether it animates, and the rollout control that shows it, with
// the captions of that control and of each choice as the rollouts show them.
//
// Nothing here is a second list of parameters: the table is read from the description, and
// the controls and captions from the rollouts of a Tressor opened in the host.
//
// JSON form (stable; docs/parameters.md describes it):
//   { "format": "tressor-params", "version": 1,
//     "parameters": [ { "name": "Density", "id": 108, "type": "float", "table": false,
//                       "scene": "params", "animatable": false,
//                       "range": [0, 10000], "default": 0,
//                       "rollout": "Distribution",
//                       "control": { "kind": "spinner", "ids": [1041, 1042], "caption": "Density" },
//                       "choices": null }, ... ] }

#include <array>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tressor {

struct ParamChoice {
  int value = 0;
  std::string caption;
};

struct ParamControl {
  std::string rollout;  // the rollout's title
  std::string kind;     // the control's kind (host/windows/window.h WindowKindName)
  std::vector<int> ids;  // a spinner: its edit field, then the spinner; alignment buttons: all nine
  std::string caption;
};

struct ParamEntry {
  std::string name;  // as the block's table lists it, and scene files spell it
  int id = 0;
  std::string type;  // float, int, bool, point3, node
  bool table = false;  // one element per source node (or per node of a node table)
  // Where a scene file sets it: "params", "nodeSettings", "sources", "path", or "" (nowhere).
  std::string scene;
  bool animatable = false;
  std::optional<std::array<double, 2>> range;  // what scene files accept; choices: 0 .. count - 1
  nlohmann::ordered_json def;                  // a number, a boolean, three numbers, or null
  std::optional<ParamControl> control;
  std::vector<ParamChoice> choices;  // for a parameter that picks one of a few values
};

// Reads the table; loads the plug-in and leaves the host with a new empty scene.
std::vector<ParamEntry> ReadParamTable();

nlohmann::ordered_json ParamTableJson(const std::vector<ParamEntry>& table);
// One block per parameter, for a terminal.
std::string ParamTableText(const std::vector<ParamEntry>& table);
// A Markdown table, one row per parameter.
std::string ParamTableMarkdown(const std::vector<ParamEntry>& table);

// How the text forms write a range and a default: "0 .. 10000", "-", "100", "true",
// "(100, 100, 100)", "none".
std::string ParamRangeText(const ParamEntry& e);
std::string ParamDefaultText(const ParamEntry& e);

}  // namespace tressor
