#pragma once
// The Shapes rollout (map 0): the node list, its buttons and the selected node's settings.

#include "host/windows/param_map.h"

class TR_RolloutOwner;

class TressorShapesDlgProc : public ParamMap2UserDlgProc {
 public:
  explicit TressorShapesDlgProc(TR_RolloutOwner* owner) : owner_(owner) {}
  INT_PTR DlgProc(TimeValue t, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
  void DeleteThis() override { delete this; }

 private:
  void InitDialog(IParamMap2* map, HWND hWnd);
  void Command(HWND hWnd, int id, unsigned code);
  void ListNotify(const NMHDR* hdr);
  TR_RolloutOwner* owner_;
};
