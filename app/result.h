#pragma once
// What one build of a scene gives, object by object: the data the result writers turn into
// the result file, a picture or polylines.

#include <string>
#include <vector>

#include "host/bezier_shape.h"
#include "host/matrix3.h"
#include "host/time.h"

namespace tressor {

// One entry of an object's sorted copy table.
struct CopyRecord {
  int copy = 0;  // the copy's spline in the output shape
  int section = -1;
  int order = -1;
  int shape = -1;
  int spline = -1;
  Matrix3 placement;
};

struct ObjectResult {
  std::string name;                // the object's node
  Matrix3 transform;               // the node transform (world)
  const BezierShape* shape = nullptr;           // the output, in object space
  const BezierShape* path = nullptr;            // what the path overlay shows, object space
  const BezierShape* keyCopies = nullptr;
  const BezierShape* selectedCopies = nullptr;
  std::vector<CopyRecord> copies;  // in sorted order
  InterpSettings interp;           // the object's interpolation (steps -1: adaptive)
};

struct BuildResult {
  TimeValue time = 0;
  std::vector<ObjectResult> objects;
};

}  // namespace tressor
