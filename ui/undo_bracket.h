#pragma once
// The undo bracket every edit from the rollouts goes through, built on the host's hold.
//
// An object keeps one UndoBracket. BeginUndo opens a plain hold, or with superHold a plain
// hold inside a super-hold (accepting a plain hold still open first); AcceptUndo closes the
// innermost plain hold with a name and, once no plain hold is left, the super-hold too;
// CancelUndo does the same, cancelling. While an undo or redo is being replayed nothing
// begins or is accepted, and while `bracketOpen` is set (the object's deletion handling keeps
// its own step open) nothing begins.

#include "host/wstr.h"

struct UndoBracket {
  bool bracketOpen = false;
  unsigned superDepth = 0;  // non-zero while a super-hold is open
  unsigned holdDepth = 0;   // plain holds begun and not yet accepted or cancelled
};

// True while the host replays an undo or a redo (and is not recording meanwhile).
bool IsReplayingUndo();

void BeginUndo(UndoBracket& b, bool superHold);
void AcceptUndo(UndoBracket& b, const WStr& name);
void CancelUndo(UndoBracket& b);
