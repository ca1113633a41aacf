#pragma once
// GraphicsWindow: what a viewport offers to objects that draw themselves in it.
//
// Drawing calls take points in object space; the current transform carries them into the
// world. Outside pick mode every call records what it drew, in world space, so that tests
// and pictures can see it (drawn()). In pick mode (GW_PICK in the render limits) nothing is
// recorded: with a hit region set, each call instead projects its primitive onto the screen
// and tests it against the region (host/graphics/hit_region.h); a hit sets the hit code and lowers
// the hit distance. One call is one primitive: a polyline, a segment list (startSegments to
// endSegments), a marker or a mesh, and is judged on its own: in a window pick one primitive
// inside is a hit even when another lies across the edge. Hits gather until clearHitCode.
//
// A world point p lands in the view at v = p x worldToView; the view's x runs to the right of
// the screen, its y up and its z toward the eye. The view is orthographic unless made a
// perspective view:
// - orthographic (setView): on the screen at x = v.x * zoom + width / 2,
//   y = height / 2 - v.y * zoom; every line of sight runs along the view's z axis.
// - perspective (setPerspectiveView): the eye is at the view's origin looking down its -z
//   axis; a point at depth d = -v.z lands at x = width / 2 + focal * v.x / d,
//   y = height / 2 - focal * v.y / d. Points nearer the eye than kNearDepth, or behind it,
//   are projected as if at that depth, and hit testing leaves out every part that has one.
// Drawing, hit testing and screen-to-plane all go through the same projection. A new window
// looks down on the world XY plane (identity view, orthographic) at zoom 1, 640 x 480 pixels.

#include <limits>
#include <utility>
#include <vector>

#include "host/geometry/box3.h"
#include "host/geometry/matrix3.h"
#include "host/geometry/mesh.h"
#include "host/geometry/point3.h"
#include "host/geometry/poly_shape.h"
#include "host/graphics/graphics_types.h"
#include "host/graphics/hit_region.h"

// Render limits.
inline constexpr int GW_ILLUM = 0x2;
inline constexpr int GW_WIREFRAME = 0x4;
inline constexpr int GW_Z_BUFFER = 0x20;
inline constexpr int GW_PICK = 0x1000;

// Arguments of GetUIColor.
inline constexpr int UI_COLOR_SELECTION = 0;
inline constexpr int UI_COLOR_SUBSELECTION = 1;

// The colour the interface uses for `which`: the selection is white, the sub-selection
// red, and anything else grey.
Color GetUIColor(int which);

// One recorded primitive, in world space.
// - Marker: one point. Segments: two points per visible segment. Polyline: its points, the
//   last joined back to the first when `closed`. Mesh: three points per face.
struct Drawn {
  enum Kind { Marker, Segments, Polyline, Mesh } kind = Marker;
  std::vector<Point3> points;
  Color color;  // the material's diffuse colour when it was drawn
  int markerType = 0;
  bool closed = false;
};

// Takes what a window draws outside pick mode, each primitive as it is drawn, in place of
// the window's record (GraphicsWindow::setSink). The primitive is the window's own storage,
// valid for the call only: a sink that keeps the points copies them.
class DrawnSink {
 public:
  virtual void Take(const Drawn& d) = 0;

 protected:
  ~DrawnSink() = default;
};

class GraphicsWindow {
 public:
  using Drawn = ::Drawn;

  void setTransform(const Matrix3& objToWorld) { tm_ = objToWorld; }
  Matrix3 getTransform() const { return tm_; }

  // The current material; lines and markers take its diffuse colour.
  Material* getMaterial() { return &material_; }
  void setMaterial(const Material& m) { material_ = m; }

  // GW_* bits; a new window has GW_ILLUM | GW_Z_BUFFER.
  int getRndLimits() const { return limits_; }
  void setRndLimits(int limits) { limits_ = limits; }

  // Keeps a copy of the region; null removes it. getHitRegion gives the copy, or null.
  void setHitRegion(const HitRegion* hr);
  const HitRegion* getHitRegion() const { return hasRegion_ ? &region_ : nullptr; }
  void clearHitCode();
  bool checkHitCode() const { return hit_; }
  // Screen pixels from the region to the closest hit since clearHitCode; the largest float
  // when nothing was hit.
  float getHitDistance() const { return hitDistance_; }
  // False when nothing drawn within this world box can hit the region: the box, seen on
  // the screen, lies wholly outside the region's own box (a quick rejection, for a caller
  // that knows where a primitive lies before it makes its points). True without a region,
  // for a box that is not finite, and for one not wholly in front of the eye.
  bool mayTouchRegion(const Box3& world) const;

