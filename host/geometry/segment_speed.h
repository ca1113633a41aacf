#pragma once
// The speed of a cubic Bezier segment, |B'(u)| with B'(u) = d0 + d1 u + d2 u^2 per axis, and
// the nodes and weights of the eight-point Gauss rule its arc length is integrated by
// (speed_lanes.h runs the rule in vector lanes).

#include <array>
#include <cmath>

// The derivative of a segment as a quadratic in u, per axis.
struct SpeedQuadratic {
  std::array<double, 3> d0{}, d1{}, d2{};
};

namespace segment_speed {

// Eight-point Gauss-Legendre nodes and weights on [-1, 1].
inline constexpr double kNodes[8] = {-0.9602898564975363, -0.7966664774136267, -0.5255324099163290,
                                     -0.1834346424956498, 0.1834346424956498,  0.5255324099163290,
                                     0.7966664774136267,  0.9602898564975363};
inline constexpr double kWeights[8] = {0.1012285362903763, 0.2223810344533745, 0.3137066458778873,
                                       0.3626837833783620, 0.3626837833783620, 0.3137066458778873,
                                       0.2223810344533745, 0.1012285362903763};

inline double Speed(const SpeedQuadratic& q, double u) {
  double sum = 0.0;
  for (int k = 0; k < 3; ++k) {
    const double d = q.d0[k] + u * (q.d1[k] + u * q.d2[k]);
    sum += d * d;
  }
  return std::sqrt(sum);
}

}  // namespace segment_speed
