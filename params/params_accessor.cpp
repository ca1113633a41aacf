// Reactions of the shared accessor to single sets of the parameters of "params".

#include "params/params_accessor.h"

#include "host/core/hold.h"
#include "host/interface/core_interface.h"
#include "host/paramblock/param_block.h"
#include "params/param_ids.h"
#include "params/param_reader.h"
#include "params/snapshot_owner.h"

namespace {

// NodeList entry k was set to another node: its element and list item follow, and the
// object rebuilds; nothing when k has no list position.
void RefreshNodeItem(TR_ParamReader& snap, TR_Owner& o, int k) {
  IParamBlock2* block = snap.pblock;
  if (block == nullptr || k >= block->Count(pb_NodeList) || k >= block->Count(pb_NodeOrder)) return;
  const int position = block->GetInt(pb_NodeOrder, 0, k);
  if (position < 0) return;
  if (position < snap.nodes.Count()) {
    snap.SyncNodes(GetCOREInterface()->GetTime());
    o.NodeItemChanged(position);
  }
  o.SetRebuildPending(true);
}

}  // namespace

void paramsPBAccessor::Set(PB2Value& v, ReferenceMaker* owner, ParamID id, int tabIndex, TimeValue) {
  auto* o = dynamic_cast<TR_Owner*>(owner);
  if (o == nullptr || o->Snapshot() == nullptr) return;
  TR_ParamReader& snap = *o->Snapshot();
  if (auto* block = dynamic_cast<IParamBlock2*>(owner->GetReference(kParamsBlockRef))) snap.SetParamBlock(block);
  if (theHold.Replaying()) return;
  switch (id) {
    case pb_IconSize: o->SetIconSize(v.f); break;
    case pb_SelectedNodeIndex: snap.current.selectedNode = v.i; break;
    case pb_Modulation_On:
      snap.current.modulationOn = v.i;
      o->EnableModulationControls(v.i != 0);
      break;
    case pb_path:
      o->UpdatePathLabel();
      o->NotifyGeometryChanged();
      break;
    case pb_SameShapeAxis: o->SameShapeAxisChanged(); break;
    case pb_LinkToSpline:
      if (snap.pblock != nullptr) snap.current.linkToSpline = snap.pblock->GetInt(pb_LinkToSpline, snap.time);
      break;
    case pb_NodeList:
      if (tabIndex >= 0) RefreshNodeItem(snap, *o, tabIndex);
      break;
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
  if (theHold.Replaying() || id != pb_NodeList || block == nullptr) return;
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
