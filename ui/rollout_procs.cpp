// Attaching the rollout procedures; the Transform rollout's refreshes.

#include "ui/rollout_procs.h"

#include <cassert>

#include "host/paramblock/param_desc.h"
#include "ui/about_rollout.h"
#include "ui/distribution_rollout.h"
#include "ui/modulation_rollout.h"
#include "ui/path_rollout.h"
#include "ui/rollout_owner.h"
#include "ui/shapes_rollout.h"
#include "ui/transform_rollout.h"

void AttachRolloutProcs(TR_RolloutOwner* owner, ParamBlockDesc2* desc) {
  assert(owner != nullptr && desc != nullptr);
  // Nothing here keeps the pointer; the procedure is deleted through its DeleteThis.
  desc->SetUserDlgProc(0, new TressorShapesDlgProc(owner));
  AttachOtherRolloutProcs(owner, desc);
}

// The number passed, not the order of the calls, ties a procedure to its map. Map 5 is given none.
void AttachOtherRolloutProcs(TR_RolloutOwner* owner, ParamBlockDesc2* desc) {
  assert(owner != nullptr && desc != nullptr);
  desc->SetUserDlgProc(1, new TressorPathDlgProc(owner));
  desc->SetUserDlgProc(2, new TressorDistributionDlgProc(owner));
  desc->SetUserDlgProc(4, new TressorModulationDlgProc(owner));
  desc->SetUserDlgProc(3, new TressorTransformDlgProc(owner));
  desc->SetUserDlgProc(6, new TressorAboutDlgProc(owner));
}

// The pointer forms only check the owner and forward; dereferencing it selects the overload that
// takes a reference, so this is not a recursion.
void UpdateTransformControls(TR_RolloutOwner* owner) {
  assert(owner != nullptr);
  UpdateTransformControls(*owner);
}

void UpdateVertexLabel(TR_RolloutOwner* owner) {
  assert(owner != nullptr);
  UpdateVertexLabel(*owner);
}

void EnableModulationRolloutControls(TR_RolloutOwner* owner, bool on) {
  assert(owner != nullptr);
  SetModulationOn(*owner, on);
}

// Only the owner must be non-null; a null node is valid and removes the path.
void SetPathNode(TR_RolloutOwner* owner, INode* node) {
  assert(owner != nullptr);
  SetPathNode(*owner, node);
}
