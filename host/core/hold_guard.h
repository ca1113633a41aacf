#pragma once
// Scope guards for the hold (host/core/hold.h), so that an exception cannot leave an undo step
// open or recording suspended.
//
// HoldGuard notes how many Begin levels and SuperBegin groups are open when it is made. When
// its scope is left by an exception, it cancels the levels begun since and still open,
// innermost first (what they recorded is put back), and then the groups begun since (the
// steps accepted in them are undone). Left normally it does nothing, so a step that is
// meant to stay open past the scope stays open.
//
// HoldSuspension suspends recording for its scope: Resume ends the suspension early, and
// the destructor ends it on every other way out.

#include <cstddef>
#include <exception>

#include "host/core/hold.h"

class HoldGuard {
 public:
  HoldGuard() : exceptions_(std::uncaught_exceptions()), depth_(theHold.Depth()), superDepth_(theHold.SuperDepth()) {}
  ~HoldGuard() {
    if (std::uncaught_exceptions() <= exceptions_) return;
    // Each call closes its level before it restores, so the loops end even if a restore
    // fails; such a second failure cannot be reported while the first one is on its way.
    while (theHold.Depth() > depth_) {
      try {
        theHold.Cancel();
      } catch (...) {
      }
    }
    while (theHold.SuperDepth() > superDepth_) {
      try {
        theHold.SuperCancel();
      } catch (...) {
      }
    }
  }
  HoldGuard(const HoldGuard&) = delete;
  HoldGuard& operator=(const HoldGuard&) = delete;

 private:
  int exceptions_;
  size_t depth_, superDepth_;
};

class HoldSuspension {
 public:
  HoldSuspension() { theHold.Suspend(); }
  ~HoldSuspension() { Resume(); }
  HoldSuspension(const HoldSuspension&) = delete;
  HoldSuspension& operator=(const HoldSuspension&) = delete;

  void Resume() {
    if (!suspended_) return;
    suspended_ = false;
    theHold.Resume();
  }

 private:
  bool suspended_ = true;
};
