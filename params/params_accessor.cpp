// Reactions of the shared accessor to single sets of the parameters of "params".

#include "params/params_accessor.h"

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
