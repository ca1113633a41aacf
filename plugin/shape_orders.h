#pragma once
// One entry per output copy, sorted for the explode tool.

#include "host/geometry/matrix3.h"

struct ZR_Shape_Orders {
  Matrix3 placement;  // the copy's frame on the path
  Matrix3 axisTurn;   // identity turned about Y by a quarter; the same in every entry
  int order = -1;
  int shapeIndex = -1;
  int sectionIndex = -1;
  int splineIndex = -1;
  int copyIndex = -1;  // the copy's spline in the output shape
};
