#pragma once
// A private copy of a source shape at a time, in a new spline shape object.

#include "host/time.h"

class Object;
class SplineShape;

// A new SplineShape the caller owns, with the source's settings and its splines at t, made
// by the rules of params/spline_copy.h. Null when `object` is null or gives no splines at t
// (also when it fails with EvaluationError); every other exception propagates.
SplineShape* SnapshotShape(TimeValue t, Object* object);
