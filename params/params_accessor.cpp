// Reactions of the shared accessor to single sets of the parameters of "params".

#include "params/params_accessor.h"

#include "host/core_interface.h"
#include "host/hold.h"
#include "host/param_block.h"
#include "params/param_ids.h"
#include "params/param_reader.h"
#include "params/snapshot_owner.h"

void paramsPBAccessor::Set(PB2Value& v, ReferenceMaker* owner, ParamID id, int, TimeValue) {
  auto* o = dynamic_cast<TR_Owner*>(owner);
  if (o == nullptr || o->Snapshot() == nullptr) return;
  TR_ParamReader& snap = *o->Snapshot();
  if (auto* block = dynamic_cast<IParamBlock2*>(owner->GetReference(kParamsBlockRef))) snap.SetParamBlock(block);
  if (theHold.RestoreOrRedoing()) return;
  switch (id) {
    case pb_IconSize: o->SetIconSize(v.f); break;
    case pb_SelectedNodeIndex: snap.current.selectedNode = v.i; break;
    case pb_Modulation_On: snap.current.modulationOn = v.i; break;
    default: break;
  }
}

void paramsPBAccessor::TabChanged(tab_changes code, Tab<PB2Value>*, ReferenceMaker* owner, ParamID id, int tabIndex,
                                  int count) {
  auto* o = dynamic_cast<TR_Owner*>(owner);
  if (o == nullptr || o->Snapshot() == nullptr) return;
  TR_ParamReader& snap = *o->Snapshot();
  auto* block = dynamic_cast<IParamBlock2*>(owner->GetReference(kParamsBlockRef));
  if (block != nullptr) snap.SetParamBlock(block);
  const TimeValue t = GetCOREInterface()->GetTime();
  if (theHold.RestoreOrRedoing() || id != pb_NodeList || block == nullptr) return;
  if (code == tab_append) {
    o->SetListUpdating(true);
    // A new entry comes last in the list: an entry of its own here, or one that the
    // synchronisation below numbers after the others.
    if (block->Count(pb_NodeOrder) < count) block->Append(pb_NodeOrder, 1, &tabIndex);
    block->SetValue(pb_SelectedNodeIndex, 0, tabIndex);
    snap.SyncNodes(t);
    o->NodeAppended(tabIndex);
    o->RefreshRolloutControls();
    o->SetRebuildPending(true);
    o->SetListUpdating(false);
  } else if (code == tab_delete) {
    o->NodeRemoved(tabIndex);
    o->SetRebuildPending(true);
    o->NotifyGeometryChanged();
  }
}
