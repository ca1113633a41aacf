#pragma once
// Parsing the JSON text of any input of the program (scene files, replay script lines) into a
// document, with the checks the library's own parser leaves out:
//
// - Nesting deeper than kMaxJsonDepth containers is refused as soon as the parser meets it,
//   so a file of millions of opening brackets costs no more memory than a shallow one.
// - A key repeated in one object is refused (the library would keep one of the two values
//   silently), named by the JSON pointer of the repeated key.
// - A number beyond the range of a double is refused, named by the JSON pointer where it
//   stands.
// - Text that is not JSON is refused with the byte offset the parser stopped at.
//
// The document is built in one pass over the text: time and memory are linear in its size.

#include <nlohmann/json_fwd.hpp>

#include <stdexcept>
#include <string>
#include <string_view>

namespace tressor {

// The containers open at once, the outermost one counted: far more than any input of the
// program nests.
constexpr int kMaxJsonDepth = 64;

// A fault in a JSON text: where it is ("byte N" for text that is not JSON, otherwise a JSON
// pointer, "/" for the whole document) and what is wrong.
struct JsonError : std::runtime_error {
  JsonError(std::string where, const std::string& what) : std::runtime_error(what), where(std::move(where)) {}
  std::string where;
};

// Throws JsonError.
nlohmann::json ParseJson(std::string_view text);

// `key` as one step of a JSON pointer: "~" and "/" escaped as "~0" and "~1".
std::string JsonPointerStep(std::string_view key);

}  // namespace tressor
