#pragma once
// ZR_NotifyMgr: watches one scene node (its reference 0) for its snapshot record. It keeps
// a captured copy of the node's shape; when the node's geometry or pivot really changed it
// sets `changed` and tells the owner's parameter block, whose dependents then rebuild.
//
// The capture is always a copy the watcher owns, so it never points into the scene.

#include <memory>

#include "host/base/time.h"
#include "host/core/reference.h"
#include "host/geometry/point3.h"
#include "host/scene/object.h"

class INode;
class IParamBlock2;

class ZR_NotifyMgr : public ReferenceMaker {
 public:
  ZR_NotifyMgr() = default;
  ~ZR_NotifyMgr() override;
  WStr ClassName() const override { return WStr(L"ReferenceMaker"); }

  // Watches n (nothing happens when it is already watched) and captures its shape now.
  void WatchNode(INode* n);
  // Drops the capture and the node reference, and forgets the block.
  void ReleaseWatch();
  void DiscardCapture();
  // Captures the node's shape at t; 1 when a shape was captured.
  int Capture(TimeValue t);
  // Compares the node's shape now with the capture, keeps the new one, and notifies the
  // block's dependents when they differ.
  void CheckShapeChange();

  int NumRefs() override { return 1; }
  ReferenceTarget* GetReference(int i) override;
  RefResult NotifyRefChanged(const Interval& changeInt, ReferenceTarget* target, PartID& part, RefMessage message,
                             bool propagate) override;

  bool changed = false;
  bool cycleActive = false;
  INode* node = nullptr;
  std::unique_ptr<SplineShape> captured;
  TimeValue captureTime = 0;
  IParamBlock2* pblock = nullptr;
  // The node is a source: where it stands shapes the default path, which runs through the
  // sources when the block names no path node. A move of the node then counts as a change.
  bool followsPlacement = false;
  Point3 offsetNow;
  Point3 offsetCached;

 protected:
  void SetReference(int i, ReferenceTarget* target) override;

 private:
  // A captured copy of the node's shape at t, or null.
  std::unique_ptr<SplineShape> Acquire(TimeValue t) const;
  void NotifyBlock();
  // A move of the node changes what was built from it: a source while the default path is used.
  bool PlacementMatters() const;
};
