#pragma once
// Placing a rollout's panel in the command panel.

#include "host/windows/window.h"

class IParamMap2;

// Hides the whole rollup window, then either closes and hides the dialog's panel (hide), or
// shows it and opens or closes it as `open` says; the rollup window is shown again after.
void SetupRolloutPanel(bool hide, bool open, IParamMap2* map, HWND dialog);
