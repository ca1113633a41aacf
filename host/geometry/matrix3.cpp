/*
 * Builds, composes and inverts affine transforms held as four rows for row vectors: rows 0 to 2
 * are the images of the axes, row 3 the translation. Composition goes through Multiply, whose left
 * operand acts on a point first. Members that append a rotation therefore pass the current matrix
 * on the left, the Pre ones on the right. The free builders return matrices with no translation,
 * except TransMatrix, and the rotation members, quaternion and Euler helpers are made from them.
 * Scaling, PreTranslate and Invert work on the rows directly.
 */
#include "host/geometry/matrix3.h"

#include <cmath>

namespace {

// The 3x3 part of a x b, with b's translation added: the row-vector product.
Matrix3 Multiply(const Matrix3& a, const Matrix3& b) {
  // Gathered apart from both operands, so a caller may assign the product back to either of them.
  Point3 r[4];
  for (int i = 0; i < 3; ++i) r[i] = b.VectorTransform(a.GetRow(i));
  r[3] = b.PointTransform(a.GetRow(3));
  return Matrix3(r[0], r[1], r[2], r[3]);
}

}  // namespace

void Matrix3::IdentityMatrix() {
  rows_[0] = Point3::XAxis;
  rows_[1] = Point3::YAxis;
  rows_[2] = Point3::ZAxis;
  rows_[3] = Point3();
}

bool Matrix3::IsIdentity() const { return *this == Matrix3(); }

// Rows are only brought to unit length: shear, mirroring and the translation stay.
void Matrix3::NoScale() {
  for (int i = 0; i < 3; ++i) rows_[i] = rows_[i].Normalize();
}

// Keeps each row's length on its own axis, so row 0 of (0, 2, 0) becomes (2, 0, 0). Lengths carry
// no sign, so a mirroring is lost.
void Matrix3::NoRot() {
  for (int i = 0; i < 3; ++i) {
    Point3 axis;
    axis[i] = rows_[i].Length();
    rows_[i] = axis;
  }
}

// The offset is applied before the matrix, so it passes through the 3x3 part: with row 0 at (2, 0,
// 0), p = (1, 0, 0) moves the translation by (2, 0, 0).
void Matrix3::PreTranslate(const Point3& p) { rows_[3] += VectorTransform(p); }

// Appended rotations swing the translation about the origin too; the Pre forms leave row 3 as it
// was.
void Matrix3::RotateX(float angle) { *this = Multiply(*this, RotateXMatrix(angle)); }
void Matrix3::RotateY(float angle) { *this = Multiply(*this, RotateYMatrix(angle)); }
void Matrix3::RotateZ(float angle) { *this = Multiply(*this, RotateZMatrix(angle)); }
void Matrix3::PreRotateX(float angle) { *this = Multiply(RotateXMatrix(angle), *this); }
void Matrix3::PreRotateY(float angle) { *this = Multiply(RotateYMatrix(angle), *this); }
void Matrix3::PreRotateZ(float angle) { *this = Multiply(RotateZMatrix(angle), *this); }
void Matrix3::SetRotateX(float angle) { *this = RotateXMatrix(angle); }
void Matrix3::SetRotateY(float angle) { *this = RotateYMatrix(angle); }
void Matrix3::SetRotateZ(float angle) { *this = RotateZMatrix(angle); }
void Matrix3::SetScale(const Point3& s) { *this = ScaleMatrix(s); }

// With `trans` false the translation is kept, which differs from a full product with ScaleMatrix.
void Matrix3::Scale(const Point3& s, bool trans) {
  for (int i = 0; i < 3; ++i) rows_[i] = rows_[i] * s;
  if (trans) rows_[3] = rows_[3] * s;
}

void Matrix3::PreScale(const Point3& s) {
  for (int i = 0; i < 3; ++i) rows_[i] *= s[i];
}

// Returns false with the matrix untouched when there is no usable determinant.
bool Matrix3::Invert() {
  // Cofactors in double precision; the translation follows as -T x A^-1.
  double a[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) a[i][j] = rows_[i][j];
  double c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
  double c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
  double c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
  double det = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
  // Written as a negated comparison so that a NaN determinant is refused along with zero. There is
  // no tolerance: a tiny determinant still passes.
  if (!(std::fabs(det) > 0.0) || !std::isfinite(det)) return false;
  // The cofactors transposed, not yet divided by the determinant.
  double inv[3][3] = {
      {c00, a[0][2] * a[2][1] - a[0][1] * a[2][2], a[0][1] * a[1][2] - a[0][2] * a[1][1]},
      {c01, a[0][0] * a[2][2] - a[0][2] * a[2][0], a[0][2] * a[1][0] - a[0][0] * a[1][2]},
      {c02, a[0][1] * a[2][0] - a[0][0] * a[2][1], a[0][0] * a[1][1] - a[0][1] * a[1][0]}};
  // Copied because row 3 is overwritten one component at a time while each sum still needs all
  // three old values. A uniform scale of 2 with translation (4, 0, 0) inverts to 0.5 and (-2, 0,
  // 0).
  double t[3] = {rows_[3].x, rows_[3].y, rows_[3].z};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) rows_[i][j] = static_cast<float>(inv[i][j] / det);
  }
  for (int j = 0; j < 3; ++j) {
    double s = 0.0;
    for (int k = 0; k < 3; ++k) s += t[k] * inv[k][j] / det;
    rows_[3][j] = static_cast<float>(-s);
  }
  return true;
}

