// The snapshot object: initial records, the refresh without a parameter block, ownership.

#include <gtest/gtest.h>

#include <memory>

#include "host/scene/object.h"
#include "params/notify_mgr.h"
#include "params/param_reader.h"

namespace {

// Builds the snapshot object TR_ParamReader with null owner and null block, so that its records
// hold nothing but what construction and the test itself put there. The cases then look at the
// initial values, at a Refresh with no block to read, at what the destructor and ClearNodeShape
// release, and at indexes outside the tables. Ownership is tested by letting objects die: an error
// there shows up as a leak or a double free in a sanitizer build, hardly through an EXPECT.
TEST(Snapshot, StartsWithTheInitialRecords) {
  TR_ParamReader r(nullptr, nullptr, 160);
  const ZR_flow_values& v = r.current;
  EXPECT_EQ(v.time, 160);
  EXPECT_EQ(v.iconSize, 5.0f);
  EXPECT_EQ(v.selectedNode, -1);
  EXPECT_EQ(v.reserved101, -1);
  EXPECT_EQ(v.reserved102, -1);
  EXPECT_EQ(v.reserved103, 0);
  EXPECT_EQ(v.linkToSpline, 1);
  EXPECT_EQ(v.count, 0);
  EXPECT_EQ(v.spacing, 0.0f);
  EXPECT_EQ(v.orientationType, 1);
  EXPECT_EQ(v.curvature, 2.0f);
  EXPECT_EQ(v.amplitude, 1.0f);
  EXPECT_EQ(v.transformSources, 1);
  EXPECT_EQ(v.exactSpacing, 1);
  EXPECT_EQ(v.modulationFrequency, 1.0f);
  EXPECT_EQ(v.limitEnd, 0.0f);
  EXPECT_EQ(v.pathAxis, 2);
  EXPECT_EQ(v.modulationScale, Point3(100, 100, 100));
  EXPECT_EQ(v.path.shape, nullptr);
  EXPECT_TRUE(v.path.nodeTM.IsIdentity());
  EXPECT_EQ(r.interpType, 1);
  EXPECT_FALSE(r.evaluating);
  EXPECT_FALSE(r.changed);
  EXPECT_EQ(r.pathCentre, Point3());
  // A new snapshot is valid for the single tick it was created at: start time 160 gives the
  // interval from 160 to 160.
  EXPECT_EQ(r.validity, Interval(160, 160));
  EXPECT_EQ(r.nodes.Count(), 0);
  EXPECT_EQ(r.orders.Count(), 0);
  EXPECT_EQ(r.shapesRollout, nullptr);
  EXPECT_EQ(r.transformControls, nullptr);
}

TEST(Snapshot, AppendedElementsStartAsTheSynchronisationExpects) {
  ZR_param_values_tab e;
  EXPECT_EQ(e.size, Point3(100, 100, 100));
  EXPECT_EQ(e.lockedScales, Point3(100, 100, 100));
  EXPECT_EQ(e.pivotPosition, 4);
  EXPECT_EQ(e.pivotType, 0);
  EXPECT_EQ(e.shapeAxis, 2);
  EXPECT_TRUE(e.axisRotation.IsIdentity());
  EXPECT_EQ(e.axisOrder[0], 0);
  EXPECT_EQ(e.axisOrder[2], 2);
  EXPECT_EQ(e.source.owned, 0);
  EXPECT_EQ(e.source.watcher, nullptr);
}

TEST(Snapshot, RefreshWithoutABlockKeepsTheValuesAndCopiesThem) {
  TR_ParamReader r(nullptr, nullptr, 0);
  r.current.spacing = 12.5f;
  r.current.curvature = 7.0f;
  ZR_param_values_tab e;
  e.offset = Point3(1, 2, 3);
  r.nodes.Append(e);
  // Raised beforehand, so that a Refresh which cleared the flag would be noticed.
  r.changed = true;

  r.Refresh(480);
  EXPECT_EQ(r.time, 480);
  EXPECT_EQ(r.current.time, 480);
  EXPECT_EQ(r.current.spacing, 12.5f);
  EXPECT_EQ(r.previous.spacing, 12.5f);
  EXPECT_EQ(r.previous.curvature, 7.0f);
  // The previous record carries the new time 480, not the 0 of construction.
  EXPECT_EQ(r.previous.time, 480);
  ASSERT_EQ(r.previousNodes.Count(), 1);
  EXPECT_EQ(r.previousNodes[0].offset, Point3(1, 2, 3));
  EXPECT_TRUE(r.changed);  // no change detection without a block
  EXPECT_EQ(r.validity, Interval(480, 480));
}

TEST(Snapshot, OwnsOnlyWhatItsRecordsSayItOwns) {
  auto borrowed = std::make_unique<SplineShape>();
  borrowed->shape.NewSpline()->AddKnot(SplineKnot());
  {
    TR_ParamReader r(nullptr, nullptr, 0);
    // These locals keep the same pointers as the elements appended below, so destroying a record
    // must free nothing by itself; releasing is left to the snapshot.
    ZR_param_values_tab owned, lent;
    owned.source.shape = new SplineShape();
    owned.source.owned = 1;
    owned.source.watcher = new ZR_NotifyMgr();
    lent.source.shape = borrowed.get();
    lent.source.owned = 0;
    r.nodes.Append(owned);
    r.nodes.Append(lent);
    r.current.path.shape = new SplineShape();
    r.current.path.owned = 1;
    r.Refresh(0);  // previous copies share the pointers and must not free them twice
  }
  // The lent shape survives the snapshot (the sanitizer build catches a wrong delete).
  EXPECT_EQ(borrowed->shape.SplineCount(), 1);
}

TEST(Snapshot, ClearNodeShapeEmptiesTheRecord) {
  ZR_node_shape rec;
  rec.shape = new SplineShape();
  rec.owned = 1;
  rec.valid = 1;
  rec.watcher = new ZR_NotifyMgr();
  rec.vertexCount = 7;
  rec.relativePosition = Point3(1, 1, 1);
  rec.nodeTM.SetTrans(Point3(4, 5, 6));
  // The test deletes neither the shape nor the watcher, so a version that merely nulled the
  // pointers would leak both.
  ClearNodeShape(rec);
  EXPECT_EQ(rec.shape, nullptr);
  EXPECT_EQ(rec.watcher, nullptr);
  EXPECT_EQ(rec.owned + rec.valid + rec.vertexCount, 0);
  EXPECT_TRUE(rec.nodeTM.IsIdentity());
  EXPECT_EQ(rec.relativePosition, Point3());
  EXPECT_EQ(ZR_NotifyMgr().ClassName(), WStr(L"ReferenceMaker"));
}

TEST(Snapshot, OutOfRangeElementsRaiseTheTableException) {
  TR_ParamReader r(nullptr, nullptr, 0);
  // The table is empty, so index 0 is already past its end.
  EXPECT_THROW(r.nodes[0], TabIndexError);
  EXPECT_THROW(r.orders[-1], TabIndexError);
  EXPECT_EQ(r.nodes.Count(), 0);
}

}  // namespace
