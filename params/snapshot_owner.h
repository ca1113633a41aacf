#pragma once
// What the snapshot and its time callback need of the object that owns them. The plug-in
// object implements it; the snapshot keeps a plain pointer to its owner.

#include "host/base/time.h"

class TR_ParamReader;

class TR_Owner {
 public:
  virtual ~TR_Owner() = default;
  virtual TR_ParamReader* Snapshot() = 0;
  // The owner has found the scene node that holds it.
  virtual bool KnowsOwnNode() = 0;
  virtual void SetRebuildPending(bool pending) = 0;
  // The Shapes and Transform rollouts show the snapshot again (nothing while they are closed).
  virtual void RefreshRolloutControls() = 0;
  // Tells the owner's dependents that its geometry changed.
  virtual void NotifyGeometryChanged() = 0;
  // The owner's icon size follows the IconSize parameter.
  virtual void SetIconSize(float size) { (void)size; }
  // Set while the node list takes a new entry: node reactions that would end a pick mode
  // hold back meanwhile.
  virtual void SetListUpdating(bool updating) { (void)updating; }
  // The Shapes list learns of an entry appended to or removed from the node list at tabIndex
  // (nothing while the rollout is closed).
  virtual void NodeAppended(int tabIndex) { (void)tabIndex; }
  virtual void NodeRemoved(int tabIndex) { (void)tabIndex; }
  // The list item at a list position shows its node again.
  virtual void NodeItemChanged(int position) { (void)position; }
  // The Path rollout shows the path node's name again.
  virtual void UpdatePathLabel() {}
  // The Path rollout's link check box shows the link switch (nothing while it is closed).
  virtual void ShowLinkToSpline(bool on) { (void)on; }
  // The Transform rollout's vertex label shows the selected node's vertex count again
  // (nothing while the rollout is closed).
  virtual void UpdateVertexLabel() {}
  // The Modulation rollout's controls follow the modulation switch.
  virtual void EnableModulationControls(bool on) { (void)on; }
  // SameShapeAxis was set: with it on, every node takes the selected node's shape axis.
  virtual void SameShapeAxisChanged() {}
};
