#pragma once
// The shortest decimal text of a float, the way std::to_chars(first, last, float) writes it,
// somewhat faster (the digits are made in registers and stored as whole words).
//
// The digits come from the Schubfach method (Giulietti, "The Schubfach way to render
// doubles", 2020): the decimal interval that rounds to the float is scaled by a 64-bit
// power of ten, and of the at most two candidates of each length the one closest to the
// value is taken (the even one on a tie), which is what std::to_chars gives. The text is
// then plain or with an exponent, whichever is shorter, plain on a tie: "0.1", "1e-07",
// "3.4028235e+38", and a whole number in plain notation with all its digits, "123456792".
//
// FormatFloat and FormatFloats (number_format.h) are defined beside it, in shortest_float.cpp:
// the run of numbers shares the steps of the single one.
//
// The test compares it with std::to_chars on a sweep over the whole range; an exhaustive
// comparison over every finite float, in every build, is there too (disabled: about 35
// seconds on 15 cores).

#include <cstddef>
#include <string_view>
#include <vector>

namespace tressor {

// Writes `v`, which must be finite and not zero, at `out` and returns the end of the text.
// The text is at most 15 characters, but the routine stores whole words: it needs room for
// 32 (what it leaves past the end of the text is to be written over).
char* WriteShortestFloat(char* out, float v);

// FormatFloat and FormatFloats are built twice, for any x86-64 processor and for the newer
// ones that have lzcnt and BMI2, and each call takes the build the processor can run. For
// the tests, which check every build this processor runs: the builds, the plain one first.
struct FloatBuild {
  const char* name;
  char* (*one)(char* out, float v);
  char* (*run)(char* out, const float* v, size_t n, std::string_view sep);
};
std::vector<FloatBuild> FloatBuilds();

}  // namespace tressor
