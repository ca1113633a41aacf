// The pick-mode callback and the switching between the pick modes.

#include "ui/pick_mode.h"

#include <cassert>
#include <memory>

#include "host/graphics/viewport.h"
#include "host/interface/core_interface.h"
#include "host/paramblock/param_block.h"
#include "host/scene/evaluation_error.h"
#include "host/scene/node.h"
#include "host/scene/object.h"
#include "host/windows/controls.h"
#include "host/windows/custom_controls.h"
#include "params/param_ids.h"
#include "params/param_reader.h"
#include "ui/node_usable.h"
#include "ui/rollout_owner.h"
#include "ui/rollout_procs.h"

namespace {

// The interface from GetICustButton is held only inside the if and released there; when no button
// comes back, the call does nothing. SetType makes the button a check button before its state is
// set.
void SetButton(HWND dialog, int id, bool checked) {
  if (ICustButton* b = GetICustButton(GetDlgItem(dialog, id))) {
    b->SetType(CBT_CHECK);
    b->SetCheck(checked ? TRUE : FALSE);
    ReleaseICustButton(b);
  }
}

// Without an owner or a snapshot there is no dialog handle to reach a button through, so the call
// does nothing.
void ResetPickButtons(TR_RolloutOwner* owner) {
  TR_ParamReader* snap = owner != nullptr ? owner->RolloutSnapshot() : nullptr;
  if (snap == nullptr) return;
  SetButton(snap->shapesRollout, 1005, false);
  SetButton(snap->shapesRollout, 1003, false);
  SetButton(snap->pathRollout, 1010, false);
}

// Compares the host's current mode with the one shared callback by address. True means that some
// owner of this library has the mode, not which one; EndPickMode and ForgetPickOwner therefore
// also compare the owner.
bool OurModeActive() { return GetCOREInterface()->GetPickMode() == &ThePickControlNode(); }

// Two tests: the node's own object must evaluate to a shape at time 0, and then the node's world
// state must be a spline shape or convertible to one. A locked object is cloned and the copy
// evaluated in its place.
bool IsSplineShapeNode(INode* node) {
  Object* ref = node->GetObjectRef();
  if (ref == nullptr) return false;
  Object* tested = ref;
  std::unique_ptr<ReferenceTarget> copy;  // released on every way out
  if (ref->TestAFlag(A_OBJECT_LOCKED)) {
    copy.reset(CloneRefHierarchy(ref));
    tested = dynamic_cast<Object*>(copy.get());
    if (tested == nullptr) return false;
  }
  const ObjectState os = tested->Eval(0);
  const bool shape = os.obj != nullptr && os.obj->IsShapeObject();
  // The evaluated object may live inside the copy, so after this line only the flag is used, never
  // os.obj.
  copy.reset();
  if (!shape) return false;
  const ObjectState ws = node->EvalWorldState(0);
  return ws.obj != nullptr && (ws.obj->IsSubClassOf(SPLINESHAPE_CLASS_ID) || ws.obj->CanConvertToType(SPLINESHAPE_CLASS_ID));
}

}  // namespace

PickControlNode& ThePickControlNode() {
  static PickControlNode callback;
  return callback;
}

// GetFilter returns this callback, so Filter decides which nodes count as a hit. Pick fetches the
// node again from the viewport.
bool PickControlNode::HitTest(Interface* ip, HWND hWnd, ViewExp*, IPoint2 m, int) {
  return ip != nullptr && ip->PickNode(hWnd, m, GetFilter()) != nullptr;
}

bool PickControlNode::Filter(INode* node) {
  // The node that holds the object is refused, because the object would otherwise become its own
  // source or path.
  if (owner == nullptr || !IsNodeUsable(node) || node == owner->RolloutOwnNode()) return false;
  try {
    return IsSplineShapeNode(node);
  } catch (const EvaluationError&) {
    return false;  // a node that cannot be evaluated is not picked
  }
}

// Returns false on success as well as on failure. Replace and path end the mode themselves through
// ClearPickMode, while add leaves the callback installed for the next node.
bool PickControlNode::Pick(Interface*, ViewExp* vpt) {
  if (owner == nullptr || vpt == nullptr || !vpt->IsAlive()) return false;
  INode* node = vpt->GetClosestHit();
  TR_ParamReader* snap = owner->RolloutSnapshot();
  IParamBlock2* block = owner->RolloutBlock();
  if (node == nullptr || snap == nullptr || block == nullptr) return false;
  TR_RolloutOwner* o = owner;  // ending the mode below keeps the callback's owner
  const UndoBracketGuard guard(o->undo);
  switch (mode) {
    case kPickReplace: {
      BeginUndo(o->undo, false);
      HWND list = snap->nodeListView;
      const int selected = list != nullptr ? static_cast<int>(SendMessageW(list, LVM_GETSELECTEDCOUNT)) : 0;
      // Replacing needs exactly one selected row; the search starts at -1 so that row 0 is
      // included. With only row 3 selected the count is 1 and p becomes 3; with none or two
      // selected p is -1 and the undo step is cancelled.
      const int p = selected == 1 ? static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED)) : -1;
      if (p < 0 || p >= snap->orders.Count() || p >= snap->nodes.Count()) {
        CancelUndo(o->undo);
        return false;
      }
      ReplaceNodeAt(*o, p, node);
      o->pickActive = false;
      GetCOREInterface()->ClearPickMode();
      SetButton(snap->shapesRollout, 1005, false);
      break;
    }
    case kPickAdd:
      BeginUndo(o->undo, true);
      block->Append(pb_NodeList, 1, &node);
      // The snapshot keeps its own node tables, so they are synchronised once the block has the
      // new entry.
      snap->SyncNodeTables();
      break;
    case kPickPath:
      BeginUndo(o->undo, false);
      SetPathNode(o, node);
      o->pickActive = false;
      GetCOREInterface()->ClearPickMode();
      SetButton(snap->pathRollout, 1010, false);
      break;
    default:
      CancelUndo(o->undo);
      return false;
  }
  // Reached only after a completed edit: the failing cases have cancelled their step and returned,
  // so they cause no rebuild or redraw.
  AcceptUndo(o->undo, o->RolloutString(1058));
  o->RolloutGeometryChanged();
  GetCOREInterface()->RedrawViews(GetCOREInterface()->GetTime(), REDRAW_NORMAL);
  return false;
}

