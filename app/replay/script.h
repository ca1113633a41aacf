#pragma once
// Replay scripts: JSON lines, one verb of the session a line ({"do": VERB, fields...});
// blank lines and comment lines (starting with #, after any blanks) are skipped, and line
// numbers count every line. Running a script gives the result document
//   {"format": "tressor-replay", "version": 1, "states": [STATE, ...]}
// with one STATE (app/replay/state.h) per "state" line.

#include <nlohmann/json_fwd.hpp>

#include <istream>
#include <stdexcept>
#include <string>

#include "app/replay/session.h"

namespace tressor::replay {

// A line that could not be carried out: bad JSON (parsed as app/json_parse.h says: nesting,
// repeated keys and numbers beyond double range are refused), an unknown verb, a missing or
// wrong field, or a verb the session refused.
struct ScriptError : std::runtime_error {
  ScriptError(int line, const std::string& what) : std::runtime_error(what), line(line) {}
  int line;
};

// Carries out one line (a JSON object) on the session; a "state" line appends to `states`.
// Throws ReplayError for a line that is not right.
void RunLine(Session& session, const nlohmann::json& line, nlohmann::ordered_json& states);

// Runs every line of `script`; throws ScriptError naming the first line that failed.
nlohmann::ordered_json RunScript(Session& session, std::istream& script);

}  // namespace tressor::replay
