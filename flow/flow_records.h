#pragma once
// The records of one flow build. All tables are Tab containers of plain records; a record
// that may own a heap object carries the pointer and an `owned` flag. A stage fills a local
// record with `owned` 0, appends it, and sets `owned` on the appended element, which alone
// deletes the object (ZR_Flow_builder::Destroy).

#include "host/geometry/matrix3.h"
#include "host/geometry/point3.h"

class BezierShape;
class SplineShape;
class Spline3D;

// The most morphs one spline pair of a section makes.
inline constexpr int kMaxMorphsPerPair = 100000;

// One source shape as the flow uses it.
struct ZR_Shape_for_flow {
  SplineShape* shape = nullptr;  // private snapshot of the source at the build time
  Point3 rotation;               // degrees
  Point3 offsetVector;           // translation after the copy's rotation
  Point3 alignOffset;            // translation before the copy's rotation
  float gap = 0.0f;              // percent of the free room by which the shape moves along the path
  int owned = 0;                 // the record deletes `shape`
  int shapeIndex = -1;           // index of the source in the per-node table
};

// The stretch of one path spline between two consecutive shapes.
struct ZR_Flow_section {
  ZR_Shape_for_flow* start = nullptr;  // owned, with its own owned snapshot
  ZR_Shape_for_flow* end = nullptr;    // likewise
  int pathSpline = -1;
  float position = 0.0f;  // arc length of the start along the path spline
  float length = 0.0f;    // arc length from start to end
  int count = 0;          // morphs inside the section
  float spacing = 0.0f;   // arc length between consecutive copies
};

// The shape of a section end's snapshot (`start` or `end`, never null); null when the
// source gave none.
const BezierShape* SectionEndShape(const ZR_Shape_for_flow* end);

// The two shapes that the section stage places in one step, one from each end.
struct ZR_int_interval {
  int first = 0;
  int last = 0;
};

// One copy: one output spline.
struct ZR_Spline {
  Spline3D* spline = nullptr;  // in the source's space until emission
  int owned = 0;
  Point3 rotation;       // degrees
  Point3 offsetVector;
  Point3 alignOffset;
  Point3 point;          // path point at `position`
  Point3 tangent;        // path tangent at `position`, normalised at placement
  int pathSpline = -1;
  float position = 0.0f;
  int segment = -1;
  float segmentPosition = 0.0f;
  float segmentFraction = 0.0f;  // of the segment's arc length
  float heading = 0.0f;   // of a full orientation's frame, carried in copy order
  Matrix3 placement;
  Matrix3 rotationMatrix;
  bool isKey = false;
  int shapeIndex = -1;   // source index for key copies, -1 for morphs
  int splineIndex = -1;  // spline of the key shape, or spline pair of a morph
  int sectionIndex = -1;
  int order = -1;        // negative for key copies, 0 .. N-1 for morphs
};
