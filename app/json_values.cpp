/*
 * Turns JSON values into checked C++ ones, throwing JsonError at the caller's pointer when a value
 * does not fit. JsonFloat and JsonInteger both go through JsonNumber, which settles kind and
 * finiteness, so they add just their own tests.
 */
#include "app/json_values.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace tressor {

using nlohmann::json;

std::string JsonKind(const json& v) {
  switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "a boolean";
    case json::value_t::string: return "a string";
    case json::value_t::array: return "a list";
    case json::value_t::object: return "an object";
    default: return "a number";
  }
}

double JsonNumber(const json& v, const std::string& at) {
  if (!v.is_number()) throw JsonError(at, "expected a number, found " + JsonKind(v));
  const double d = v.get<double>();
  if (!std::isfinite(d)) throw JsonError(at, "the number is not finite");
  return d;
}

float JsonFloat(const json& v, const std::string& at) {
  const double d = JsonNumber(v, at);
  // Tested before the cast, because converting a double beyond the float range is undefined.
  if (std::fabs(d) > std::numeric_limits<float>::max()) throw JsonError(at, "the number is too large");
  return static_cast<float>(d);
}

long long JsonInteger(const json& v, const std::string& at, long long lo, long long hi) {
  const double d = JsonNumber(v, at);
  // Wholeness goes by value, not by spelling: 3.0 passes as 3, while 3.5 is refused.
  if (d != std::floor(d)) throw JsonError(at, "expected a whole number, found " + v.dump());
  if (d < double(lo) || d > double(hi))
    throw JsonError(at, "the value " + v.dump() + " is outside " + std::to_string(lo) + " .. " + std::to_string(hi));
  return static_cast<long long>(d);
}

std::string JsonString(const json& v, const std::string& at) {
  if (!v.is_string()) throw JsonError(at, "expected a string, found " + JsonKind(v));
  return v.get<std::string>();
}

Point3 JsonPoint(const json& v, const std::string& at) {
  if (!v.is_array() || v.size() != 3) throw JsonError(at, "expected a list of three numbers");
  float c[3];
  for (size_t i = 0; i < 3; ++i) {
    // Points come by the million: the pointer of a number is spelled out only when it is wrong.
    const double d = v[i].is_number() ? v[i].get<double>() : std::numeric_limits<double>::quiet_NaN();
    // This test accepts exactly what JsonFloat accepts, so the fallback is reached only to throw.
    // The NaN put in for a non-number fails here too, and the message then names the element, "/1"
    // for the second.
    c[i] = std::isfinite(d) && std::fabs(d) <= std::numeric_limits<float>::max()
               ? static_cast<float>(d)
               : JsonFloat(v[i], at + "/" + std::to_string(i));
  }
  return Point3(c[0], c[1], c[2]);
}

}  // namespace tressor
