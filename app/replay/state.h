#pragma once
// The state document of a replay: the scene's time and nodes, every Tressor's parameters,
// Shapes list and output, the open rollouts and their controls, the pick mode, the undo
// and redo names and the message boxes given. Keys keep the order written here:
//   { "time", "nodes": [{name, parent, selected, position}],
//     "tressors": [{name, params: {NAME: value | [values]}, list, listSelected,
//                   output: {splines, knots, bbox: [min, max] | null}}],
//     "rollouts": {WORD: {visible, open, controls: {"ID": {kind, enabled, visible, ...}}}},
//     "pickMode", "undo", "redo", "messages": [{title, text}] }

#include <nlohmann/json.hpp>

#include <vector>

#include "host/ui_services.h"

class Tressor;

namespace tressor::replay {

// Evaluates every Tressor at the current time on the way. `edited` is the object whose
// rollouts are open (null for none): its list is the Shapes list shown.
nlohmann::ordered_json SceneState(const std::vector<ShownMessage>& messages, const Tressor* edited);

}  // namespace tressor::replay
