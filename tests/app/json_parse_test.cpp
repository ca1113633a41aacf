// Parsing JSON inputs: the document as the library would build it, and the faults it lets
// through (repeated keys, numbers beyond double range, deep nesting) refused where they stand.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

#include "app/json_parse.h"

namespace {

using nlohmann::json;
using tressor::JsonError;
using tressor::kMaxJsonDepth;
using tressor::ParseJson;

std::string Nested(int depth, const std::string& inside = "") {
  return std::string(static_cast<size_t>(depth), '[') + inside + std::string(static_cast<size_t>(depth), ']');
}

TEST(JsonParse, TheDocumentIsTheLibrarysOwn) {
  const std::string texts[] = {
      R"({"a": [1, -2, 18446744073709551615, 2.5, 1e300, "s\u00e9", true, false, null, {}, []], "b~/c": {"d": {"e": [[], [{}]]}}})",
      "  7 ", "\"x\"", "[]", "[[1], [2, [3]]]", Nested(kMaxJsonDepth),
  };
  for (const std::string& text : texts) {
    const json parsed = ParseJson(text);
    EXPECT_EQ(parsed, json::parse(text)) << text;
    EXPECT_EQ(parsed.dump(), json::parse(text).dump()) << text;  // the same number types
  }
}

TEST(JsonParse, FaultsAreNamedWhereTheyStand) {
  const struct {
    std::string text;
    const char* where;
    const char* what;
  } cases[] = {
      {"", "byte 1", "not valid JSON: "},
      {"{\"a\": 1,}", "byte 9", "not valid JSON: "},
      {"[1] 2", "byte 5", "not valid JSON: "},
      {R"({"a": 1, "a": 2})", "/a", "the key \"a\" appears twice in one object"},
      {R"({"a": {"b": [1, {"c": 1, "c": 2}]}})", "/a/b/1/c", "the key \"c\" appears twice"},
      // The pointer follows the parser out of containers that have closed.
      {R"({"a": [{"x": 1}, [2, [3]], {"x": 1, "y": 2, "x": 3}]})", "/a/2/x", "the key \"x\" appears twice"},
      {R"({"s/t": {"u~v": 1, "u~v": 1}})", "/s~1t/u~0v", "the key \"u~v\" appears twice"},
      {R"({"d": 1.0e400})", "/d", "number overflow parsing '1.0e400'"},
      {R"({"a": [0, {}, [], -1e999]})", "/a/3", "number overflow parsing '-1e999'"},
      {"1e400", "/", "number overflow parsing '1e400'"},
      {Nested(kMaxJsonDepth + 1), "/", "nested deeper than 64 levels"},
      {R"({"a": )" + Nested(kMaxJsonDepth) + "}", "/", "nested deeper than 64 levels"},
      // Refused when the parser meets the 65th level: what follows is never read.
      {Nested(kMaxJsonDepth + 1, "1e400, {\"a\": 1, \"a\": 2}") + "garbage", "/", "nested deeper than 64 levels"},
  };
  for (const auto& c : cases) {
    try {
      ParseJson(c.text);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const JsonError& e) {
      EXPECT_EQ(e.where, c.where) << c.text;
      EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << c.text << ": " << e.what();
    }
  }
}

// Ten million opening brackets: refused at the 65th, the rest of the text never read.
TEST(JsonParse, AVeryDeepTextIsRefusedAtTheLimit) {
  const std::string text(10000000, '[');
  try {
    ParseJson(text);
    ADD_FAILURE() << "accepted";
  } catch (const JsonError& e) {
    EXPECT_EQ(e.where, "/");
    EXPECT_STREQ(e.what(), "nested deeper than 64 levels");
  }
}

}  // namespace
