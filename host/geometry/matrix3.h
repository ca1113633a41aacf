#pragma once
// Matrix3: an affine transform stored as four rows: the X, Y and Z axes, then the translation.
//
// Conventions, followed by every operation here and every caller:
// - Points are row vectors and transform as p' = p x M (p.x * X + p.y * Y + p.z * Z + T).
// - A x B applies A first, then B.
// - Rotations are right-handed: a positive angle turns counter-clockwise about the axis when
//   looking from the axis' tip toward the origin (RotateZ(pi/2) takes +X onto +Y).
// - "Rotate", "Translate", "Scale" compose after the current transform (M = M x R);
//   the "Pre" forms compose before it (M = R x M).
// A default-constructed matrix is the identity.

#include "host/geometry/point3.h"
#include "host/geometry/quat.h"

class Matrix3 {
 public:
  Matrix3() { IdentityMatrix(); }
  Matrix3(const Point3& x, const Point3& y, const Point3& z, const Point3& t) : rows_{x, y, z, t} {}

  static Matrix3 Identity() { return Matrix3(); }

  void IdentityMatrix();
  bool IsIdentity() const;

  Point3 GetRow(int i) const { return rows_[i]; }
  void SetRow(int i, const Point3& p) { rows_[i] = p; }
  Point3 GetTrans() const { return rows_[3]; }
  void SetTrans(const Point3& p) { rows_[3] = p; }  // replaces the translation
  void NoTrans() { rows_[3] = Point3(); }           // drops the translation
  void NoScale();                                   // axes to unit length, directions kept
  void NoRot();                                     // axes to the identity's, lengths kept

  void Translate(const Point3& p) { rows_[3] += p; }  // M = M x T(p)
  void PreTranslate(const Point3& p);                 // M = T(p) x M
  void RotateX(float angle);                          // M = M x Rx(angle), radians
  void RotateY(float angle);
  void RotateZ(float angle);
  void PreRotateX(float angle);                       // M = Rx(angle) x M
  void PreRotateY(float angle);
  void PreRotateZ(float angle);
  void SetRotateX(float angle);                       // M = Rx(angle), no translation
  void SetRotateY(float angle);
  void SetRotateZ(float angle);
  void SetScale(const Point3& s);                     // M = S(s), no translation
  // M = M x S(s) on the axes; the translation is scaled too only when `trans` is set.
  void Scale(const Point3& s, bool trans = false);
  void PreScale(const Point3& s);                     // M = S(s) x M

  Point3 PointTransform(const Point3& p) const {  // p x M
    return Point3(p.x * rows_[0].x + p.y * rows_[1].x + p.z * rows_[2].x + rows_[3].x,
                  p.x * rows_[0].y + p.y * rows_[1].y + p.z * rows_[2].y + rows_[3].y,
                  p.x * rows_[0].z + p.y * rows_[1].z + p.z * rows_[2].z + rows_[3].z);
  }
  Point3 VectorTransform(const Point3& v) const {  // p x M without the translation
    return Point3(v.x * rows_[0].x + v.y * rows_[1].x + v.z * rows_[2].x,
                  v.x * rows_[0].y + v.y * rows_[1].y + v.z * rows_[2].y,
                  v.x * rows_[0].z + v.y * rows_[1].z + v.z * rows_[2].z);
  }

  // Inverts in place. A singular (or non-finite) matrix is left unchanged and false returned.
  bool Invert();

  Matrix3& operator*=(const Matrix3& b);  // this = this x b
  bool operator==(const Matrix3& o) const;
  bool Equals(const Matrix3& o, float eps = 1e-6f) const;

 private:
  Point3 rows_[4];
};

Matrix3 operator*(const Matrix3& a, const Matrix3& b);  // applies a first, then b
inline Point3 operator*(const Point3& p, const Matrix3& m) { return m.PointTransform(p); }
inline Point3 VectorTransform(const Matrix3& m, const Point3& v) { return m.VectorTransform(v); }
Matrix3 Inverse(const Matrix3& m);  // see Matrix3::Invert for the singular case

Matrix3 RotateXMatrix(float angle);
Matrix3 RotateYMatrix(float angle);
Matrix3 RotateZMatrix(float angle);
Matrix3 TransMatrix(const Point3& p);
Matrix3 ScaleMatrix(const Point3& s);

// The rotation matrix of a unit quaternion (same sense as the Rotate* functions).
Matrix3 QuatToMatrix(const Quat& q);
// M = R(q) x M: the rotation applied before the current transform.
void PreRotateMatrix(Matrix3& m, const Quat& q);
// M = M x R(q).
void RotateMatrix(Matrix3& m, const Quat& q);

// Euler order codes. The low four bits name the axis sequence; with EULER_RELATIVE the
// angles turn about the moving (already turned) axes instead of the fixed ones.
enum EulerOrder : int {
  EULER_XYZ = 0,  // fixed axes: about X by a[0], then Y by a[1], then Z by a[2]
  EULER_XZY = 1,
  EULER_YZX = 2,  // about Y by a[0], then Z by a[1], then X by a[2]
  EULER_YXZ = 3,
  EULER_ZXY = 4,
  EULER_ZYX = 5,  // about Z by a[0], then Y by a[1], then X by a[2]
  EULER_RELATIVE = 16,
  // 21: about Z by a[0], then about the turned Y by a[1], then about the twice-turned X by
  // a[2]. With (heading, pitch, 0) it turns the local X axis onto the direction of that
  // heading and pitch, a negative pitch lifting X toward +Z.
  EULER_ZYX_RELATIVE = EULER_ZYX | EULER_RELATIVE,
};

// Sets m to the rotation of the three angles (radians) in the given order; the translation
// is cleared. An unknown order code gives the identity.
void EulerToMatrix(const float angles[3], Matrix3& m, int order);
