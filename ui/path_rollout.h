#pragma once
// The Path rollout (map 1): picking the path node, selecting or removing it, the link
// between the object and its path. Its two combo boxes are bound by the parameter block.

#include <string>

#include "ui/rollout_proc.h"

class INode;

class TressorPathDlgProc : public TR_RolloutProc {
 public:
  explicit TressorPathDlgProc(TR_RolloutOwner* owner);
  // The map asks for an update after every change of the block, also while an undo or redo
  // is replayed: the label shows the path node in force again.
  void Update(TimeValue t) override;

 private:
  void Opened(HWND hWnd, TR_ParamReader* snap) override;
  void Command(HWND hWnd, int id, unsigned code) override;
};

// Reads the path node into the snapshot and, while the rollout is open, shows its name (or
// "no path selected") in the label; an unchanged text is not written again.
void UpdatePathLabel(TR_RolloutOwner& o);
// Check box 1013 shows `on` while the rollout is open.
void ShowLinkToSpline(TR_RolloutOwner& o, bool on);
// The path becomes `node` (null removes it); the snapshot and the label follow.
void SetPathNode(TR_RolloutOwner& o, INode* node);
// The label's text for a path node: its name, at most 199 characters.
std::wstring PathLabelText(INode* node);
