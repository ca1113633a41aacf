#pragma once
// Interface: the host's services to plug-ins — the current time and those who follow it,
// the system unit scale, and the scene. GetCOREInterface gives the one instance of the
// process; ResetCOREInterface puts it back to a new empty scene.

#include <cstdint>
#include <vector>

#include "host/scene.h"
#include "host/time.h"

class TimeChangeCallback {
 public:
  virtual ~TimeChangeCallback() = default;
  virtual void TimeChanged(TimeValue t) = 0;
};

class Interface {
 public:
  TimeValue GetTime() const { return time_; }
  // When t differs from the current time, tells every registered callback, in the order they
  // registered. Callbacks may register or unregister callbacks meanwhile: one unregistered
  // before its turn is not called, one registered is first called on the next change. A
  // callback that sets the time again ends this round; the new round tells everyone.
  void SetTime(TimeValue t);
  // A callback registered twice is called once; null is ignored.
  void RegisterTimeChangeCallback(TimeChangeCallback* cb);
  void UnRegisterTimeChangeCallback(TimeChangeCallback* cb);

  INode* GetINodeByHandle(uint32_t handle) const { return scene_.GetINodeByHandle(handle); }

  // System units per generic unit; `type` is accepted for the host's signature.
  double GetSystemUnitScale(int type) const;
  // Ignored unless positive and finite.
  void SetSystemUnitScale(double scale);

  // Frames per second, which turns frames into ticks; ignored unless positive and finite.
  double GetFrameRate() const { return frameRate_; }
  void SetFrameRate(double fps);

  Scene& GetScene() { return scene_; }

 private:
  friend void ResetCOREInterface();
  bool IsRegistered(const TimeChangeCallback* cb) const;

  TimeValue time_ = 0;
  double unitScale_ = 1.0;
  double frameRate_ = 30.0;
  std::vector<TimeChangeCallback*> callbacks_;
  Scene scene_;
};

Interface* GetCOREInterface();
// Deletes every node of the scene, then forgets the undo history and the time callbacks, and
// sets the time to 0, the unit scale to 1 and the frame rate to 30. The instance (and its scene) stays the same
// object; node handles keep counting.
void ResetCOREInterface();
