#pragma once
// A private copy of a source shape at a time, in a new spline shape object.

#include "host/base/time.h"

class Object;
class SplineShape;

// Null when `object` is null, gives no spline shape, or has no curves at t (also when
// counting them fails with EvaluationError). Otherwise a new SplineShape the caller owns,
// with the source's shape settings and its splines at t (made by params/spline_copy.h),
// empty when a source that counts curves makes none. Any other exception from counting,
// and every exception from making the splines, propagates.
SplineShape* SnapshotShape(TimeValue t, Object* object);
