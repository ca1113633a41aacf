// Placement: the frame of every copy, and the per-copy rotation and offsets applied to its
// spline unless the sources already carry them.
//
// Angles are radians once they enter a matrix; rotations follow Matrix3's convention
// (counter-clockwise about the axis, looking from its tip). Arithmetic is single precision
// except where a step says otherwise.

#include "flow/placement.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "flow/flow_builder.h"
#include "host/base/worker_pool.h"
#include "host/geometry/spline3d.h"
#include "params/param_reader.h"

namespace {

constexpr double kPi = std::numbers::pi;

float Radians(float degrees) { return static_cast<float>(static_cast<double>(degrees) * kPi / 180.0); }

// The heading about Z of the tangent's XY projection, less 2 pi (an XY-less tangent gives
// a quarter turn), computed along the rotated diagonal that avoids the poles of acos.
float ZOnlyAngle(float tx, float ty) {
  float s, c;
  if (std::fabs(tx + ty) > std::fabs(tx - ty)) {
    s = -1.0f;
    c = static_cast<float>(3.0 * kPi / 4.0);
  } else {
    s = 1.0f;
    c = static_cast<float>(kPi / 4.0);
  }
  const float v = ty - tx * s;
  const float sign = v < 0.0f ? -1.0f : 1.0f;
  double psi = 0.0;
  if (v != 0.0f) {
    const float r = std::sqrt(tx * tx + ty * ty) * std::sqrt(s * s + 1.0f);
    if (r != 0.0f) {
      float q = static_cast<float>(static_cast<double>(ty * s + tx) / static_cast<double>(r));
      q = std::clamp(q, -1.0f, 1.0f);
      psi = static_cast<double>(std::acos(q) * sign) - static_cast<double>(c);
    }
  }
  return static_cast<float>(static_cast<double>(static_cast<float>(psi)) - 3.0 * kPi / 2.0);
}

}  // namespace

std::optional<float> TangentHeading(ZR_Spline& r, int orientationType) {
  r.tangent = r.tangent.Normalize();  // a zero tangent stays zero
  if (orientationType == ORIENT_NONE || orientationType == ORIENT_Z_ONLY) return std::nullopt;
  const float tx = r.tangent.x, ty = r.tangent.y, tz = r.tangent.z;
  if (!(std::fabs(tz) < 0.99f)) return std::nullopt;  // nearly vertical: the heading carried
  const float rxy = std::sqrt(tx * tx + ty * ty);
  float h = rxy > 0.0f ? std::acos(std::clamp(tx / rxy, -1.0f, 1.0f)) : 0.0f;
  if (ty < 0.0f) h = -h;
  return h;
}

float CarriedHeading(ZR_Spline& r, int orientationType, float& heading) {
  heading = TangentHeading(r, orientationType).value_or(heading);
  return heading;
}

void FrameWithHeading(ZR_Spline& r, int orientationType, float h, float roll) {
  r.placement.IdentityMatrix();
  const float tx = r.tangent.x, ty = r.tangent.y, tz = r.tangent.z;

  if (orientationType == ORIENT_NONE) {
    r.placement.SetTrans(r.point);
    return;
  }
  if (orientationType == ORIENT_Z_ONLY) {
    r.placement.RotateZ(ZOnlyAngle(tx, ty));
    r.placement.Translate(r.point);
    return;
  }

  float p;
  if (std::fabs(tz) < 0.99f) {
    // The heading alone, about Z: the same axes the frame's X and Y turn to, to the bit,
    // as turning an identity about X and Y by nothing first.
    const Matrix3 turn = RotateZMatrix(h);
    const Point3 xTurned = turn.VectorTransform(Point3::XAxis);
    const Point3 yTurned = turn.VectorTransform(Point3::YAxis);
    p = std::acos(std::clamp(DotProd(xTurned.Normalize(), r.tangent.Normalize()), -1.0f, 1.0f));
    if (DotProd(CrossProd(xTurned, r.tangent), yTurned) < 0.0f) p = -p;
  } else {
    // Nearly vertical: the pitch is a quarter turn and the heading that of the last
    // non-vertical copy.
    p = tz < 0.0f ? static_cast<float>(kPi / 2.0) : -static_cast<float>(kPi / 2.0);
  }
  const float angles[3] = {h, p, roll};
  r.placement.IdentityMatrix();
  EulerToMatrix(angles, r.placement, EULER_ZYX_RELATIVE);
  r.placement.Translate(r.point);
}

void Frame(ZR_Spline& r, int orientationType, float& heading, float roll) {
  const float h = CarriedHeading(r, orientationType, heading);
  FrameWithHeading(r, orientationType, h, roll);
}

void ZR_Flow_builder::NoteHeading(int copy) {
  if (ownHeadings_.size() <= static_cast<size_t>(copy)) ownHeadings_.resize(static_cast<size_t>(copy) + 1);
  ownHeadings_[static_cast<size_t>(copy)] = TangentHeading(copies[copy], snapshot->current.orientationType);
}

void ZR_Flow_builder::CarryHeadings() {
  // The headings of the copies' own tangents were noted where they were sampled; what is left
  // is the carry, in copy order, in the compact table: the copies take theirs where they are
  // placed (TakeHeading), on the worker threads.
  assert(ownHeadings_.size() >= static_cast<size_t>(copies.Count()));
  float heading = 0.0f;
  for (int i = 0; i < copies.Count(); ++i) {
    std::optional<float>& own = ownHeadings_[static_cast<size_t>(i)];
    heading = own.value_or(heading);
    own = heading;
  }
}

void ZR_Flow_builder::TakeHeading(int copy) {
  assert(ownHeadings_[static_cast<size_t>(copy)].has_value());  // carried already
  copies[copy].heading = *ownHeadings_[static_cast<size_t>(copy)];
}

void ZR_Flow_builder::PlaceAll() {
  CarryHeadings();
  ParallelFor(static_cast<size_t>(copies.Count()), kCopiesPerClaim, [this](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
      TakeHeading(static_cast<int>(i));
      TransformCopy(copies[static_cast<int>(i)]);
    }
  });
}

void ZR_Flow_builder::TransformCopy(ZR_Spline& r) const {
  PlaceCopy(r);
  if (snapshot->current.transformSources) return;  // the sources carry their transforms already
  r.spline->Transform(TransMatrix(r.alignOffset));
  r.spline->Transform(r.rotationMatrix);
  r.spline->Transform(TransMatrix(r.offsetVector));
}

void ZR_Flow_builder::PlaceCopy(ZR_Spline& r) const {
  const ZR_flow_values& v = snapshot->current;
  FrameWithHeading(r, v.orientationType, r.heading, 0.0f);
  if (v.transformSources) return;  // the sources carry their transforms already

  const int axisCode = v.path.valid ? v.pathAxis : 2;
  r.rotationMatrix.IdentityMatrix();
  const float x = Radians(r.rotation.x), y = Radians(r.rotation.y), z = Radians(r.rotation.z);
  if (axisCode == 0) {
    const float a[3] = {z, y, x};
    EulerToMatrix(a, r.rotationMatrix, EULER_YZX);
  } else if (axisCode == 1) {
    const float a[3] = {y, z, x};
    EulerToMatrix(a, r.rotationMatrix, EULER_ZYX);
  } else if (axisCode == 2) {
    const float a[3] = {x, y, z};
    EulerToMatrix(a, r.rotationMatrix, EULER_XYZ);
  }
}
