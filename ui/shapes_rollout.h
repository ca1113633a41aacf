#pragma once
// The Shapes rollout (map 0): the node list, its buttons and the selected node's settings.

#include "ui/rollout_proc.h"

class TressorShapesDlgProc : public TR_RolloutProc {
 public:
  explicit TressorShapesDlgProc(TR_RolloutOwner* owner);

 private:
  void Opened(HWND hWnd, TR_ParamReader* snap) override;
  void Closed(HWND hWnd, bool forgotten) override;
  void Command(HWND hWnd, int id, unsigned code) override;
  void Notify(HWND hWnd, const NMHDR* hdr) override;
};