void PickControlNode::ExitMode(Interface*) {
  if (owner == nullptr) return;
  // These two go through the remembered dialog, so they work even when ResetPickButtons finds no
  // snapshot.
  if (mode == kPickReplace) SetButton(dialog, 1005, false);
  if (mode == kPickAdd) SetButton(dialog, 1003, false);
  ResetPickButtons(owner);
  owner->pickActive = false;
  owner->pickMode = kPickNone;
}

void ApplyPickMode(TR_RolloutOwner* owner) {
  assert(owner != nullptr);
  if (owner->ip == nullptr) return;
  PickControlNode& cb = ThePickControlNode();
  // The host toggles an active mode off when it is installed again: end it first.
  if (OurModeActive()) GetCOREInterface()->ClearPickMode();
  owner->pickActive = true;
  // Set only after the old mode has ended, so that an ExitMode caused by ClearPickMode still
  // resets the owner that had the mode.
  cb.owner = owner;
  GetCOREInterface()->SetPickMode(&cb);
}

void EndPickMode(TR_RolloutOwner* owner) {
  assert(owner != nullptr);
  if (OurModeActive() && ThePickControlNode().owner == owner) GetCOREInterface()->ClearPickMode();
  owner->pickActive = false;
  // If ExitMode has just run, pickMode is already kPickNone and stays so; otherwise a mode of 2 to
  // 4 drops to kPickOff.
  if (owner->pickMode > kPickOff) owner->pickMode = kPickOff;
}

void SwitchPickMode(TR_RolloutOwner* owner, int mode) {
  assert(owner != nullptr);
  TR_ParamReader* snap = owner->RolloutSnapshot();
  if (snap == nullptr) return;
  PickControlNode& cb = ThePickControlNode();
  cb.dialog = mode == kPickPath ? snap->pathRollout : snap->shapesRollout;
  cb.mode = mode;
  ResetPickButtons(owner);
  if (owner->pickMode > kPickOff && OurModeActive()) GetCOREInterface()->ClearPickMode();
  // The host's ExitMode above may have set the callback's mode back; this is the new one.
  cb.mode = mode;
  cb.dialog = mode == kPickPath ? snap->pathRollout : snap->shapesRollout;
  // Stored after ClearPickMode, because ExitMode sets the owner's pickMode to kPickNone. Going
  // from add to off, for example, ends the mode, stores 1 here and leaves through the default case
  // without installing anything.
  owner->pickMode = mode;
  int button = 0;
  HWND dialog = snap->shapesRollout;
  switch (mode) {
    case kPickReplace:
      owner->pickActive = false;
      button = 1005;
      break;
    case kPickAdd: button = 1003; break;
    case kPickPath:
      button = 1010;
      dialog = snap->pathRollout;
      break;
    default: return;
  }
  ApplyPickMode(owner);
  // ApplyPickMode returns without setting pickActive when the owner has no interface; the button
  // is then not checked for a replace mode that never started.
  if (owner->pickActive) SetButton(dialog, button, true);
}

void ForgetPickOwner(TR_RolloutOwner* owner) {
  assert(owner != nullptr);
  PickControlNode& cb = ThePickControlNode();
  if (cb.owner != owner) return;
  // The mode must end before the owner is cleared: ExitMode returns at once without an owner and
  // would leave the buttons checked.
  if (OurModeActive()) GetCOREInterface()->ClearPickMode();
  cb.owner = nullptr;
  cb.dialog = nullptr;
  cb.mode = kPickNone;
}

void ReplaceNodeAt(TR_RolloutOwner& owner, int p, INode* node) {
  TR_ParamReader* snap = owner.RolloutSnapshot();
  IParamBlock2* block = owner.RolloutBlock();
  if (snap == nullptr || block == nullptr || p < 0 || p >= snap->orders.Count()) return;
  // p is a list position, and orders translates it to the NodeList index: if orders[0].tabIndex is
  // 2, replacing row 0 writes entry 2 of the block but nodes[0] of the snapshot.
  const int k = snap->orders[p].tabIndex;
  if (k < 0 || k >= block->Count(pb_NodeList)) return;
  block->SetValue(pb_NodeList, GetCOREInterface()->GetTime(), node, k);
  if (p < snap->nodes.Count()) snap->nodes[p].source.node = node;
}
