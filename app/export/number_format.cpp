#include "app/export/number_format.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "app/export/shortest_float.h"

namespace tressor {

namespace {

char* Null(char* out) {
  std::memcpy(out, "null", 4);
  return out + 4;
}

}  // namespace

char* FormatFloat(char* out, float v) {
  if (v == 0.0f) {
    *out = '0';
    return out + 1;
  }
  // Whole numbers below 100000 are shortest in plain notation; the integer routine is
  // several times quicker than the general one, and such numbers are common (0, 1, -90).
  if (std::fabs(v) < 100000.0f) {
    auto i = static_cast<int32_t>(v);
    if (static_cast<float>(i) == v) return std::to_chars(out, out + kMaxFloatChars, i).ptr;
  } else if (!std::isfinite(v)) {
    return Null(out);
  }
  return WriteShortestFloat(out, v);
}

char* FormatDouble(char* out, double v) {
  if (v == 0.0) {
    *out = '0';
    return out + 1;
  }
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
  return std::string(buf, FormatFloat(buf, v));
}

std::string DoubleText(double v) {
  char buf[kMaxDoubleChars];
  return std::string(buf, FormatDouble(buf, v));
}

}  // namespace tressor
