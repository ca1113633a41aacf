#pragma once
// The SVG number grammar, shared by path data, transform lists, lengths and point lists.
//
// A number is: an optional sign, digits with an optional fraction (or a fraction alone:
// ".5"), and an optional exponent ("e", an optional sign, at least one digit). An "e" not
// followed by an exponent ends the number before it, so "1em" reads 1 and leaves "em".
// Values must lie in the float range (magnitude at most FLT_MAX, about 3.4e38): larger ones,
// including those beyond double ("1e400"), are out of range; values too small for a double
// ("1e-400") read as zero.

#include <cstddef>
#include <string_view>

namespace tressor::svg::detail {

enum class NumberStatus {
  kOk,     // read; the index moved past the number
  kNone,   // no number starts here; the index is unchanged
  kRange,  // a number, but outside the float range; the index is unchanged
};

NumberStatus ScanNumber(std::string_view s, size_t& i, double& value);

// Cosine and sine of an angle in degrees, exact at multiples of 90 degrees so that
// axis-aligned ellipses and right-angle rotations keep exact coordinates.
void CosSinDeg(double deg, double& c, double& s);

// SVG white space: space, tab, line feed, form feed, carriage return.
inline bool IsWsp(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool StartsNumber(char c) { return IsDigit(c) || c == '.' || c == '-' || c == '+'; }

inline void SkipWsp(std::string_view s, size_t& i) {
  while (i < s.size() && IsWsp(s[i])) ++i;
}

// Skips white space, at most one comma, and the white space after it; true when a comma was
// skipped (so that something must follow).
inline bool SkipCommaWsp(std::string_view s, size_t& i) {
  SkipWsp(s, i);
  if (i < s.size() && s[i] == ',') {
    ++i;
    SkipWsp(s, i);
    return true;
  }
  return false;
}

}  // namespace tressor::svg::detail
