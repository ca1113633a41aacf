#pragma once
// The records of the parameter snapshot: global values, the evaluated shape of one node,
// one element of the list order and one per-node element.
//
// Booleans are 32-bit integers holding 0 or 1. Records are plain values held in Tab
// containers: copying a record copies its pointers, and only the record whose `owned` flag
// is set deletes the shape object it points to (see ClearNodeShape).

#include <cstdint>

#include "host/base/handles.h"
#include "host/geometry/matrix3.h"
#include "host/geometry/point3.h"
#include "host/geometry/quat.h"

class Object;
class ZR_NotifyMgr;

// The evaluated shape of one scene node.
struct ZR_node_shape {
  int32_t owned = 0;  // `shape` was created by the evaluation and is deleted by this record
  int32_t valid = 0;  // the last evaluation produced a usable shape with at least one spline
  INode* node = nullptr;      // the evaluated node (not owned)
  Matrix3 nodeTM;             // the node's object transform (identity unless set)
  Point3 relativePosition;    // position relative to the first source node
  Point3 handle;              // tangent of the node for a path drawn through the nodes
  Object* shape = nullptr;    // the evaluated or converted shape object
  ZR_NotifyMgr* watcher = nullptr;  // owned
  int32_t vertexCount = 0;
  int32_t segmentCount = 0;
};

// Deletes what the record owns (the shape object when `owned`, and the watcher) and empties it.
void ClearNodeShape(ZR_node_shape& record);

// The global values of one refresh. The initial values are those in force before the first
// refresh, and while the object has no parameter block.
struct ZR_flow_values {
  int32_t time = 0;
  float iconSize = 5.0f;
  int32_t selectedNode = -1;
  int32_t reserved101 = -1;
  int32_t reserved102 = -1;
  int32_t reserved103 = 0;
  ZR_node_shape path;
  int32_t linkToSpline = 1;
  int32_t count = 0;
  float spacing = 0.0f;
  int32_t filling = 0;
  int32_t orientationType = 1;
  int32_t sameShapeAxis = 0;
  int32_t samePivot = 0;
  float curvature = 2.0f;
  float amplitude = 1.0f;
  int32_t modulationType = 0;
  int32_t modulationOn = 0;
  int32_t transformSources = 1;
  int32_t exactSpacing = 1;
  int32_t noGaps = 0;
  int32_t flowOff = 0;
  float modulationFrequency = 1.0f;
  float modulationAmplitude = 0.0f;
  float reserved94 = 0.0f;
  float phase = 0.0f;
  float limitStart = 0.0f;
  float limitEnd = 0.0f;
  int32_t pathAxis = 2;
  Point3 modulationScale{100.0f, 100.0f, 100.0f};
};

// One element of the list order.
struct ZR_orders {
  int32_t tabIndex = 0;  // index into NodeList and every per-node table
  int32_t position = 0;  // position in the Shapes list
};

// One per-node element, in list order. The initial values are those of an element appended
// by the per-node synchronisation.
struct ZR_param_values_tab {
  ZR_node_shape source;
  Point3 offset;
  Point3 offsetVector;
  Point3 alignOffset;
  Point3 rotation;                        // degrees
  Point3 size{100.0f, 100.0f, 100.0f};    // percent
  int32_t pivotPosition = 4;
  int32_t reserved124 = 0;
  int32_t pivotType = 0;
  int32_t lockScale = 0;
  Point3 lockedScales{100.0f, 100.0f, 100.0f};
  float pivotVertex = 0.0f;
  int32_t disabled = 0;
  int32_t shapeAxis = 2;
  Quat axisRotation;
  int32_t axisOrder[3] = {0, 1, 2};
  int32_t reverse = 0;
};
