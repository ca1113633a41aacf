#pragma once
// Values read out of a parsed JSON document, each checked for what the reader expects there.
// Every fault is a JsonError (app/json_parse.h) at the pointer `at` given for the value, or at
// a step below it ("/1" for the second number of a point).

#include <nlohmann/json_fwd.hpp>

#include <string>

#include "app/json_parse.h"
#include "host/geometry/point3.h"

namespace tressor {

// "null", "a boolean", "a number", "a string", "a list" or "an object", for messages.
std::string JsonKind(const nlohmann::json& v);

// A finite number.
double JsonNumber(const nlohmann::json& v, const std::string& at);
// A finite number within the float range.
float JsonFloat(const nlohmann::json& v, const std::string& at);
// A whole number in lo .. hi.
long long JsonInteger(const nlohmann::json& v, const std::string& at, long long lo, long long hi);
std::string JsonString(const nlohmann::json& v, const std::string& at);
// A list of three floats.
Point3 JsonPoint(const nlohmann::json& v, const std::string& at);

}  // namespace tressor
