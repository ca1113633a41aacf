// Knot blends: the blend of many knots in vector lanes against the blend of one knot.

#include "flow/knot_blend.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "host/geometry/knot_lanes.h"
#include "host/geometry/spline3d.h"

namespace {

// Floats the lanes must carry as the scalar code does: signed zeros, denormals, values that
// overflow when subtracted or scaled, infinities and NaN.
const float kValues[] = {0.0f,     -0.0f,   1.0f,     -2.5f,   1e-40f,  -1e-45f, 1.17549435e-38f,
                         3e38f,    -3e38f,  1e30f,    0.1f,    7.25f,   -1e-3f,  std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), 123456.7f};
constexpr size_t kValueCount = std::size(kValues);

// Knot j of a spline whose nine floats walk the value table from `start`, with types that the
// blend does not keep.
SplineKnot TableKnot(size_t j, size_t start) {
  const auto v = [&](size_t q) { return kValues[(start + 9 * j + q * 5) % kValueCount]; };
  return SplineKnot(KTYPE_AUTO, LTYPE_LINE, Point3(v(0), v(1), v(2)), Point3(v(3), v(4), v(5)),
                    Point3(v(6), v(7), v(8)));
}

// The same types and, float for float, the same bits; a NaN only needs to be one, as which
// operand's NaN a sum passes on follows the order the compiler gives the operands.
bool SameBits(const SplineKnot& a, const SplineKnot& b) {
  uint16_t typesA[2], typesB[2];
  float floatsA[9], floatsB[9];
  std::memcpy(typesA, &a, sizeof typesA);
  std::memcpy(typesB, &b, sizeof typesB);
  std::memcpy(floatsA, &a.Knot(), sizeof floatsA);
  std::memcpy(floatsB, &b.Knot(), sizeof floatsB);
  if (std::memcmp(typesA, typesB, sizeof typesA) != 0) return false;
  for (int q = 0; q < 9; ++q) {
    if (std::isnan(floatsB[q]) ? !std::isnan(floatsA[q]) : std::bit_cast<uint32_t>(floatsA[q]) != std::bit_cast<uint32_t>(floatsB[q]))
      return false;
  }
  return true;
}

TEST(KnotBlend, LanesGiveTheBitsOfTheOneKnotBlend) {
  for (size_t count : {0, 1, 3, 4, 5, 64, 65}) {
    std::vector<SplineKnot> from, to;
    for (size_t j = 0; j < count; ++j) from.push_back(TableKnot(j, 0));
    for (size_t j = 0; j < count + 2; ++j) to.push_back(TableKnot(j, 3));
    std::vector<int> partners;  // runs of one partner, backwards jumps, the last knot of `to`
    for (size_t j = 0; j < count; ++j) partners.push_back(static_cast<int>((j * 7 / 3) % to.size()));
    if (count > 0) partners.back() = static_cast<int>(to.size()) - 1;
    for (float w : {0.0f, -0.0f, 0.375f, 1.0f, 2.0f, 1e-40f}) {
      SCOPED_TRACE(testing::Message() << count << " knots at weight " << w);
      std::vector<SplineKnot> out(count);
      if (count > 0) std::memset(static_cast<void*>(out.data()), 0xab, count * sizeof(SplineKnot));  // nothing left over
      BlendKnots(from, to, partners, w, out);
      for (size_t j = 0; j < count; ++j) {
        const SplineKnot expected = BlendKnot(from[j], to[static_cast<size_t>(partners[j])], w);
        EXPECT_TRUE(SameBits(out[j], expected)) << "knot " << j;
      }
    }
  }
}

// Blending onto a frame in one pass gives the blend, then the spline's transform through the
// same matrices, to the bit, and the same verdict on finiteness: with identities among the
// matrices, one matrix alone (multiplied even when it is the identity), and values that leave
// the float range.
TEST(KnotBlend, BlendingOntoAFrameIsTheBlendThenTheTransform) {
  Matrix3 turn = RotateZMatrix(0.7f), big = ScaleMatrix(Point3(1e30f, 2.0f, -1.0f)), moved;
  moved.SetTrans(Point3(3.0f, -0.0f, 1e-40f));
  const Matrix3 identity;
  const std::vector<std::vector<const Matrix3*>> runs = {
      {&identity}, {&turn}, {&identity, &turn, &identity, &moved}, {&moved, &big, &turn}, {&identity, &identity}};
  // Knots 0 to 19 from the value table, with infinities and NaN; 20 to 39 finite, with zeros
  // of either sign.
  std::vector<SplineKnot> from, to;
  for (size_t j = 0; j < 20; ++j) from.push_back(TableKnot(j, 1));
  for (size_t j = 0; j < 23; ++j) to.push_back(TableKnot(j, 4));
  for (size_t j = 0; j < 20; ++j) {
    const float x = static_cast<float>(j) * 0.37f - 2.0f, zero = j % 2 ? -0.0f : 0.0f;
    from.push_back(SplineKnot(KTYPE_BEZIER, LTYPE_CURVE, Point3(x, zero, 1e-40f), Point3(x - 1.0f, 0.5f, zero),
                              Point3(x + 1.0f, -0.5f, 2.0f)));
    to.push_back(SplineKnot(KTYPE_BEZIER, LTYPE_CURVE, Point3(-x, 3e37f, zero), Point3(zero, x, 1.0f),
                            Point3(x * x, 1e-38f, -x)));
  }
  std::vector<int> partners;
  for (size_t j = 0; j < from.size(); ++j)
    partners.push_back(static_cast<int>(j < 20 ? (j * 5 / 4) % 23 : 23 + (j * 7 / 5) % 20));
  for (size_t r = 0; r < runs.size(); ++r) {
    for (size_t first = 0; first < from.size(); first += 4) {
      SCOPED_TRACE(testing::Message() << "run " << r << ", knots from " << first);
      const std::span<const SplineKnot> a(from.data() + first, 4);
      const std::span<const int> map(partners.data() + first, 4);
      std::vector<SplineKnot> blended(4), onto(4);
      BlendKnots(a, to, map, 0.25f, blended);
      Spline3D expected;
      for (const SplineKnot& k : blended) expected.AddKnot(k);
      const bool finite = runs[r].size() == 1 ? expected.Transform(*runs[r][0])
                                              : expected.Transform(runs[r].data(), static_cast<int>(runs[r].size()));
      const bool ontoFinite = runs[r].size() == 1
                                  ? BlendKnotsOnto(a, to, map, 0.25f, TransformLanes(*runs[r][0]), onto)
                                  : BlendKnotsOnto(a, to, map, 0.25f,
                                                   TransformLanes(runs[r].data(), static_cast<int>(runs[r].size())), onto);
      EXPECT_EQ(ontoFinite, finite);
      if (first >= 20) {
        EXPECT_TRUE(finite);  // the verdict on finite knots too
      }
      for (size_t j = 0; j < 4; ++j) EXPECT_TRUE(SameBits(onto[j], expected.GetKnot(static_cast<int>(j)))) << "knot " << j;
    }
  }
}

}  // namespace
