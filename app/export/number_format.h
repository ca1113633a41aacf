#pragma once
// Number text for the result writers: the shortest text that reads back to the same value.
//
// - Floats and doubles get the shortest decimal that parses back to the same bits, in
//   plain (fixed) or exponent notation, whichever is shorter (fixed on a tie): 0.1, 1e-07,
//   3.4028235e+38, 1e-45. This is std::to_chars' shortest form, so any reader that rounds
//   correctly gets the value back bit for bit.
// - Whole numbers carry no ".0": 1, -250, 65536.
// - Zero is always "0": negative zero loses its sign, which no reader of ours needs.
// - Non-finite values (NaN, infinities) are written as "null". That is what the JSON writer
//   wants; the SVG and OBJ writers leave out whatever is not finite before it gets here.
//
// Each routine writes at `out`, which must have room for the stated maximum, and returns
// the end of the text. Nothing is terminated. FormatFloat needs more room than its text:
// it stores whole words, and leaves bytes past the end that the next text writes over.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tressor {

inline constexpr size_t kMaxFloatChars = 15;   // "-1.00000005e-38" and the like
inline constexpr size_t kFloatRoom = 32;       // what FormatFloat may write into
inline constexpr size_t kMaxDoubleChars = 25;  // "-2.2250738585072014e-308"
inline constexpr size_t kMaxIntChars = 20;     // "-9223372036854775808"

char* FormatFloat(char* out, float v);
// v[0], sep, v[1], sep, ... v[n - 1]: each number as FormatFloat writes it, `sep` (one or
// two characters) between them, for n up to kFloatBatch, in one call: the processor
// overlaps the numbers' work within it. Needs room for n * (kFloatRoom + 2).
inline constexpr size_t kFloatBatch = 8;
char* FormatFloats(char* out, const float* v, size_t n, std::string_view sep);
char* FormatDouble(char* out, double v);
char* FormatInt(char* out, int64_t v);

// Conveniences for tests and messages (these allocate).
std::string FloatText(float v);
std::string DoubleText(double v);

}  // namespace tressor
