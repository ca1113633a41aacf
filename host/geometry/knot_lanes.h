#pragma once
// KnotLanes: a knot's point and handles as three vectors of four float lanes, x, y and z in
// lanes 0 to 2, for the passes that run over every knot of large results (blends, transforms,
// the finiteness check).
//
// Lane by lane the vectors take the same IEEE single-precision operations, in the same order,
// as the Point3 arithmetic they stand for (builds use -ffp-contract=off, so no product is fused
// into a sum): every x, y and z comes out with the same bits. Lane 3 carries whatever float lies
// next in the knot; it is computed along and never stored on its own, as every store that
// writes it is overwritten by the next one. A NaN comes out a NaN, though not always with the
// sign the scalar code gives it: which operand's NaN a sum passes on follows the order the
// compiler puts the operands in, in either code.

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "host/geometry/matrix3.h"
#include "host/geometry/spline_knot.h"

using Float4 = float __attribute__((vector_size(16)));
using Int4 = int32_t __attribute__((vector_size(16)));

struct KnotLanes {
  Float4 point, in, out;
};

namespace knot_lanes {

// A knot is its two 16-bit types, then its point, in handle and out handle: nine floats from
// byte 4 to its end. A load of 16 bytes at the point, at the in handle and 16 bytes before the
// end stays inside the knot.
static_assert(sizeof(Point3) == 3 * sizeof(float) && sizeof(SplineKnot) == 2 * sizeof(int16_t) + 3 * sizeof(Point3),
              "a knot is its types and nine floats");

inline const char* Floats(const SplineKnot& k) { return reinterpret_cast<const char*>(&k.Knot()); }

}  // namespace knot_lanes

inline KnotLanes LoadLanes(const SplineKnot& k) {
  const char* f = knot_lanes::Floats(k);
  Float4 point, in, tail;
  std::memcpy(&point, f, sizeof point);      // point, in.x
  std::memcpy(&in, f + 12, sizeof in);       // in, out.x
  std::memcpy(&tail, f + 20, sizeof tail);   // in.z, out
  return {point, in, __builtin_shuffle(tail, Int4{1, 2, 3, 0})};
}

// Writes the point and handles of k; its types stay.
inline void StoreLanes(const KnotLanes& l, SplineKnot& k) {
  // The knot itself is not const: only its accessor is.
  char* f = const_cast<char*>(knot_lanes::Floats(k));
  const Float4 tail = __builtin_shuffle(l.in, l.out, Int4{2, 4, 5, 6});  // in.z, out
  std::memcpy(f, &l.point, sizeof l.point);
  std::memcpy(f + 12, &l.in, sizeof l.in);
  std::memcpy(f + 20, &tail, sizeof tail);
}

// Lanes 0 to 2 set where a component is not finite (its exponent bits all set).
inline Int4 NotFiniteLanes(const KnotLanes& l) {
  constexpr int32_t kExponent = 0x7f800000;
  const auto notFinite = [](Float4 v) { return (std::bit_cast<Int4>(v) & kExponent) == kExponent; };
  return (notFinite(l.point) | notFinite(l.in) | notFinite(l.out)) & Int4{-1, -1, -1, 0};
}

// A matrix's rows as lanes, lane 3 zero. p x M is, lane by lane,
// ((x * row0 + y * row1) + z * row2) + row3, the order of Matrix3::PointTransform.
struct MatrixLanes {
  Float4 rows[4] = {};

  MatrixLanes() = default;
  explicit MatrixLanes(const Matrix3& m) {
    for (int i = 0; i < 4; ++i) {
      const Point3 r = m.GetRow(i);
      rows[i] = Float4{r.x, r.y, r.z, 0.0f};
    }
  }

  Float4 PointTransform(Float4 p) const {
    const Float4 x = __builtin_shuffle(p, Int4{0, 0, 0, 0}), y = __builtin_shuffle(p, Int4{1, 1, 1, 1}),
                 z = __builtin_shuffle(p, Int4{2, 2, 2, 2});
    return x * rows[0] + y * rows[1] + z * rows[2] + rows[3];
  }
};

// A run of matrices a knot goes through in turn (row vectors: p x ms[0] x ms[1] ...), as
// lanes, each run of identities in it applied as + 0. A product with the identity,
// x * 1 + y * 0 + z * 0 + 0, is x + 0 for finite points (-0 becomes +0), and a point with a
// component that is not finite keeps one through any product: the same points where they are
// finite. The steps of a few matrices (a copy's frame takes four) need no allocation.
class TransformLanes {
 public:
  TransformLanes(const Matrix3* const* ms, int count) {
    if (count > kFew) many_.resize(static_cast<size_t>(count));
    Step* const steps = count > kFew ? many_.data() : few_;
    for (int i = 0; i < count; ++i) {
      if (!BitIdentity(*ms[i])) steps[n_++] = Step{false, MatrixLanes(*ms[i])};
      else if (n_ == 0 || !steps[n_ - 1].addZero) steps[n_++] = Step{true, MatrixLanes()};
    }
    steps_ = steps;
  }
  // One matrix, multiplied by whatever it is: an identity too.
  explicit TransformLanes(const Matrix3& m) : n_(1) { few_[0] = Step{false, MatrixLanes(m)}; }
  TransformLanes(const TransformLanes&) = delete;
  TransformLanes& operator=(const TransformLanes&) = delete;

  void Apply(KnotLanes& l) const {
    for (int i = 0; i < n_; ++i) {
      const Step& s = steps_[i];
      if (s.addZero) {
        l.point += 0.0f;
        l.in += 0.0f;
        l.out += 0.0f;
      } else {
        l.point = s.m.PointTransform(l.point);
        l.in = s.m.PointTransform(l.in);
        l.out = s.m.PointTransform(l.out);
      }
    }
  }

 private:
  struct Step {
    bool addZero = false;
    MatrixLanes m;
  };
  // The identity to the bit: every entry +0 or 1.
  static bool BitIdentity(const Matrix3& m) {
    const Matrix3 identity;
    for (int i = 0; i < 4; ++i) {
      const Point3 a = m.GetRow(i), b = identity.GetRow(i);
      if (std::bit_cast<uint32_t>(a.x) != std::bit_cast<uint32_t>(b.x) ||
          std::bit_cast<uint32_t>(a.y) != std::bit_cast<uint32_t>(b.y) ||
          std::bit_cast<uint32_t>(a.z) != std::bit_cast<uint32_t>(b.z))
        return false;
    }
    return true;
  }

  static constexpr int kFew = 8;
  Step few_[kFew];
  std::vector<Step> many_;
  const Step* steps_ = few_;
  int n_ = 0;
};
