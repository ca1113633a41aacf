#pragma once
// Placing a rollout's panel in the command panel, and the rules every rollout procedure
// applies before it looks at a message.

#include "host/windows/window.h"

class IParamMap2;
class TR_ParamReader;
class TR_RolloutOwner;

// Hides the whole rollup window, then either closes and hides the dialog's panel (hide), or
// shows it and opens or closes it as `open` says; the rollup window is shown again after.
void SetupRolloutPanel(bool hide, bool open, IParamMap2* map, HWND dialog);

// Whether a procedure handles `msg` at all: never without an owner, and only
// WM_INITDIALOG while the dialog's user data is still zero.
bool RolloutTakesMessage(const TR_RolloutOwner* owner, HWND dialog, UINT msg);

// The snapshot's registry of open rollouts. Publishing (at WM_INITDIALOG) gives the
// snapshot the owner's parameter block when `storeBlock` is set, then names the dialog in
// `slot`; it returns the snapshot, null when there is none. Forgetting (at WM_DESTROY)
// clears the slot when it still names this dialog, and says whether it did.
using RolloutSlot = HWND TR_ParamReader::*;
TR_ParamReader* PublishRollout(TR_RolloutOwner& owner, HWND dialog, RolloutSlot slot, bool storeBlock);
bool ForgetRollout(TR_RolloutOwner& owner, HWND dialog, RolloutSlot slot);
