#pragma once
// Picking source and path nodes in the viewport. One callback serves the whole library; the
// rollout buttons change the pick mode only through SwitchPickMode.

#include "host/interface/pick_mode.h"

class TR_RolloutOwner;

enum TressorPickMode : int {
  kPickNone = 0,     // the host left the pick mode
  kPickOff = 1,      // switched off by a button or by the object
  kPickReplace = 2,  // the selected list entry's node is replaced; the mode ends
  kPickAdd = 3,      // the node is appended to NodeList; the mode stays
  kPickPath = 4,     // the node becomes the path; the mode ends
};

class PickControlNode : public PickModeCallback, public PickNodeCallback {
 public:
  bool HitTest(Interface* ip, HWND hWnd, ViewExp* vpt, IPoint2 m, int flags) override;
  bool Pick(Interface* ip, ViewExp* vpt) override;
  bool RightClick(Interface*, ViewExp*) override { return true; }
  void ExitMode(Interface* ip) override;
  PickNodeCallback* GetFilter() override { return this; }
  bool AllowMultiSelect() override { return false; }
  bool StaysActiveAfterPick() override { return mode == kPickAdd; }
  bool Filter(INode* node) override;

  TR_RolloutOwner* owner = nullptr;  // the object that installed the mode
  HWND dialog = nullptr;             // the rollout that started it
  int mode = kPickNone;
};

PickControlNode& ThePickControlNode();

// Every function below takes the owner whose rollouts ask; it is never null.
//
// Ends the owner's active mode (when it has one) and starts `mode` when it is 2, 3 or 4,
// checking its button; exactly one pick button is checked afterwards, or none.
void SwitchPickMode(TR_RolloutOwner* owner, int mode);
// Installs the callback for the owner while its rollouts are open.
void ApplyPickMode(TR_RolloutOwner* owner);
// Ends the pick mode through the host when the owner's is active.
void EndPickMode(TR_RolloutOwner* owner);
// The owner is going away: its active mode ends and the callback forgets it.
void ForgetPickOwner(TR_RolloutOwner* owner);
// NodeList entry of list position p becomes `node`.
void ReplaceNodeAt(TR_RolloutOwner& owner, int p, INode* node);
