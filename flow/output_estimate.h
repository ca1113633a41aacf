#pragma once
// The memory a flow build will hold, estimated from counts before it is taken.
//
// Two moments: before the section stage, the cost of the sections themselves (every section
// end carries its own snapshot of a shape) and of the path's length tables; after it, that
// plus every copy the sections will make. A copy is counted once in the builder (the output
// shape takes that spline over) and once in a display shape, with the records that go with it (its
// ZR_Spline, the sorted copy table, the output's selection sets). Counts are upper bounds:
// a morph is counted with the knots of the larger spline of its pair, plus the knot that
// opening a closed spline adds, and copies that cannot be placed are counted too.
//
// Counts are doubles: a hostile scene can ask for more knots than a 64-bit integer holds.

#include <cstdint>

#include "host/base/tab.h"

class BezierShape;
struct ZR_Flow_section;
struct ZR_Shape_for_flow;

struct ZR_Output_estimate {
  double copies = 0.0;  // output splines
  double knots = 0.0;   // their knots in all
  double bytes = 0.0;   // what the build holds at its peak, its own tables included

  // Bytes as a whole number, saturated.
  uint64_t Bytes() const;
};

// Why a build made nothing: what it would have needed, and what the budget had left.
struct ZR_Build_refusal {
  enum Stage { Inputs, Sections, Output };
  Stage stage = Output;  // what did not fit: the copies evaluation makes of the path and
                         // the sources, the sections, or the output
  ZR_Output_estimate needed;
  uint64_t available = 0;
};

// Before the path and the sources are evaluated: the copies that evaluation makes of
// each shape (the snapshot's, its working copy, the node watcher's, the flow's or the
// bounds'). Shapes that cannot be sized without evaluating them are left out.
ZR_Output_estimate EstimateEvaluation(const Tab<const BezierShape*>& inputs);

// Before the section stage: `path` is the flow path, `shapes` the shape stage's records.
ZR_Output_estimate EstimateSections(const BezierShape& path, const Tab<ZR_Shape_for_flow>& shapes);
// After it: EstimateSections plus every key copy and morph of `sections`.
ZR_Output_estimate EstimateCopies(const BezierShape& path, const Tab<ZR_Shape_for_flow>& shapes,
                                  const Tab<ZR_Flow_section>& sections);