Matrix3& Matrix3::operator*=(const Matrix3& b) { return *this = Multiply(*this, b); }

bool Matrix3::operator==(const Matrix3& o) const {
  for (int i = 0; i < 4; ++i)
    if (rows_[i] != o.rows_[i]) return false;
  return true;
}

bool Matrix3::Equals(const Matrix3& o, float eps) const {
  for (int i = 0; i < 4; ++i)
    if (!rows_[i].Equals(o.rows_[i], eps)) return false;
  return true;
}

Matrix3 operator*(const Matrix3& a, const Matrix3& b) { return Multiply(a, b); }

// A matrix that Invert refuses comes back as an unchanged copy.
Matrix3 Inverse(const Matrix3& m) {
  Matrix3 r = m;
  r.Invert();
  return r;
}

// Angles are in radians; a positive quarter turn takes y to z here, z to x in RotateYMatrix and x
// to y in RotateZMatrix.
Matrix3 RotateXMatrix(float angle) {
  float c = std::cos(angle), s = std::sin(angle);
  return Matrix3(Point3(1, 0, 0), Point3(0, c, s), Point3(0, -s, c), Point3());
}

Matrix3 RotateYMatrix(float angle) {
  float c = std::cos(angle), s = std::sin(angle);
  return Matrix3(Point3(c, 0, -s), Point3(0, 1, 0), Point3(s, 0, c), Point3());
}

Matrix3 RotateZMatrix(float angle) {
  float c = std::cos(angle), s = std::sin(angle);
  return Matrix3(Point3(c, s, 0), Point3(-s, c, 0), Point3(0, 0, 1), Point3());
}

Matrix3 TransMatrix(const Point3& p) {
  Matrix3 m;
  m.SetTrans(p);
  return m;
}

Matrix3 ScaleMatrix(const Point3& s) {
  return Matrix3(Point3(s.x, 0, 0), Point3(0, s.y, 0), Point3(0, 0, s.z), Point3());
}

// Expects a unit quaternion, as nothing is normalized here. For (0, 0, 0.7071, 0.7071) row 0 comes
// to about (0, 1, 0), as RotateZMatrix gives for a quarter turn.
Matrix3 QuatToMatrix(const Quat& q) {
  // Row i is the image of basis vector i under the rotation.
  float x = q.x, y = q.y, z = q.z, w = q.w;
  return Matrix3(Point3(1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y)),
                 Point3(2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x)),
                 Point3(2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y)), Point3());
}

void PreRotateMatrix(Matrix3& m, const Quat& q) { m = Multiply(QuatToMatrix(q), m); }
void RotateMatrix(Matrix3& m, const Quat& q) { m = Multiply(m, QuatToMatrix(q)); }

void EulerToMatrix(const float angles[3], Matrix3& m, int order) {
  auto axisMatrix = [](int axis, float angle) {
    return axis == 0 ? RotateXMatrix(angle) : (axis == 1 ? RotateYMatrix(angle) : RotateZMatrix(angle));
  };
  static constexpr int kSequences[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};
  int sequence = order & ~EULER_RELATIVE;
  // Sequences past 5 or stray high bits give the identity, before the table is indexed.
  if (sequence < 0 || sequence > 5 || (order & ~(EULER_RELATIVE | 0xF)) != 0) {
    m.IdentityMatrix();
    return;
  }
  const int* axes = kSequences[sequence];
  // Angles follow the sequence, not the axes: order 1 is x, z, y, so angles[1] turns about z.
  Matrix3 r[3] = {axisMatrix(axes[0], angles[0]), axisMatrix(axes[1], angles[1]), axisMatrix(axes[2], angles[2])};
  // Fixed axes apply a[0] first; turning about the moving axes is the same rotations taken
  // about the fixed axes in the opposite order.
  m = (order & EULER_RELATIVE) ? Multiply(Multiply(r[2], r[1]), r[0]) : Multiply(Multiply(r[0], r[1]), r[2]);
}
