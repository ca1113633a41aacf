#pragma once
// The state document of a replay: the scene's time and nodes, every Tressor's parameters,
// Shapes list and output, the open rollouts and their controls, the pick mode, the undo
// and redo names and the message boxes given. Keys keep the order written here:
//   { "time", "nodes": [{name, parent, selected, position}],
//     "tressors": [{name, params: {NAME: value | [values]}, list, listSelected,
//                   output: {splines, knots, bbox: [min, max] | null}}],
//     "rollouts": {WORD: {visible, open, controls: {"ID": {kind, enabled, visible, caption, ...}}}},
//     "pickMode", "undo", "redo", "messages": [{title, text}] }
// Parameters are written as they are stored: floats, whole numbers (switches as 0 or 1, the
// axis choices as 0, 1 or 2), three numbers, node names. "pickMode" is the edited object's
// pick mode number: 0 none, 2 Replace, 3 Add, 4 Pick path.

#include <nlohmann/json_fwd.hpp>

#include <vector>

#include "host/windows/ui_services.h"

class Tressor;

namespace tressor::replay {

// Evaluates every node of the scene at the current time first, then reads the state.
// `edited` is the object whose rollouts are open (null for none): its list is the Shapes
// list shown, its pick mode the one given.
nlohmann::ordered_json SceneState(const std::vector<ShownMessage>& messages, const Tressor* edited);

}  // namespace tressor::replay
