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
// Threads: the per-copy work (blending a morph's knots, placing and transforming a copy, the
// display shapes' copies) runs on the host's worker threads (host/base/worker_pool.h), each
// copy's work on one thread and with the same arithmetic as on one; everything that carries
// from copy to copy (locating on the path, the heading of nearly vertical copies, the order
// of the output) stays on the calling thread. The output is the same for any thread count.
//
// Ownership: the builder owns `flowPath` when `ownsPath` is set, the snapshot of every shape
// record with `owned` set, both shape records of every section (each with its own snapshot),
// and the spline of every copy with `owned` set. It never modifies or deletes what it takes
// from the parameter snapshot. Emission hands the spline of every owned copy to the output
// shape (the record keeps pointing at it, no longer owning it); the two display shapes get
// fresh copies.

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "flow/flow_records.h"
#include "flow/morph_pair.h"
#include "flow/output_estimate.h"
#include "flow/path_sampling.h"
#include "host/base/memory_budget.h"
#include "host/base/tab.h"
#include "host/base/unset_storage.h"
#include "host/base/time.h"
#include "host/geometry/bezier_shape.h"

class TR_ParamReader;
class TransformLanes;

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
  // A located morph gets its knots late: where its copy is finished (FinishAndEmit), on the
  // worker threads, so that they are written once and transformed while still in cache; or
  // all together by MakeMorphs before a stage that reads them (modulation). MakeMorph makes
  // those of one copy when they are still to make (any thread, one copy each).
  void MakeMorph(int copy);
  void MakeMorphs();
  // The same, the knots carried through `onto` as they are made (the copy's transforms onto
  // its frame): whether they all came out finite; nothing when the copy has no morph to make.
  std::optional<bool> MakeMorphOnto(int copy, const TransformLanes& onto);
  void PlaceAll();
  void Modulate();
  void Emit(BezierShape& output, BezierShape& keyCopies, BezierShape& selectedCopies);
  // PlaceAll and Emit in one pass over the copies, for a build without modulation between
  // them: each copy is finished while its knots are still at hand.
  void PlaceAndEmit(BezierShape& output, BezierShape& keyCopies, BezierShape& selectedCopies);

  // Fills segment, segmentPosition, point and tangent of a record whose pathSpline and
  // position are set. False when the path spline has no segment of non-zero length: such a
  // copy cannot be placed and is not made. In two steps: FindOnPath finds the segment and
  // the fraction of it (in copy order: the locators follow the path from copy to copy),
  // SampleOnPath the point and tangent there (on any thread, once the path's segment
  // lengths are known, which FindOnPath makes sure of).
  bool Locate(ZR_Spline& r);
  bool FindOnPath(ZR_Spline& r);
  void SampleOnPath(ZR_Spline& r) const;
  // FindOnPath's steps: the locator of a path spline, made on its first use (on the calling
  // thread), and the finding on a locator made already, from the caller's cursor (any
  // thread, each with a cursor of its own).
  PathLocator& LocatorOf(int pathSpline);
  static bool FindOn(const PathLocator& loc, ZR_Spline& r, int& cursor);

  Tab<ZR_Flow_section> sections;
  Tab<ZR_Shape_for_flow> shapes;
  BezierShape* flowPath = nullptr;
  bool ownsPath = false;
  // Records the table grows by are left unset: whatever grows it (Morphs) makes each one
  // before anything reads it, on the worker threads.
  Tab<ZR_Spline, UnsetWhenResized<ZR_Spline>> copies;
  // Splines whose storage the copies take over, in order, before any new one is made: those
  // of the previous output (`spares`) and of its display shapes (`displaySpares`). The
  // caller hands them over before Build; what is left over goes with the builder.
  std::vector<std::unique_ptr<Spline3D>> spares, displaySpares;
  TR_ParamReader* snapshot = nullptr;
  TimeValue time = 0;
  std::optional<ZR_Build_refusal> refusal;  // set when the budget refused the build
  MemoryReservation reservation;             // the bytes of a build the budget admitted

 private:
  // Copies per claim of the worker threads: enough knots that claiming costs little beside
  // them, few enough that the threads share out even a small build.
  static constexpr size_t kCopiesPerClaim = 16;

  void Initialise(TimeValue t, TR_ParamReader* snap);
  // Replaces the reservation by one of e's bytes; false, with `refusal` set, when the
  // budget has not that much left.
  bool Admit(const ZR_Output_estimate& e, ZR_Build_refusal::Stage stage);
  // Appends `r` (which must hold a spline) when it can be located, handing the spline to the
  // table; deletes the spline otherwise. Returns the appended element or null.
  ZR_Spline* AppendLocated(ZR_Spline& r);
  // One copy's placement in two steps: the heading of its frame (CarryHeadings, for every
  // copy: the last non-vertical heading is carried from copy to copy), then, on any thread,
  // the heading taken into its record (TakeHeading), its frame and rotation (PlaceCopy) and
  // the transforms of its spline by them (TransformCopy, which places it first).
  void CarryHeadings();
  void PlaceCopy(ZR_Spline& r) const;
  void TransformCopy(ZR_Spline& r) const;
  // A placed copy carried onto its frame, and its display copy made when a display shape
  // takes it (any thread); then, in copy order, its emission. The copy is dropped, its
  // spline deleted, when not all its points are finite. With `transformsPending` the copy was
  // only placed: its spline takes TransformCopy's transforms and its frame in one pass.
  struct Finished {
    bool finite = false;
    std::unique_ptr<Spline3D> display;  // for keyCopies or selectedCopies
  };
  Finished FinishCopy(int copy, bool transformsPending);
  bool EmitCopy(ZR_Spline& r, Finished& f, BezierShape& output, BezierShape& keyCopies, BezierShape& selectedCopies);
  // Finishes the copies on the worker threads, each placed first when `place` is set, and
  // emits them in order.
  void FinishAndEmit(bool place, BezierShape& output, BezierShape& keyCopies, BezierShape& selectedCopies);
  // The section stage's steps for one path spline of length L: the shapes' positions on it,
  // and the sections between consecutive shapes, appended with their ends' own snapshots.
  std::vector<float> ShapePositions(float L) const;
  void AppendSections(int pathSpline, const std::vector<float>& positions, float step);

  // Spare `i` of `pool`, handed over; a new empty spline when the pool has none left there.
  static Spline3D* TakeSpare(std::vector<std::unique_ptr<Spline3D>>& pool, size_t i);

  // A morph whose knots are still to make: its pair, index and weight, and the spare promised
  // to it. `pending_` is indexed by copy; `pair` is null where there is nothing to make.
  struct PendingMorph {
    const ZR_Morph_pair* pair = nullptr;
    int k = 0;
    float weight = 0.0f;
    size_t spare = 0;
  };
  std::vector<std::unique_ptr<ZR_Morph_pair>> morphPairs_;
  std::vector<PendingMorph> pending_;
  // The morph still to make at `copy`, with the spare promised to it taken into the record;
  // null when there is none.
  PendingMorph* MorphToMake(int copy);
  // Per copy, the heading its own tangent gives (TangentHeading), noted where the copy is
  // sampled on the path, for CarryHeadings; after it, the heading carried to the copy, which
  // TakeHeading puts in the copy's record.
  std::vector<std::optional<float>> ownHeadings_;
  void NoteHeading(int copy);
  void TakeHeading(int copy);

  std::vector<PathLocator> locators_;  // one per path spline, made on first use
  size_t nextSpare_ = 0;                       // the first spare not yet promised to a morph
  std::atomic<size_t> nextDisplaySpare_{0};    // the first display spare not yet taken
};
