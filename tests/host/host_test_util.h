#pragma once
// Small helpers shared by the host geometry tests.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <numbers>
#include <string>

#include "host/base/tab.h"
#include "host/geometry/point3.h"
#include "host/geometry/spline3d.h"

namespace hosttest {

inline constexpr float kPi = std::numbers::pi_v<float>;

inline ::testing::AssertionResult Near(const Point3& a, const Point3& b, float eps) {
  if (a.Equals(b, eps)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", "
                                       << b.y << ", " << b.z << "), eps " << eps;
}

// Runs `f` and checks that it raises TabIndexError carrying the table's fixed message.
inline ::testing::AssertionResult RaisesTabIndexError(const std::function<void()>& f) {
  try {
    f();
  } catch (const TabIndexError& e) {
    if (std::strcmp(e.what(), TabIndexError::kMessage) != 0)
      return ::testing::AssertionFailure() << "TabIndexError with message \"" << e.what() << "\"";
    return ::testing::AssertionSuccess();
  } catch (const std::exception& e) {
    return ::testing::AssertionFailure() << "other exception: " << e.what();
  }
  return ::testing::AssertionFailure() << "nothing thrown";
}

// An open two-knot spline whose only segment has the control points p0, p1, p2, p3.
inline Spline3D OneSegment(const Point3& p0, const Point3& p1, const Point3& p2, const Point3& p3) {
  Spline3D s;
  s.AddKnot(SplineKnot(p0, p0, p1));
  s.AddKnot(SplineKnot(p3, p2, p3));
  return s;
}

}  // namespace hosttest
