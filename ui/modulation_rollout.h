#pragma once
// The Modulation rollout (map 4). Every control is bound by the parameter block; the
// procedure mirrors the chosen type into the snapshot at once and greys the controls out
// while modulation is off. The panel opens closed.

#include "ui/rollout_proc.h"

class TressorModulationDlgProc : public TR_RolloutProc {
 public:
  explicit TressorModulationDlgProc(TR_RolloutOwner* owner);

 private:
  void Opened(HWND hWnd, TR_ParamReader* snap) override;
  void Command(HWND hWnd, int id, unsigned code) override;
};

// Enables or disables the eight spinners and the type combo of the Modulation dialog; the
// switch 1160 stays enabled. Nothing for a null dialog.
void EnableModulationControls(HWND dialog, bool on);
// The reaction to Modulation_On: the snapshot takes the value, the controls follow it.
void SetModulationOn(TR_RolloutOwner& o, bool on);
