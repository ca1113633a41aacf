#pragma once
// ZRTimeChangeCallback: on every change of the scene time it refreshes the owner's snapshot
// and asks for a rebuild when animated values changed; otherwise it asks every watcher
// whether its node changed.

#include "host/interface/core_interface.h"

class TR_Owner;

class ZRTimeChangeCallback : public TimeChangeCallback {
 public:
  explicit ZRTimeChangeCallback(TR_Owner* o = nullptr) : owner(o) {}
  void TimeChanged(TimeValue t) override;

  TR_Owner* owner;
};
