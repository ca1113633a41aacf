#pragma once
// ZR_Flow_builder: one evaluation of the flow. Build runs the pipeline
//   refresh -> path -> shapes -> (budget) -> sections -> (budget) -> key copies and morphs
//   -> placement -> modulation -> emission
// and leaves `flowPath` and `copies` for the caller to read before the builder is destroyed.
//
// Budget: before the sections and again before the copies are made, the memory they will
// take is estimated (flow/output_estimate.h) and reserved in the host's memory budget. A
// build that does not fit stops there with no copy made and `refusal` set; a build that
// fits leaves its bytes in `reservation`, which the caller keeps as long as the output.
//
// Ownership: the builder owns `flowPath` when `ownsPath` is set, the snapshot of every shape
// record with `owned` set, both shape records of every section (each with its own snapshot),
// and the spline of every copy with `owned` set. It never modifies or deletes what it takes
// from the parameter snapshot. Emission hands the spline of every owned copy to the output
// shape (the record keeps pointing at it, no longer owning it); the two display shapes get
// fresh copies.

#include <optional>
#include <vector>

#include "flow/flow_records.h"
#include "flow/output_estimate.h"
#include "flow/path_sampling.h"
#include "host/base/memory_budget.h"
#include "host/base/tab.h"
#include "host/base/time.h"
#include "host/geometry/bezier_shape.h"

class TR_ParamReader;

class ZR_Flow_builder {
 public:
  ZR_Flow_builder() = default;
  ZR_Flow_builder(const ZR_Flow_builder&) = delete;
  ZR_Flow_builder& operator=(const ZR_Flow_builder&) = delete;
  ~ZR_Flow_builder() { Destroy(); }

  // The whole pipeline, on a snapshot that is not null. The three shapes have been emptied
  // by the caller; copy i of `copies` becomes spline i of `output`, key copies and the
  // selected source's copies also go to the two display shapes. A copy whose points are not
  // all finite after placement (NaN or infinite parameters, overflowing geometry) is dropped
  // from `copies` and not emitted.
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
  // Section by section, in path-spline order: the first key copies of each path spline,
  // then the section's morphs and the key copies of its end shape.
  void KeysAndMorphs();
  void KeyCopies(int section, const BezierShape* key, bool firstKey);
  // Appends n morphs (taken into 0 .. kMaxMorphsPerPair) of spline pair `pair` of the
  // section, from spline a of its start shape to spline b of its end shape.
  void Morphs(const Spline3D& a, const Spline3D& b, int n, int section, int pair);
  void PlaceAll();
  void Modulate();
  void Emit(BezierShape& output, BezierShape& keyCopies, BezierShape& selectedCopies);
  // PlaceAll and Emit in one pass over the copies, for a build without modulation between
  // them: each copy is emitted while its knots are still at hand.
  void PlaceAndEmit(BezierShape& output, BezierShape& keyCopies, BezierShape& selectedCopies);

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
  std::optional<ZR_Build_refusal> refusal;  // set when the budget refused the build
  MemoryReservation reservation;             // the bytes of a build the budget admitted

 private:
  void Initialise(TimeValue t, TR_ParamReader* snap);
  // Replaces the reservation by one of e's bytes; false, with `refusal` set, when the
  // budget has not that much left.
  bool Admit(const ZR_Output_estimate& e, ZR_Build_refusal::Stage stage);
  // Appends `r` (which must hold a spline) when it can be located, handing the spline to the
  // table; deletes the spline otherwise. Returns the appended element or null.
  ZR_Spline* AppendLocated(ZR_Spline& r);
  // One copy's placement (`heading` carries the last non-vertical heading from copy to
  // copy) and its emission: false when the copy was dropped, its spline deleted.
  void PlaceCopy(ZR_Spline& r, float& heading);
  bool EmitCopy(ZR_Spline& r, BezierShape& output, BezierShape& keyCopies, BezierShape& selectedCopies);
  // The section stage's steps for one path spline of length L: the shapes' positions on it,
  // and the sections between consecutive shapes, appended with their ends' own snapshots.
  std::vector<float> ShapePositions(float L) const;
  void AppendSections(int pathSpline, const std::vector<float>& positions, float step);

  std::vector<PathLocator> locators_;  // one per path spline, made on first use
};
