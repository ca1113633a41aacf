#pragma once
// The undo bracket every edit from the rollouts goes through, built on the host's hold.
//
// An object keeps one UndoBracket. BeginUndo opens a plain hold, or with superHold a plain
// hold inside a super-hold (accepting a plain hold still open first); AcceptUndo closes the
// innermost plain hold with a name and, once no plain hold is left, the super-hold too;
// CancelUndo does the same, cancelling. While an undo or redo is being replayed nothing
// begins or is accepted, and while `bracketOpen` is set (the object's deletion handling keeps
// its own step open) nothing begins.

#include <exception>

#include "host/base/wstr.h"
#include "host/core/hold_guard.h"

struct UndoBracket {
  bool bracketOpen = false;
  unsigned superDepth = 0;  // non-zero while a super-hold is open
  unsigned holdDepth = 0;   // plain holds begun and not yet accepted or cancelled
};

void BeginUndo(UndoBracket& b, bool superHold);
void AcceptUndo(UndoBracket& b, const WStr& name);
void CancelUndo(UndoBracket& b);

// Put at the top of a handler that opens the object's bracket: when an exception leaves the
// handler, the holds it opened are cancelled (what they recorded is put back) and the
// bracket's counts and its deletion flag are what they were, so that the object's next edit starts a new step.
// Left normally it does nothing: a step that is meant to stay open stays open.
class UndoBracketGuard {
 public:
  explicit UndoBracketGuard(UndoBracket& b)
      : b_(b),
        exceptions_(std::uncaught_exceptions()),
        bracketOpen_(b.bracketOpen),
        holdDepth_(b.holdDepth),
        superDepth_(b.superDepth) {}
  ~UndoBracketGuard();
  UndoBracketGuard(const UndoBracketGuard&) = delete;
  UndoBracketGuard& operator=(const UndoBracketGuard&) = delete;

 private:
  UndoBracket& b_;
  int exceptions_;
  bool bracketOpen_;
  unsigned holdDepth_, superDepth_;
  HoldGuard hold_;  // then any level of the host's hold opened since, outside the bracket
};
