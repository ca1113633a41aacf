// Matrix3, Quat and EulerToMatrix: composition order, rotation sense, inversion, and the
// heading/pitch frame that turns the local X axis onto a path tangent.

#include "host/geometry/matrix3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "host/geometry/quat.h"
#include "tests/host/host_test_util.h"

using hosttest::kPi;
using hosttest::Near;

namespace {

// The first three arguments are the rows that the local X, Y and Z axes map to, and the fourth is
// the translation row.
Matrix3 Affine(const Point3& x, const Point3& y, const Point3& z, const Point3& t) { return Matrix3(x, y, z, t); }

// A random invertible affine matrix: rotation, uneven scale, a shear and a translation.
Matrix3 RandomAffine(std::mt19937& rng) {
  // These ranges keep the matrix well away from singular. The scale determinant is at least 0.3
  // cubed, or 0.027, and the shear determinant is 1 plus the product of the three shears, so at
  // least 0.875. Widening them could make the inversion tests lose precision.
  std::uniform_real_distribution<float> angle(-kPi, kPi), scale(0.3f, 3.0f), shear(-0.5f, 0.5f),
      trans(-50.0f, 50.0f);
  // C++ leaves the evaluation order of these arguments open, so a seed does not fix which
  // component gets which draw. Tests built on this helper compare with computed results, not
  // literals.
  Matrix3 m = ScaleMatrix(Point3(scale(rng), scale(rng), scale(rng)));
  m *= Affine(Point3(1, shear(rng), 0), Point3(0, 1, shear(rng)), Point3(shear(rng), 0, 1), Point3());
  m.RotateX(angle(rng));
  m.RotateY(angle(rng));
  m.RotateZ(angle(rng));
  // Translating last keeps the offset out of the earlier scale, shear and rotations, so it stays
  // within 50 units per axis.
  m.Translate(Point3(trans(rng), trans(rng), trans(rng)));
  return m;
}

Point3 RandomPoint(std::mt19937& rng, float range = 10.0f) {
  std::uniform_real_distribution<float> d(-range, range);
  return Point3(d(rng), d(rng), d(rng));
}

// ---------------------------------------------------------------------------------------------
// Composition and rotation sense

struct CompositionCase {
  const char* name;
  Matrix3 a, b;
  Point3 p, expected;  // p x (A x B): A is applied first
};

// Points are row vectors multiplied from the left, so the leftmost matrix acts first. In the first
// case the origin moves to (1, 0, 0) and then turns to (0, 1, 0); with the order swapped, the
// rotation leaves the origin alone and the result is (1, 0, 0).
TEST(Matrix3Composition, ProductAppliesLeftOperandFirst) {
  const Point3 x = Point3::XAxis;
  const CompositionCase cases[] = {
      {"translate then rotate", TransMatrix(x), RotateZMatrix(kPi / 2), Point3(), Point3(0, 1, 0)},
      {"rotate then translate", RotateZMatrix(kPi / 2), TransMatrix(x), Point3(), Point3(1, 0, 0)},
      {"rotate then translate, off origin", RotateZMatrix(kPi / 2), TransMatrix(x), Point3(1, 0, 0),
       Point3(1, 1, 0)},
      {"scale then translate", ScaleMatrix(Point3(2, 3, 4)), TransMatrix(Point3(1, 1, 1)), Point3(1, 1, 1),
       Point3(3, 4, 5)},
      {"translate then scale", TransMatrix(Point3(1, 1, 1)), ScaleMatrix(Point3(2, 3, 4)), Point3(1, 1, 1),
       Point3(4, 6, 8)},
      {"about X then about Z", RotateXMatrix(kPi / 2), RotateZMatrix(kPi / 2), Point3(0, 1, 0), Point3(0, 0, 1)},
      {"about Z then about X", RotateZMatrix(kPi / 2), RotateXMatrix(kPi / 2), Point3(0, 1, 0), Point3(-1, 0, 0)},
  };
  for (const CompositionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The combined product, two successive transforms and the in-place product must agree, so that
    // callers can choose any of these forms.
    EXPECT_TRUE(Near(c.p * (c.a * c.b), c.expected, 1e-6f));
    EXPECT_TRUE(Near((c.p * c.a) * c.b, c.expected, 1e-6f));
    Matrix3 m = c.a;
    m *= c.b;
    EXPECT_TRUE(Near(c.p * m, c.expected, 1e-6f));
  }
}

TEST(Matrix3Composition, ProductOfRandomMatricesTransformsLikeSuccessiveTransforms) {
  std::mt19937 rng(7);
  for (int i = 0; i < 50; ++i) {
    Matrix3 a = RandomAffine(rng), b = RandomAffine(rng);
    Point3 p = RandomPoint(rng);
    Point3 expected = (p * a) * b;
    // Rounding error grows with the size of the coordinates, and two random transforms can carry a
    // point far out, so the tolerance scales with the expected length.
    EXPECT_TRUE(Near(p * (a * b), expected, 1e-3f * (1.0f + expected.Length())));
    Point3 v = RandomPoint(rng);
    // VectorTransform leaves out the translation, so directions compose through the axis rows
    // alone and the tolerance needs no allowance for large offsets.
    EXPECT_TRUE(Near(VectorTransform(a * b, v), VectorTransform(b, VectorTransform(a, v)), 1e-3f * (1.0f + v.Length())));
  }
}

// Rotate* compose after the current transform, PreRotate* before it.
TEST(Matrix3Composition, RotateAppendsAndPreRotatePrepends) {
  std::mt19937 rng(11);
  for (int axis = 0; axis < 3; ++axis) {
    SCOPED_TRACE(axis);
    Matrix3 base = RandomAffine(rng);
    float angle = 0.7f;
    Matrix3 r = axis == 0 ? RotateXMatrix(angle) : (axis == 1 ? RotateYMatrix(angle) : RotateZMatrix(angle));
    // All three copies start from a matrix with its own axes and translation. That separates the
    // two composition orders and shows that SetRotate* replaces the old contents, translation
    // included, instead of composing with them.
    Matrix3 post = base, pre = base, set = base;
    if (axis == 0) { post.RotateX(angle); pre.PreRotateX(angle); set.SetRotateX(angle); }
    if (axis == 1) { post.RotateY(angle); pre.PreRotateY(angle); set.SetRotateY(angle); }
    if (axis == 2) { post.RotateZ(angle); pre.PreRotateZ(angle); set.SetRotateZ(angle); }
    EXPECT_TRUE(post.Equals(base * r, 1e-5f));
    EXPECT_TRUE(pre.Equals(r * base, 1e-5f));
    EXPECT_TRUE(set.Equals(r, 0.0f));
  }
}

struct AxisTurn {
  const char* name;
  Matrix3 m;
  Point3 from, to;
};

// Right-handed, counter-clockwise seen from the axis tip: X->Y about Z, Y->Z about X, Z->X about Y.
TEST(Matrix3Rotation, QuarterTurnsAreCounterClockwise) {
  // Each axis is checked with two perpendicular vectors. A single vector could land correctly even
  // if the other one were mirrored.
  const AxisTurn cases[] = {
      {"Z: +X to +Y", RotateZMatrix(kPi / 2), Point3::XAxis, Point3::YAxis},
      {"Z: +Y to -X", RotateZMatrix(kPi / 2), Point3::YAxis, -Point3::XAxis},
      {"X: +Y to +Z", RotateXMatrix(kPi / 2), Point3::YAxis, Point3::ZAxis},
      {"X: +Z to -Y", RotateXMatrix(kPi / 2), Point3::ZAxis, -Point3::YAxis},
      {"Y: +Z to +X", RotateYMatrix(kPi / 2), Point3::ZAxis, Point3::XAxis},
      {"Y: +X to -Z", RotateYMatrix(kPi / 2), Point3::XAxis, -Point3::ZAxis},
      {"Z negative: +X to -Y", RotateZMatrix(-kPi / 2), Point3::XAxis, -Point3::YAxis},
  };
  for (const AxisTurn& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(Near(c.from * c.m, c.to, 1e-6f));
  }
  // The member function must turn in the same sense as the free function; starting from identity
  // leaves nothing but its own rotation.
  Matrix3 m;
  m.RotateZ(kPi / 2);
  EXPECT_TRUE(Near(Point3::XAxis * m, Point3::YAxis, 1e-6f));
}

// ---------------------------------------------------------------------------------------------
// Inversion

TEST(Matrix3Invert, RandomAffineMatricesRoundTrip) {
  std::mt19937 rng(2024);
  for (int i = 0; i < 200; ++i) {
    Matrix3 m = RandomAffine(rng);
    Matrix3 inv = m;
    // A refused inversion leaves the matrix as it was, so the comparisons below would be
    // meaningless; ASSERT stops the test here.
    ASSERT_TRUE(inv.Invert()) << "matrix " << i;
    EXPECT_TRUE((m * inv).Equals(Matrix3(), 1e-4f)) << "matrix " << i;
    EXPECT_TRUE((inv * m).Equals(Matrix3(), 1e-4f)) << "matrix " << i;
    // Zero tolerance requires the copying form to give exactly the values of the in-place form.
    EXPECT_TRUE(Inverse(m).Equals(inv, 0.0f));
    Point3 p = RandomPoint(rng, 100.0f);
    EXPECT_TRUE(Near((p * m) * inv, p, 1e-3f)) << "matrix " << i;
  }
}

TEST(Matrix3Invert, KnownInverses) {
  Matrix3 t = TransMatrix(Point3(1, -2, 3));
  ASSERT_TRUE(t.Invert());
  EXPECT_TRUE(t.Equals(TransMatrix(Point3(-1, 2, -3)), 0.0f));

  // (S then T)^-1 = T^-1 then S^-1: the translation is undone before the scale.
  Matrix3 st = ScaleMatrix(Point3(2, 4, 8)) * TransMatrix(Point3(2, 4, 8));
  ASSERT_TRUE(st.Invert());
  // Traced with (1, 1, 1): scaling gives (2, 4, 8) and translating gives (4, 8, 16). The inverse
  // first subtracts (2, 4, 8), then scales by (0.5, 0.25, 0.125), which returns (1, 1, 1).
  EXPECT_TRUE(st.Equals(TransMatrix(Point3(-2, -4, -8)) * ScaleMatrix(Point3(0.5f, 0.25f, 0.125f)), 1e-6f));

  Matrix3 r = RotateZMatrix(0.3f) * TransMatrix(Point3(5, 0, 0));
  ASSERT_TRUE(r.Invert());
  EXPECT_TRUE(r.Equals(TransMatrix(Point3(-5, 0, 0)) * RotateZMatrix(-0.3f), 1e-6f));
}

TEST(Matrix3Invert, SingularOrNonFiniteMatrixIsRefusedAndLeftUnchanged) {
  const float nan = std::nanf("");
  const float inf = INFINITY;
  const Matrix3 cases[] = {
      Affine(Point3(1, 2, 3), Point3(2, 4, 6), Point3(0, 0, 1), Point3(1, 2, 3)),  // dependent rows
      ScaleMatrix(Point3(1, 0, 1)) * TransMatrix(Point3(4, 5, 6)),                // flattened axis
      Affine(Point3(), Point3(), Point3(), Point3(7, 8, 9)),                      // all axes zero
      Affine(Point3(1, 0, 0), Point3(0, 1, 0), Point3(1, 1, 0), Point3()),         // Z in the XY plane
      Affine(Point3(nan, 0, 0), Point3(0, 1, 0), Point3(0, 0, 1), Point3()),
      Affine(Point3(inf, 0, 0), Point3(0, 1, 0), Point3(0, 0, 1), Point3()),
  };
  int index = 0;
  for (const Matrix3& c : cases) {
    SCOPED_TRACE(index++);
    Matrix3 m = c;
    EXPECT_FALSE(m.Invert());
    for (int row = 0; row < 4; ++row) {
      // Compared bit for bit, NaN included.
      Point3 got = m.GetRow(row), want = c.GetRow(row);
      // NaN never equals itself, so a float comparison would fail on an untouched NaN row, and it
      // would also accept a zero whose sign had changed.
      EXPECT_EQ(std::memcmp(&got, &want, sizeof(Point3)), 0) << "row " << row;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Translation and scale

class Matrix3Edits : public ::testing::Test {
 protected:
  // A rotated, unevenly scaled matrix with a translation, so that pre/post order matters.
  Matrix3 m = ScaleMatrix(Point3(2, 3, 0.5f)) * RotateZMatrix(0.4f) * RotateXMatrix(-1.1f) *
              TransMatrix(Point3(3, -4, 5));
  // The origin cancels the axis rows and so exposes the translation alone; the other points
  // exercise the axes as well. Google Test builds a new fixture for each test, and the tests edit
  // a copy because m stays the reference for the expected values.
  const Point3 samples[4] = {Point3(), Point3(1, 2, 3), Point3(-4, 0.5f, 2), Point3(10, -10, 1)};
};

TEST_F(Matrix3Edits, PreTranslateMovesThePointBeforeTheTransform) {
  const Point3 d(1, -2, 0.5f);
  Matrix3 e = m;
  e.PreTranslate(d);
  // The offset itself passes through the axes, so the translation row changes by d transformed as
  // a vector, not by d.
  EXPECT_TRUE(e.Equals(TransMatrix(d) * m, 1e-5f));
  for (const Point3& p : samples) EXPECT_TRUE(Near(p * e, (p + d) * m, 1e-4f));
}

TEST_F(Matrix3Edits, TranslateMovesThePointAfterTheTransform) {
  const Point3 d(1, -2, 0.5f);
  Matrix3 e = m;
  e.Translate(d);
  for (const Point3& p : samples) EXPECT_TRUE(Near(p * e, p * m + d, 1e-4f));
}

TEST_F(Matrix3Edits, PreScaleScalesThePointBeforeTheTransform) {
  // Unequal factors show whether each one reaches its own axis, and the negative one makes sure
  // mirroring is handled.
  const Point3 s(2, 0.5f, -3);
  Matrix3 e = m;
  e.PreScale(s);
  EXPECT_TRUE(e.Equals(ScaleMatrix(s) * m, 1e-5f));
  // Scaling before the transform multiplies the axis rows and never reaches the translation row,
  // hence the exact comparison.
  EXPECT_EQ(e.GetTrans(), m.GetTrans());
  for (const Point3& p : samples) EXPECT_TRUE(Near(p * e, (p * s) * m, 1e-4f));
}

TEST_F(Matrix3Edits, ScaleScalesTheAxesAndTheTranslationOnlyOnRequest) {
  const Point3 s(2, 0.5f, -3);
  Matrix3 axesOnly = m, withTrans = m;
  axesOnly.Scale(s);
  withTrans.Scale(s, true);
  EXPECT_EQ(axesOnly.GetTrans(), m.GetTrans());
  EXPECT_TRUE(withTrans.Equals(m * ScaleMatrix(s), 1e-5f));
  for (const Point3& p : samples) {
    EXPECT_TRUE(Near(p * withTrans, (p * m) * s, 1e-4f));
    // Without the flag the scale acts on the rotated point and the old translation is added
    // afterwards unscaled, so this is not the same as multiplying by a scale matrix.
    EXPECT_TRUE(Near(p * axesOnly, VectorTransform(m, p) * s + m.GetTrans(), 1e-4f));
  }
}

TEST_F(Matrix3Edits, NoScaleMakesUnitAxesKeepingDirectionsAndTranslation) {
  Matrix3 e = m;
  e.NoScale();
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(e.GetRow(i).Length(), 1.0f, 1e-6f);
    // Two unit vectors have a dot product of 1 only when they point the same way, so a flipped
    // axis would give -1 and fail.
    EXPECT_NEAR(DotProd(e.GetRow(i), m.GetRow(i).Normalize()), 1.0f, 1e-6f);
  }
  EXPECT_EQ(e.GetTrans(), m.GetTrans());
}

TEST_F(Matrix3Edits, NoTransDropsOnlyTheTranslation) {
  Matrix3 e = m;
  e.NoTrans();
  EXPECT_EQ(e.GetTrans(), Point3());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(e.GetRow(i), m.GetRow(i));
  for (const Point3& p : samples) EXPECT_TRUE(Near(p * e, VectorTransform(m, p), 1e-5f));
}

TEST_F(Matrix3Edits, NoRotKeepsAxisLengthsOnTheIdentityAxes) {
  Matrix3 e = m;
  e.NoRot();
  for (int i = 0; i < 3; ++i) {
    Point3 expected;
    // Scale is applied first in m, so its rows have lengths 2, 3 and 0.5, and NoRot should leave
    // these on the diagonal.
    expected[i] = m.GetRow(i).Length();
    EXPECT_TRUE(Near(e.GetRow(i), expected, 1e-6f));
  }
  EXPECT_EQ(e.GetTrans(), m.GetTrans());
}

// ---------------------------------------------------------------------------------------------
// Quaternions

TEST(QuatRotation, QuarterTurnAboutZHasTheExpectedComponents) {
  Quat q = QFromAngAxis(kPi / 2, Point3::ZAxis);
  // A unit quaternion holds the axis times the sine of half the angle, then the cosine of half the
  // angle. For 90 degrees both are taken at 45 degrees, about 0.7071.
  EXPECT_TRUE(q.Equals(Quat(0, 0, 0.70710678f, 0.70710678f), 1e-6f));
  // The axis is normalised.
  EXPECT_TRUE(QFromAngAxis(kPi / 2, Point3(0, 0, 5)).Equals(q, 1e-6f));
  // A zero axis has no direction to normalise, so the angle is ignored and the result is no
  // rotation.
  EXPECT_TRUE(QFromAngAxis(1.0f, Point3()).IsIdentity());
}

TEST(QuatRotation, MatrixAgreesWithAxisRotations) {
  for (float angle : {-2.5f, -kPi / 2, -0.3f, 0.0f, 0.3f, kPi / 2, 2.0f, kPi}) {
    SCOPED_TRACE(angle);
    EXPECT_TRUE(QuatToMatrix(QFromAngAxis(angle, Point3::XAxis)).Equals(RotateXMatrix(angle), 1e-6f));
    EXPECT_TRUE(QuatToMatrix(QFromAngAxis(angle, Point3::YAxis)).Equals(RotateYMatrix(angle), 1e-6f));
    EXPECT_TRUE(QuatToMatrix(QFromAngAxis(angle, Point3::ZAxis)).Equals(RotateZMatrix(angle), 1e-6f));
  }
}

TEST(QuatRotation, ProductRotatesByTheRightOperandFirst) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> angle(-kPi, kPi);
  for (int i = 0; i < 30; ++i) {
    Quat a = QFromAngAxis(angle(rng), RandomPoint(rng)), b = QFromAngAxis(angle(rng), RandomPoint(rng));
    // Quaternion products run opposite to matrix products: a * b applies b first, while the matrix
    // product applies its left operand first. The operands therefore swap sides when converting.
    EXPECT_TRUE(QuatToMatrix(a * b).Equals(QuatToMatrix(b) * QuatToMatrix(a), 1e-5f));
    EXPECT_TRUE(QuatToMatrix(a * a.Conjugate()).Equals(Matrix3(), 1e-5f));
  }
}

TEST(QuatRotation, RotateMatrixAndPreRotateMatrixComposeOnTheRightSides) {
  // Uneven scale and an offset make the two sides differ: RotateMatrix also turns the translation,
  // while PreRotateMatrix leaves it in place.
  Matrix3 base = TransMatrix(Point3(1, 2, 3)) * ScaleMatrix(Point3(2, 1, 1));
  Quat q = QFromAngAxis(0.8f, Point3(1, 1, 0));
  Matrix3 post = base, pre = base;
  RotateMatrix(post, q);
  PreRotateMatrix(pre, q);
  EXPECT_TRUE(post.Equals(base * QuatToMatrix(q), 1e-6f));
  EXPECT_TRUE(pre.Equals(QuatToMatrix(q) * base, 1e-6f));
}

// ---------------------------------------------------------------------------------------------
// Euler angles

struct EulerCase {
  int order;
  const char* name;
  // The arguments follow the order of the angle array, not the axis names, so for ZYX the first
  // angle turns about Z. Lambdas without captures convert to this plain function pointer.
  Matrix3 (*expected)(float a, float b, float c);
};

TEST(EulerToMatrix, OrdersEqualTheirProductsOfAxisRotations) {
  const EulerCase cases[] = {
      {EULER_XYZ, "XYZ", [](float a, float b, float c) { return RotateXMatrix(a) * RotateYMatrix(b) * RotateZMatrix(c); }},
      {EULER_YZX, "YZX", [](float a, float b, float c) { return RotateYMatrix(a) * RotateZMatrix(b) * RotateXMatrix(c); }},
      {EULER_ZYX, "ZYX", [](float a, float b, float c) { return RotateZMatrix(a) * RotateYMatrix(b) * RotateXMatrix(c); }},
      // About the moving axes: the fixed-axis rotations in the opposite order.
      {EULER_ZYX_RELATIVE, "ZYX relative",
       [](float a, float b, float c) { return RotateXMatrix(c) * RotateYMatrix(b) * RotateZMatrix(a); }},
  };
  std::mt19937 rng(99);
  std::uniform_real_distribution<float> angle(-kPi, kPi);
  for (const EulerCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < 20; ++i) {
      const float a[3] = {angle(rng), angle(rng), angle(rng)};
      Matrix3 m = TransMatrix(Point3(1, 2, 3));  // cleared by the call
      EulerToMatrix(a, m, c.order);
      EXPECT_TRUE(m.Equals(c.expected(a[0], a[1], a[2]), 1e-6f)) << a[0] << " " << a[1] << " " << a[2];
      EXPECT_EQ(m.GetTrans(), Point3());
    }
  }
}

TEST(EulerToMatrix, FixedAxesTurnInTheOrderGiven) {
  // XYZ with (pi/2, pi/2, 0): Y goes to Z about X, then Z goes to X about Y.
  const float a[3] = {kPi / 2, kPi / 2, 0.0f};
  Matrix3 m;
  EulerToMatrix(a, m, EULER_XYZ);
  // The third angle is zero, so two turns decide the result. X lies on the first axis and stays
  // put, then the turn about Y takes it to -Z.
  EXPECT_TRUE(Near(Point3::YAxis * m, Point3::XAxis, 1e-6f));
  EXPECT_TRUE(Near(Point3::XAxis * m, -Point3::ZAxis, 1e-6f));
  // ZYX with the same angles: X goes to Y about Z, and Y is the axis of the second turn.
  EulerToMatrix(a, m, EULER_ZYX);
  EXPECT_TRUE(Near(Point3::XAxis * m, Point3::YAxis, 1e-6f));
  EXPECT_TRUE(Near(Point3::ZAxis * m, Point3::XAxis, 1e-6f));
}

TEST(EulerToMatrix, UnknownOrderGivesIdentity) {
  const float a[3] = {0.3f, 0.4f, 0.5f};
  for (int order : {6, 15, 22, 32, 64, -1}) {
    // Starting from a rotated and translated matrix proves that an unrecognised order resets the
    // output instead of leaving it alone.
    Matrix3 m = RotateXMatrix(1.0f) * TransMatrix(Point3(1, 1, 1));
    EulerToMatrix(a, m, order);
    EXPECT_TRUE(m.IsIdentity()) << "order " << order;
  }
}

// The frame of a path tangent t: heading atan2(ty, tx), pitch -asin(tz), no roll.
Matrix3 TangentFrame(const Point3& t) {
  // The relative order applies pitch about Y first, then heading about Z. A positive turn about Y
  // takes X towards -Z, so the pitch is negated to make a rising tangent lift the axis: (0.6, 0,
  // 0.8) gives heading 0 and pitch about -53 degrees. The tangent must have unit length, or asin
  // can leave its domain and return NaN.
  const float angles[3] = {std::atan2(t.y, t.x), -std::asin(t.z), 0.0f};
  Matrix3 m;
  EulerToMatrix(angles, m, EULER_ZYX_RELATIVE);
  return m;
}

void ExpectFrameFollowsTangent(const Point3& tangent) {
  Point3 t = tangent.Normalize();
  Matrix3 m = TangentFrame(t);
  EXPECT_TRUE(Near(Point3::XAxis * m, t, 2e-6f));
  // Without roll the local Y axis stays horizontal, and the frame is a rotation.
  Point3 y = Point3::YAxis * m, z = Point3::ZAxis * m;
  // Pitch turns about Y and leaves that axis alone; heading then moves it within the XY plane, so
  // its z stays zero.
  EXPECT_NEAR(y.z, 0.0f, 1e-6f);
  EXPECT_NEAR(y.Length(), 1.0f, 1e-6f);
  // X cross Y must give Z, which rules out a mirrored frame that the length checks would accept.
  EXPECT_TRUE(Near(CrossProd(Point3::XAxis * m, y), z, 2e-6f));
  // This z equals the cosine of the pitch, and asin keeps the pitch within 90 degrees either way,
  // so it cannot go negative beyond rounding.
  EXPECT_GE(z.z, -1e-6f);  // the local Z axis never points below the horizon
}

TEST(EulerToMatrix, HeadingPitchFrameTurnsLocalXOntoTangentsInEveryOctant) {
  for (int sx : {-1, 1})
    for (int sy : {-1, 1})
      for (int sz : {-1, 1})
        for (const Point3& mag : {Point3(1, 1, 1), Point3(3, 1, 0.5f), Point3(0.2f, 2, 1), Point3(1, 0.3f, 2)}) {
          // The magnitudes are positive, so the three signs alone pick the octant. Tangents with
          // negative x matter most for heading, since atan2 has to tell them from their opposites.
          Point3 t(sx * mag.x, sy * mag.y, sz * mag.z);
          SCOPED_TRACE(::testing::Message() << t.x << " " << t.y << " " << t.z);
          ExpectFrameFollowsTangent(t);
        }
}

TEST(EulerToMatrix, HeadingPitchFrameTurnsLocalXOntoRandomTangents) {
  std::mt19937 rng(31337);
  std::normal_distribution<float> d(0.0f, 1.0f);
  int tested = 0;
  while (tested < 500) {
    // Normalising three independent normal draws spreads the directions evenly over the sphere,
    // with no bias towards the corners of a cube.
    Point3 t = Point3(d(rng), d(rng), d(rng)).Normalize();
    // Skipped draws do not count towards the 500. The limit leaves a horizontal part of at least
    // about 0.14 for atan2 and avoids the steep end of asin, where rounding is magnified.
    if (t.LengthSquared() == 0.0f || std::fabs(t.z) > 0.99f) continue;  // near vertical: heading is ill-defined
    SCOPED_TRACE(::testing::Message() << t.x << " " << t.y << " " << t.z);
    ExpectFrameFollowsTangent(t);
    ++tested;
  }
}

TEST(EulerToMatrix, HeadingPitchFrameOnTheAxes) {
  Matrix3 alongX = TangentFrame(Point3::XAxis);
  EXPECT_TRUE(alongX.Equals(Matrix3(), 1e-6f));

  const float heading[3] = {kPi / 2, 0.0f, 0.0f};
  Matrix3 alongY;
  EulerToMatrix(heading, alongY, EULER_ZYX_RELATIVE);
  EXPECT_TRUE(Near(Point3::XAxis * alongY, Point3::YAxis, 1e-6f));
  EXPECT_TRUE(Near(Point3::YAxis * alongY, -Point3::XAxis, 1e-6f));

  // Setting the angles directly tests the vertical turn without going through atan2 and asin.
  const float up[3] = {0.0f, -kPi / 2, 0.0f};
  Matrix3 alongZ;
  EulerToMatrix(up, alongZ, EULER_ZYX_RELATIVE);
  EXPECT_TRUE(Near(Point3::XAxis * alongZ, Point3::ZAxis, 1e-6f));
  // A vertical tangent has no horizontal part, so its heading is arbitrary. Turning about Z cannot
  // move a vertical vector, so the image of local X is still exact enough to check, while the
  // other two rows are left out.
  EXPECT_TRUE(Near(TangentFrame(Point3::ZAxis).GetRow(0), Point3::ZAxis, 1e-6f));
  EXPECT_TRUE(Near(TangentFrame(-Point3::ZAxis).GetRow(0), -Point3::ZAxis, 1e-6f));
}

}  // namespace
