#pragma once
// Conversions from floating point to int that are defined for every input: the fraction is
// truncated toward zero, values beyond int's range saturate, and NaN gives 0.

#include <climits>
#include <cmath>

inline int TruncToInt(double v) {
  if (std::isnan(v)) return 0;
  if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(v);
}
