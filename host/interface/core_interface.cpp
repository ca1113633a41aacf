#include "host/interface/core_interface.h"

#include <algorithm>
#include <cmath>

#include "host/core/broadcast.h"
#include "host/core/hold.h"
#include "host/core/render_context.h"
#include "host/scene/evaluation_error.h"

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

Interface::~Interface() { theHold.Reset(); }

void Interface::RedrawViews(TimeValue t, int) {
  ++redraws_;
  lastRedraw_ = t;
}

void Interface::RenderFrame(TimeValue t) {
  RenderGlobalContext context;
  context.time = t;
  BroadcastNotification(NOTIFY_PRE_RENDERFRAME, &context);
  ++renders_;
  // The renderer takes the geometry of every node at the frame's time; a handler may have
  // changed the scene, so each node is looked up again.
  for (int i = 0; i < scene_.NodeCount(); ++i) {
    if (INode* n = scene_.GetNode(i)) {
      try {
        n->EvalWorldState(context.time);
      } catch (const EvaluationError&) {
        // A node that cannot be evaluated renders nothing; the frame goes on.
      }
    }
  }
}

namespace {

BasicCommandMode& SelectMode() {
  static BasicCommandMode mode(CID_OBJSELECT);
  return mode;
}

}  // namespace

CommandMode* Interface::GetCommandMode() { return commandMode_ != nullptr ? commandMode_ : &SelectMode(); }

void Interface::SetCommandMode(CommandMode* mode) {
  if (mode == &SelectMode()) mode = nullptr;
  if (mode == commandMode_) return;
  CommandMode* old = GetCommandMode();
  commandMode_ = mode;
  old->ExitMode();
  // The old mode's exit may have made another mode current: that one has entered already.
  if (commandMode_ == mode) GetCommandMode()->EnterMode();
}

Interface* GetCOREInterface() {
  // Never destroyed: objects of the scene unregister themselves from other services of the
  // host while they are deleted, and at exit those services may already be gone.
  static Interface* instance = new Interface();
  return instance;
}

void ResetCOREInterface() {
  Interface& ip = *GetCOREInterface();
  // Modes end while their owners and the scene are still whole.
  ip.EndPickModeForReset();
  ip.SetCommandMode(nullptr);
  // Nodes go first: handlers that run while they are deleted still see the old settings.
  ip.scene_.Clear();
  theHold.Reset();
  ip.callbacks_.clear();
  ip.time_ = 0;
  ip.unitScale_ = 1.0;
  ip.frameRate_ = 30.0;
  ip.redraws_ = ip.renders_ = 0;
  ip.lastRedraw_ = 0;
  ip.viewport_.ClearHit();
}
