#pragma once
// The About rollout (map 6): a line of product text and two buttons that open the product
// page and the online manual in the system's browser (addresses in ui/about_links.h). The
// one rollout shown while the object is being created, open only then.

#include "host/windows/param_map.h"

class TR_RolloutOwner;

class TressorAboutDlgProc : public ParamMap2UserDlgProc {
 public:
  explicit TressorAboutDlgProc(TR_RolloutOwner* owner) : owner_(owner) {}
  INT_PTR DlgProc(TimeValue t, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
  void DeleteThis() override { delete this; }

 private:
  TR_RolloutOwner* owner_;
};