  void marker(const Point3& p, int type);
  // A segment list: segments between startSegments and endSegments form one primitive.
  // Invisible segments are neither recorded nor tested. A segment without startSegments
  // opens a list; startSegments on an open list ends it first.
  void startSegments();
  void segment(const Point3* twoPoints, int visible);
  void endSegments();
  // `count` points of `pts`; a count below 1 draws nothing.
  void polyline(int count, const Point3* pts, bool closed);
  // The same, with the points of an interpolated line.
  void polyline(int count, const PolyPt* pts, bool closed);
  // Faces whose indexes fall outside the mesh's vertices are skipped. The mesh is recorded
  // with mat's diffuse colour; the current material is left alone.
  void renderMesh(const Mesh& m, const Material& mat);

  // Where drawing goes outside pick mode: the window's record (null, as a new window has
  // it), or `sink`, when the window records nothing. The caller keeps the sink alive while
  // it is set.
  void setSink(DrawnSink* sink) { sink_ = sink; }
  DrawnSink* getSink() const { return sink_; }
  // The primitives drawn outside pick mode since the window was made, recorded or sunk.
  size_t drawnCount() const { return drawnCount_; }

  const std::vector<Drawn>& drawn() const { return drawn_; }
  void clearDrawn() { drawn_.clear(); }
  // What was recorded, handed over; the window's record is empty afterwards.
  std::vector<Drawn> takeDrawn() { return std::exchange(drawn_, {}); }

  // An orthographic view. A zoom that is not a positive finite number counts as 1; a
  // singular worldToView maps screen points back as if it were the identity.
  void setView(const Matrix3& worldToView, float zoom, int width, int height);
  // A perspective view with the focal length in pixels; one that is not a positive finite
  // number counts as the width. A singular worldToView maps back as above.
  void setPerspectiveView(const Matrix3& worldToView, float focal, int width, int height);
  bool isPerspective() const { return perspective_; }
  Matrix3 getWorldToView() const { return worldToView_; }
  float getZoom() const { return zoom_; }    // orthographic views
  float getFocal() const { return focal_; }  // perspective views
  int getWidth() const { return width_; }
  int getHeight() const { return height_; }

  // The screen position of a world point, with its fraction, and rounded to the pixel.
  Point2 worldToScreenF(const Point3& p) const;
  IPoint2 worldToScreen(const Point3& p) const;
  // Whether a world point lies at least kNearDepth in front of the eye (always, in an
  // orthographic view).
  bool inFront(const Point3& p) const;
  // The point of the plane z = 0 of `plane` (in world space; null: the world XY plane) seen
  // at screen point s. When the line of sight runs along the plane (within about 1e-5
  // radians), the foot on the plane of where it starts (the screen point's place in the
  // view's z = 0 plane; in a perspective view, the eye) is given instead; so it is in a
  // perspective view when the line of sight meets the plane only behind the eye.
  Point3 screenToWorldOnPlane(IPoint2 s, const Matrix3* plane = nullptr) const;

  static constexpr float kNearDepth = 1e-3f;

 private:
  bool Picking() const { return (limits_ & GW_PICK) != 0; }
  // Records `d` (moved from), hands it to the sink, or in pick mode tests it against the
  // region.
  void Emit(Drawn& d);
  void Test(Drawn::Kind kind, const std::vector<Point3>& points, bool closed);
  // A polyline of `count` points, the i-th at point(i) in object space.
  template <class PointAt>
  void Polyline(int count, PointAt point, bool closed);

  Matrix3 tm_;
  Material material_;
  int limits_ = GW_ILLUM | GW_Z_BUFFER;
  HitRegion region_;
  bool hasRegion_ = false;
  bool hit_ = false;
  float hitDistance_ = std::numeric_limits<float>::max();
  bool segmentsOpen_ = false;
  std::vector<Point3> segments_;  // world points of the open segment list
  std::vector<Drawn> drawn_;
  DrawnSink* sink_ = nullptr;
  size_t drawnCount_ = 0;
  Drawn sunk_;  // the storage of the primitives handed to the sink, reused
  std::vector<Point3> picked_;  // the world points of the primitive tested in pick mode
  std::vector<Point2> screen_;  // and their screen points
  std::vector<bool> front_;     // and whether each lies in front of the eye
  Matrix3 worldToView_, viewToWorld_;
  bool perspective_ = false;
  float zoom_ = 1.0f;
  float focal_ = 640.0f;
  int width_ = 640, height_ = 480;
};
