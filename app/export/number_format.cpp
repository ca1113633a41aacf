/*
 * Formats numbers into the caller's buffer with std::to_chars, small whole doubles as integers;
 * the string helpers supply a stack buffer.
 */
#include "app/export/number_format.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace tressor {

namespace {

char* Null(char* out) {
  std::memcpy(out, "null", 4);
  return out + 4;
}

}  // namespace

char* FormatDouble(char* out, double v) {
  if (v == 0.0) {
    *out = '0';
    return out + 1;
  }
  // NaN fails this test too. The bound keeps the cast in range and the text shortest: 99999 stays
  // plain, 100000 becomes 1e+05.
  if (std::fabs(v) < 100000.0) {
    auto i = static_cast<int32_t>(v);
    if (static_cast<double>(i) == v) return std::to_chars(out, out + kMaxDoubleChars, i).ptr;
  } else if (!std::isfinite(v)) {
    return Null(out);
  }
  return std::to_chars(out, out + kMaxDoubleChars, v).ptr;
}

char* FormatInt(char* out, int64_t v) { return std::to_chars(out, out + kMaxIntChars, v).ptr; }

std::string FloatText(float v) {
  char buf[kFloatRoom];
  // The returned end pointer bounds the text, which has no terminator.
  return std::string(buf, FormatFloat(buf, v));
}

std::string DoubleText(double v) {
  char buf[kMaxDoubleChars];
  return std::string(buf, FormatDouble(buf, v));
}

}  // namespace tressor
