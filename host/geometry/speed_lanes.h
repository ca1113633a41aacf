#pragma once
// A segment's eight-point Gauss rule over intervals of u in vectors of doubles: several
// intervals at once, one a lane, or one interval with its nodes in lanes.
//
// Both take the same IEEE double-precision operations, in the same order, as the rule computed
// one node at a time, the weighted speeds summed node by node: builds use -ffp-contract=off,
// so no product is fused into a sum, and a square root is correctly rounded in every build.
// Every rule comes out with the same bits, a NaN a NaN (though its sign may follow the order
// the compiler puts a sum's operands in).

#include <cmath>
#include <cstring>

#include "host/geometry/segment_speed.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define TRESSOR_SPEED_BUILTINS 1
// Declares the built-ins of every x86 extension, AVX's among them, whatever the build's own.
#include <immintrin.h>
#else
#define TRESSOR_SPEED_BUILTINS 0
#endif

namespace segment_speed {

using Double2 = double __attribute__((vector_size(16)));
using Double4 = double __attribute__((vector_size(32)));

// The square root of every lane. Vectors go by reference: a 32-byte vector passed by value
// would take an ABI that differs with and without AVX. The four-lane root is only ever
// inlined into a function built for AVX, where GCC expands the built-in; anywhere else the
// build fails, as the built-in needs AVX where it is expanded.
[[gnu::always_inline]] inline void Sqrt(Double2& v) {
#if TRESSOR_SPEED_BUILTINS
  v = __builtin_ia32_sqrtpd(v);
#else
  for (int l = 0; l < 2; ++l) v[l] = std::sqrt(v[l]);
#endif
}
[[gnu::always_inline]] inline void Sqrt(Double4& v) {
#if TRESSOR_SPEED_BUILTINS
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"  // no call is made: the built-in is one instruction
  v = __builtin_ia32_sqrtpd256(v);
#pragma GCC diagnostic pop
#else
  for (int l = 0; l < 4; ++l) v[l] = std::sqrt(v[l]);
#endif
}

// The speed at u in every lane of V (Double2 or Double4).
template <class V>
[[gnu::always_inline]] inline void SpeedLanes(const SpeedQuadratic& q, const V& u, V& speed) {
  V squares = {};
#pragma GCC unroll 3
  for (int k = 0; k < 3; ++k) {
    const V d = q.d0[k] + u * (q.d1[k] + u * q.d2[k]);
    squares += d * d;
  }
  Sqrt(squares);
  speed = squares;
}

// The arc length over [a[l], b[l]] in every lane l of V, one Gauss rule, into `rule`.
template <class V>
[[gnu::always_inline]] inline void GaussRuleLanes(const SpeedQuadratic& q, const V& a, const V& b, V& rule) {
  const V half = 0.5 * (b - a), mid = 0.5 * (a + b);
  V sum = {};
#pragma GCC unroll 8
  for (int i = 0; i < 8; ++i) {
    V speed;
    SpeedLanes(q, mid + half * kNodes[i], speed);
    sum += kWeights[i] * speed;
  }
  rule = sum * half;
}

// The arc length from a to b, one Gauss rule, its nodes in the lanes of V.
template <class V>
[[gnu::always_inline]] inline double GaussRuleNodeLanes(const SpeedQuadratic& q, double a, double b) {
  constexpr int kLanes = sizeof(V) / sizeof(double);
  const double half = 0.5 * (b - a), mid = 0.5 * (a + b);
  double weighted[8];
#pragma GCC unroll 4
  for (int i = 0; i < 8; i += kLanes) {
    V nodes, weights, speed;
    std::memcpy(&nodes, kNodes + i, sizeof nodes);
    std::memcpy(&weights, kWeights + i, sizeof weights);
    SpeedLanes(q, mid + half * nodes, speed);
    const V w = weights * speed;
    std::memcpy(weighted + i, &w, sizeof w);
  }
  double sum = 0.0;
  for (int i = 0; i < 8; ++i) sum += weighted[i];
  return sum * half;
}

}  // namespace segment_speed
