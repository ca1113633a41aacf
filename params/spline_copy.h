#pragma once
// The spline shape of a scene object: how source evaluation, the node watchers and the
// flow's shape snapshots turn what an object evaluates to into a spline shape of their own.
//
// One rule for all of them: a shape object gives its Bezier splines at t (its polylines as
// corner splines when it cannot make Bezier splines) with its interpolation and rendering
// settings; an object that is no shape object but is or converts to a spline shape gives that
// spline shape. What the callers truly need differently is said by ZR_spline_rules.

#include <memory>

#include "host/base/time.h"

class INode;
class Object;
class ReferenceTarget;
class SplineShape;

// What a node's object evaluates to at a time. A locked object is evaluated through a clone
// of its hierarchy, which `lockedClone` holds: what the evaluation gives may live inside it.
struct ZR_node_evaluation {
  Object* result = nullptr;  // null when the node has no object or the object gives none
  std::unique_ptr<ReferenceTarget> lockedClone;
  bool Locked() const { return lockedClone != nullptr; }
};

// Evaluates `node`'s object at t. Throws what the evaluation throws (EvaluationError for an
// object that cannot give its result).
ZR_node_evaluation EvaluateNodeObject(INode& node, TimeValue t);

struct ZR_spline_rules {
  // A shape object that counts no curves at t: an empty copy (true) or none (false).
  bool keepWithoutCurves = false;
  // A shape object that counts curves but makes no splines: an empty copy (true) or none.
  bool keepWithoutSplines = false;
  // An object that is no shape object: its spline shape used in place, borrowed from the
  // scene, or a converted object taken as it is (true); or always a copy (false). Spline
  // shapes that are no shape object are taken whatever they hold.
  bool useInPlace = false;
  // A spline shape is measured where it lives before it is copied, so that the copy shares
  // its lengths and the shape keeps them for the next build to take over (the flow's
  // snapshots); a copy that is reshaped at once would only drop them (false).
  bool measureInPlace = false;
};

// A spline shape for an evaluated object. `shape` is null when the object gives none;
// `owned` holds `shape` when it is the caller's, and is null when `shape` is borrowed (only
// with `useInPlace`).
struct ZR_spline_of_object {
  SplineShape* shape = nullptr;
  std::unique_ptr<SplineShape> owned;
};

// A shape object whose curves cannot be counted (EvaluationError) gives none. Making the
// splines throws what the object throws (EvaluationError for a shape that cannot give them),
// as does every other fault; nothing is left behind then.
ZR_spline_of_object SplineShapeOf(Object& evaluated, TimeValue t, const ZR_spline_rules& rules);

// A node evaluated again mostly gives the same splines (a rebuild for another parameter):
// those of `now` take over the lengths measured on `earlier`'s, spline by spline, where they
// are the same bit for bit. Either may be null or no spline shape.
void KeepMeasuredLengths(Object* now, const Object* earlier);
