#pragma once
// The About rollout (map 6): a line of product text and two buttons that open the product
// page and the online manual in the system's browser (addresses in ui/about_links.h). The
// one rollout shown while the object is being created, open only then.

#include "ui/rollout_proc.h"

class TressorAboutDlgProc : public TR_RolloutProc {
 public:
  explicit TressorAboutDlgProc(TR_RolloutOwner* owner);

 private:
  void Opened(HWND hWnd, TR_ParamReader* snap) override;
  void Command(HWND hWnd, int id, unsigned code) override;
};
