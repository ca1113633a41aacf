#pragma once
// The Modulation rollout (map 4). Every control is bound by the parameter block; the
// procedure mirrors the chosen type into the snapshot at once and greys the controls out
// while modulation is off. The panel opens closed.

#include "host/windows/param_map.h"

class TR_RolloutOwner;

class TressorModulationDlgProc : public ParamMap2UserDlgProc {
 public:
  explicit TressorModulationDlgProc(TR_RolloutOwner* owner) : owner_(owner) {}
  INT_PTR DlgProc(TimeValue t, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
  void DeleteThis() override { delete this; }

 private:
  TR_RolloutOwner* owner_;
};

// Enables or disables the eight spinners and the type combo of the Modulation dialog; the
// switch 1160 stays enabled. Nothing for a null dialog.
void EnableModulationControls(HWND dialog, bool on);
// The reaction to Modulation_On: the snapshot takes the value, the controls follow it.
void SetModulationOn(TR_RolloutOwner& o, bool on);
