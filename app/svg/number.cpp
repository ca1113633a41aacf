#include "app/svg/number.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <numbers>
#include <system_error>

namespace tressor::svg::detail {

NumberStatus ScanNumber(std::string_view s, size_t& i, double& value) {
  const size_t n = s.size();
  size_t p = i;
  bool negative = false;
  if (p < n && (s[p] == '+' || s[p] == '-')) negative = s[p++] == '-';
  const size_t body = p;  // from_chars takes a minus sign but no plus sign
  const size_t intStart = p;
  while (p < n && IsDigit(s[p])) ++p;
  const size_t intEnd = p;
  size_t fracStart = p, fracEnd = p;
  if (p < n && s[p] == '.') {
    fracStart = ++p;
    while (p < n && IsDigit(s[p])) ++p;
    fracEnd = p;
  }
  if (intEnd == intStart && fracEnd == fracStart) return NumberStatus::kNone;

  // The exponent, kept for telling overflow from underflow below; it saturates far beyond
  // any count of digits a string can hold, so the comparison there stays right.
  long long exponent = 0;
  if (p < n && (s[p] == 'e' || s[p] == 'E')) {
    size_t q = p + 1;
    bool expNegative = false;
    if (q < n && (s[q] == '+' || s[q] == '-')) expNegative = s[q++] == '-';
    if (q < n && IsDigit(s[q])) {
      while (q < n && IsDigit(s[q])) {
        if (exponent < 100000000000000000LL) exponent = exponent * 10 + (s[q] - '0');
        ++q;
      }
      if (expNegative) exponent = -exponent;
      p = q;
    }
  }

  const char* first = s.data() + (negative ? body - 1 : body);
  double v = 0.0;
  std::from_chars_result r = std::from_chars(first, s.data() + p, v, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    // The decimal magnitude of the leading digit decides: above 1 is an overflow, below an
    // underflow (which reads as a signed zero).
    long long magnitude = 0;
    bool found = false;
    for (size_t k = intStart; k < intEnd && !found; ++k)
      if (s[k] != '0') magnitude = static_cast<long long>(intEnd - k), found = true;
    for (size_t k = fracStart; k < fracEnd && !found; ++k)
      if (s[k] != '0') magnitude = -static_cast<long long>(k - fracStart), found = true;
    if (found && magnitude + exponent > 0) return NumberStatus::kRange;
    v = negative ? -0.0 : 0.0;
  } else if (r.ec != std::errc() || r.ptr != s.data() + p) {
    return NumberStatus::kNone;  // cannot happen for the text scanned above
  }
  if (!(std::fabs(v) <= static_cast<double>(FLT_MAX))) return NumberStatus::kRange;
  value = v;
  i = p;
  return NumberStatus::kOk;
}

void CosSinDeg(double deg, double& c, double& s) {
  double r = std::fmod(deg, 360.0);
  if (r < 0.0) r += 360.0;
  if (r >= 360.0) r -= 360.0;  // a tiny negative angle rounds up to 360
  if (r == 0.0) { c = 1.0; s = 0.0; return; }
  if (r == 90.0) { c = 0.0; s = 1.0; return; }
  if (r == 180.0) { c = -1.0; s = 0.0; return; }
  if (r == 270.0) { c = 0.0; s = -1.0; return; }
  c = std::cos(r * std::numbers::pi / 180.0);
  s = std::sin(r * std::numbers::pi / 180.0);
}

}  // namespace tressor::svg::detail
