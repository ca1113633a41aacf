#pragma once
// What one build of a scene gives, object by object: the data the result writers turn into
// the result file, a picture or polylines.

#include <optional>
#include <string>
#include <vector>

#include "host/base/time.h"
#include "host/geometry/bezier_shape.h"
#include "host/geometry/matrix3.h"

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

// A remark on what an object made, for standard error: the JSON pointer of what it is
// about ("/tressors/0", "/tressors/0/sources/1") and the text.
struct Remark {
  std::string where;
  std::string what;
  bool operator==(const Remark&) const = default;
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
  // Set when the object made nothing because its output would not fit in the memory
  // budget: the object's pointer and what it would have needed.
  std::optional<Remark> refusal;
  std::vector<Remark> warnings;    // why it made no copy, which sources it dropped
};

struct BuildResult {
  TimeValue time = 0;
  std::vector<ObjectResult> objects;
};

}  // namespace tressor
