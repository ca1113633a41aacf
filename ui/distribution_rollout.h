#pragma once
// The Distribution rollout (map 2). Its spinners and check boxes are bound by the parameter
// block; the procedure runs the explode tool's three buttons and keeps two of them enabled
// only while a previous explode left nodes behind.
//
// The explode tool belongs to the plug-in object, so the rollout reaches it through the
// service the object registers with SetExplodeService; without one the buttons do nothing.

#include "ui/rollout_proc.h"

struct TR_ExplodeService {
  void (*explode)(TR_RolloutOwner& owner, bool replacePrevious) = nullptr;
  void (*selectExploded)(TR_RolloutOwner& owner) = nullptr;
};
// Replaces the service the explode buttons call and returns the previous one.
TR_ExplodeService SetExplodeService(TR_ExplodeService service);

class TressorDistributionDlgProc : public TR_RolloutProc {
 public:
  explicit TressorDistributionDlgProc(TR_RolloutOwner* owner);

 private:
  void Opened(HWND hWnd, TR_ParamReader* snap) override;
  void Command(HWND hWnd, int id, unsigned code) override;
};

// Buttons 1179 (explode again) and 1178 (select exploded) are enabled exactly when the
// owner's ExplodeNodes holds an entry; 1100 (explode) is always enabled.
void UpdateExplodeButtons(HWND dialog, TR_RolloutOwner& o);
