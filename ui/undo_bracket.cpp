#include "ui/undo_bracket.h"

#include "host/core/hold.h"

void BeginUndo(UndoBracket& b, bool superHold) {
  if (b.bracketOpen || theHold.ReplayingUndoOrRedo()) return;
  if (superHold) {
    if (b.superDepth == 0) {
      if (b.holdDepth != 0) {
        theHold.Accept(WStr());
        --b.holdDepth;
      }
      theHold.SuperBegin();
    }
    ++b.superDepth;
  }
  theHold.Begin();
  ++b.holdDepth;
}

void AcceptUndo(UndoBracket& b, const WStr& name) {
  if (theHold.ReplayingUndoOrRedo()) return;
  if (b.holdDepth != 0) {
    theHold.Accept(name);
    --b.holdDepth;
  }
  if (b.superDepth != 0 && b.holdDepth == 0) {
    theHold.SuperAccept(name);
    b.superDepth = 0;
  }
}

void CancelUndo(UndoBracket& b) {
  if (b.holdDepth != 0) {
    theHold.Cancel();
    --b.holdDepth;
  }
  if (b.superDepth != 0 && b.holdDepth == 0) {
    theHold.SuperCancel();
    b.superDepth = 0;
  }
}

UndoBracketGuard::~UndoBracketGuard() {
  if (std::uncaught_exceptions() <= exceptions_) return;
  // The counts go down before each cancel: a cancel closes its level before it restores, and
  // a restore may fail in turn (the same fault again); such a second failure cannot be
  // reported while the first one is on its way.
  while (b_.holdDepth > holdDepth_) {
    --b_.holdDepth;
    try {
      theHold.Cancel();
    } catch (...) {
    }
  }
  if (superDepth_ == 0 && b_.superDepth != 0) {
    b_.superDepth = 0;
    try {
      theHold.SuperCancel();
    } catch (...) {
    }
  }
  b_.bracketOpen = bracketOpen_;
}
