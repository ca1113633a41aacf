#include "host/core_interface.h"

#include <algorithm>
#include <cmath>

#include "host/hold.h"

void Interface::SetTime(TimeValue t) {
  if (t == time_) return;
  time_ = t;
  const std::vector<TimeChangeCallback*> round = callbacks_;
  for (TimeChangeCallback* cb : round) {
    if (time_ != t) return;  // a callback moved the time on; that round told everyone
    if (IsRegistered(cb)) cb->TimeChanged(t);
  }
}

void Interface::RegisterTimeChangeCallback(TimeChangeCallback* cb) {
  if (cb != nullptr && !IsRegistered(cb)) callbacks_.push_back(cb);
}

void Interface::UnRegisterTimeChangeCallback(TimeChangeCallback* cb) {
  callbacks_.erase(std::remove(callbacks_.begin(), callbacks_.end(), cb), callbacks_.end());
}

bool Interface::IsRegistered(const TimeChangeCallback* cb) const {
  return std::find(callbacks_.begin(), callbacks_.end(), cb) != callbacks_.end();
}

double Interface::GetSystemUnitScale(int) const { return unitScale_; }

void Interface::SetSystemUnitScale(double scale) {
  if (std::isfinite(scale) && scale > 0.0) unitScale_ = scale;
}

void Interface::SetFrameRate(double fps) {
  if (std::isfinite(fps) && fps > 0.0) frameRate_ = fps;
}

Interface* GetCOREInterface() {
  // Never destroyed: objects of the scene unregister themselves from other services of the
  // host while they are deleted, and at exit those services may already be gone.
  static Interface* instance = new Interface();
  return instance;
}

void ResetCOREInterface() {
  Interface& ip = *GetCOREInterface();
  // Nodes go first: handlers that run while they are deleted still see the old settings.
  ip.scene_.Clear();
  theHold.Reset();
  ip.callbacks_.clear();
  ip.time_ = 0;
  ip.unitScale_ = 1.0;
  ip.frameRate_ = 30.0;
}
