#include "params/time_change.h"

#include "params/notify_mgr.h"
#include "params/param_reader.h"
#include "params/snapshot_owner.h"

void ZRTimeChangeCallback::TimeChanged(TimeValue t) {
  if (owner == nullptr) return;
  TR_ParamReader* snap = owner->Snapshot();
  if (snap == nullptr || !owner->KnowsOwnNode()) return;
  snap->Refresh(t);
  // Animated values that changed ask for a rebuild; a rebuild already asked for stays asked.
  if (snap->changed) owner->SetRebuildPending(true);
  owner->RefreshRolloutControls();
  if (snap->changed) {
    owner->NotifyGeometryChanged();
    return;
  }
  if (snap->current.path.watcher != nullptr) snap->current.path.watcher->CheckShapeChange();
  for (int i = 0; i < snap->nodes.Count(); ++i)
    if (ZR_NotifyMgr* w = snap->nodes[i].source.watcher) w->CheckShapeChange();
}
