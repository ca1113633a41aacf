#pragma once
// The Transform rollout (map 3): the size, offset, rotation, pivot and size lock of the node
// selected in the Shapes list, written through the per-node setting writer. The icon size
// spinner is bound by the parameter block.
//
// The procedure keeps its ten spinner and ten edit interfaces from WM_INITDIALOG to
// WM_DESTROY; meanwhile the snapshot's `transformControls` points at the spinner table
// (TransformSpinnerTable) and the refreshes below run.

#include "ui/rollout_proc.h"

class ICustEdit;

inline constexpr int kTransformSpinnerCount = 10;

// What `transformControls` points at while the dialog exists.
struct TransformSpinnerTable {
  ISpinnerControl* spinners[kTransformSpinnerCount] = {};
};

class TressorTransformDlgProc : public TR_RolloutProc {
 public:
  explicit TressorTransformDlgProc(TR_RolloutOwner* owner);
  ~TressorTransformDlgProc() override;

 private:
  void Opened(HWND hWnd, TR_ParamReader* snap) override;
  void Closed(HWND hWnd, bool forgotten) override;
  void Command(HWND hWnd, int id, unsigned code) override;
  void SpinnerChange(HWND hWnd, int id, const ISpinnerControl* spinner) override;
  void InitTransformSpinners(HWND hWnd);
  void ReleaseInterfaces();
  void Unpublish();

  TransformSpinnerTable table_;
  ICustEdit* edits_[kTransformSpinnerCount] = {};
  bool published_ = false;  // the snapshot's transformControls may point at table_
};

// The controls show the selected node's settings; nothing while the rollout is closed or no
// node is selected.
void UpdateTransformControls(TR_RolloutOwner& o);
// Everything the selected node's disabled flag governs follows it: the ten spinners, the
// Shapes rollout's reverse check and shape-axis combo, the pivot-type combo, the size lock
// and the list item's text.
void UpdateDisabledState(TR_RolloutOwner& o);
// Label 1146 shows the selected node's vertex count, "Vertex(12)".
void UpdateVertexLabel(TR_RolloutOwner& o);
// Every node takes the selected node's PivotType, PivotPosition and PivotVertex, as one step.
void CopyPivotToAll(TR_RolloutOwner& o);
