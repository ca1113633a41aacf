#pragma once
// BezierShape: an ordered list of splines that the shape owns.
//
// Ownership: AddSpline and InsertSpline take the spline given and delete it with the shape;
// GetSpline lends a pointer that lives until the spline is deleted or the shape emptied.
// Copies (constructor, assignment, CopyShapeDataFrom) are deep. Indexes outside the list
// raise TabIndexError.

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "host/base/time.h"
#include "host/geometry/box3.h"
#include "host/geometry/matrix3.h"
#include "host/geometry/spline3d.h"

class PolyLine;
class PolyShape;

// Interpolation of splines into polylines.
struct InterpSettings {
  int steps = 6;          // points inserted inside each segment
  bool optimize = true;   // straight segments get no inner points
  bool adaptive = false;  // subdivide by flatness instead of a fixed step count

  bool operator==(const InterpSettings&) const = default;
};

class BezierShape {
 public:
  BezierShape() = default;
  BezierShape(const BezierShape& o) { CopyShapeDataFrom(o); }
  BezierShape& operator=(const BezierShape& o);
  BezierShape& operator=(const PolyShape& p);  // each polyline becomes a spline of corner knots
  BezierShape(BezierShape&&) noexcept = default;
  BezierShape& operator=(BezierShape&&) noexcept = default;
  ~BezierShape() = default;

  int SplineCount() const { return static_cast<int>(splines_.size()); }
  Spline3D* GetSpline(int i) const;

  Spline3D* NewSpline(int itype = KTYPE_CORNER, int dtype = KTYPE_BEZIER, int ptype = PARAM_SIMPLE);
  int AddSpline(Spline3D* s);                 // appends; returns its index
  Spline3D* InsertSpline(Spline3D* s, int where);  // before index `where` (0 .. SplineCount())
  void DeleteSpline(int i);
  void NewShape();  // deletes every spline and clears the selection
  // Hands every spline over, in order, and clears the selection: the shape is left as
  // NewShape leaves it. The selection sets' storage is kept for the splines added next
  // (UpdateSels gives it to them), so a shape rebuilt in place does not allocate it again.
  std::vector<std::unique_ptr<Spline3D>> TakeSplines();

  // Deep copy of the splines, the interpolation settings and the selection.
  void CopyShapeDataFrom(const BezierShape& o);

  // Makes the selection sets match the splines: one bit per vertex, per segment, per spline.
  // Existing bits are kept where their spline and index still exist.
  void UpdateSels(int save = 0);
  // UpdateSels of several shapes at once (each one once), their splines shared out together
  // over the worker threads. With `beside`, the calling thread runs it meanwhile
  // (ParallelForBeside): work of the caller's own that touches none of the shapes' sets.
  static void UpdateSels(std::initializer_list<BezierShape*> shapes, const std::function<void()>& beside = {});
  void InvalidateGeomCache();

  void Transform(const Matrix3& m);
  // Box of every spline's curve under tm (identity when null); replaces `box`.
  void GetBoundingBox(Box3& box, const Matrix3* tm = nullptr) const;
  // Box of every knot and handle (the control cage) under tm; replaces `box`.
  void GetDeformBBox(TimeValue t, Box3& box, const Matrix3* tm = nullptr, bool useSel = false) const;

  // Reverses spline `i` (see Spline3D::Reverse for keepZero).
  void Reverse(int i, bool keepZero = true);

  // Polylines of every spline; steps < 0 uses this shape's interpolation settings.
  void MakePolyShape(PolyShape& out, int steps = -1, bool optimize = false) const;

  InterpSettings interp;
  std::vector<std::vector<bool>> vertSel;  // per spline, 3 x knots
  std::vector<std::vector<bool>> segSel;   // per spline, one per segment
  std::vector<bool> polySel;               // one per spline

 private:
  // Emptied selection sets kept by TakeSplines. Storage only: never part of the shape's value,
  // so copies start without it.
  struct SpareSelections {
    std::vector<std::vector<bool>> vert, seg;
    SpareSelections() = default;
    SpareSelections(const SpareSelections&) {}
    SpareSelections& operator=(const SpareSelections&) { return *this; }
    SpareSelections(SpareSelections&&) noexcept = default;
    SpareSelections& operator=(SpareSelections&&) noexcept = default;
  };

  std::vector<std::unique_ptr<Spline3D>> splines_;
  SpareSelections spareSels_;
};

// Polyline of one spline with `steps` inner points per segment (optimize: none on straight
// segments; adaptive: by flatness, steps ignored). Appends to `out`.
void InterpolateSpline(const Spline3D& s, const InterpSettings& settings, PolyShape& out);
// The same polyline into `line`, replacing what it held (its storage is kept for reuse).
void InterpolateSpline(const Spline3D& s, const InterpSettings& settings, PolyLine& line);
