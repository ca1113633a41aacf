#pragma once
// ZR_Flow_builder: one evaluation of the flow. Build runs the pipeline
//   refresh -> path -> shapes -> sections -> key copies and morphs -> placement
//   -> modulation -> emission
// and leaves `flowPath` and `copies` for the caller to read before the builder is destroyed.
//
// Ownership: the builder owns `flowPath` when `ownsPath` is set, the snapshot of every shape
// record with `owned` set, both shape records of every section (each with its own snapshot),
// and the spline of every copy with `owned` set. It never modifies or deletes what it takes
// from the parameter snapshot. Every spline given to an output shape is a fresh copy.

#include <vector>

#include "flow/flow_records.h"
#include "flow/path_sampling.h"
#include "host/bezier_shape.h"
#include "host/tab.h"
#include "host/time.h"

class TR_ParamReader;

class ZR_Flow_builder {
 public:
  ZR_Flow_builder() = default;
  ZR_Flow_builder(const ZR_Flow_builder&) = delete;
  ZR_Flow_builder& operator=(const ZR_Flow_builder&) = delete;
  ~ZR_Flow_builder() { Destroy(); }

  // The whole pipeline. The three shapes have been emptied by the caller; copy i of
  // `copies` becomes spline i of `output`, key copies and the selected source's copies also
  // go to the two display shapes. A copy whose points are not all finite after placement
  // (NaN or infinite parameters, overflowing geometry) is dropped from `copies` and not
  // emitted.
  void Build(TimeValue t, BezierShape& output, TR_ParamReader* snapshot, BezierShape& keyCopies,
             BezierShape& selectedCopies);
  // Initialise, refresh and acquire the path; no copies.
  void BuildPathOnly(TimeValue t, BezierShape& output, TR_ParamReader* snapshot, BezierShape& keyCopies,
                     BezierShape& selectedCopies);
  // Releases everything the builder owns and empties the four tables.
  void Destroy();

  // The stages, in pipeline order.
  bool AcquirePath();
  void ShapeStage();
  void SectionStage();
  void KeyCopies(int section, const BezierShape* key, bool firstKey);
  void Morphs(const Spline3D& a, const Spline3D& b, int n, int section, int pair);
  void PlaceAll();
  void Modulate();
  void Emit(BezierShape& output, BezierShape& keyCopies, BezierShape& selectedCopies);

  // Fills segment, segmentPosition, point and tangent of a record whose pathSpline and
  // position are set. False when the path spline has no segment of non-zero length: such a
  // copy cannot be placed and is not made.
  bool Locate(ZR_Spline& r);

  Tab<ZR_Flow_section> sections;
  Tab<ZR_Shape_for_flow> shapes;
  BezierShape* flowPath = nullptr;
  bool ownsPath = false;
  Tab<ZR_Spline> copies;
  TR_ParamReader* snapshot = nullptr;
  TimeValue time = 0;

 private:
  void Initialise(TimeValue t, TR_ParamReader* snap);
  // Appends `r` (which must hold a spline) when it can be located, handing the spline to the
  // table; deletes the spline otherwise. Returns the appended element or null.
  ZR_Spline* AppendLocated(ZR_Spline& r);

  std::vector<PathLocator> locators_;  // one per path spline, made on first use
};
