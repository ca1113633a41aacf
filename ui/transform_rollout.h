#pragma once
// The Transform rollout (map 3): the size, offset, rotation, pivot and size lock of the node
// selected in the Shapes list, written through the per-node setting writer. The icon size
// spinner is bound by the parameter block.
//
// The procedure keeps its ten spinner and ten edit interfaces from WM_INITDIALOG to
// WM_DESTROY; meanwhile the snapshot's `transformControls` points at the spinner table
// (TransformSpinnerTable) and the refreshes below run.

#include "host/windows/param_map.h"

class ISpinnerControl;
class ICustEdit;
class TR_RolloutOwner;

inline constexpr int kTransformSpinnerCount = 10;

// What `transformControls` points at while the dialog exists.
struct TransformSpinnerTable {
  ISpinnerControl* spinners[kTransformSpinnerCount] = {};
};

class TressorTransformDlgProc : public ParamMap2UserDlgProc {
 public:
  explicit TressorTransformDlgProc(TR_RolloutOwner* owner) : owner_(owner) {}
  ~TressorTransformDlgProc() override;
  INT_PTR DlgProc(TimeValue t, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
  void DeleteThis() override { delete this; }

 private:
  void InitDialog(IParamMap2* map, HWND hWnd);
  void InitTransformSpinners(HWND hWnd);
  void ReleaseInterfaces();
  void Command(HWND hWnd, int id, unsigned code);
  void SpinnerChange(int id, const ISpinnerControl* spinner);
  void Unpublish();

  TR_RolloutOwner* owner_;
  TransformSpinnerTable table_;
  ICustEdit* edits_[kTransformSpinnerCount] = {};
  bool published_ = false;  // the snapshot's transformControls may point at table_
};

// The controls show the selected node's settings; nothing while the rollout is closed or no
// node is selected.
void UpdateTransformControls(TR_RolloutOwner& o);
// Everything the selected node's disabled flag governs follows it: the ten spinners, the
// Shapes rollout's 1091 and 1090, combo 1152, button 1131 and the list item's text.
void UpdateDisabledState(TR_RolloutOwner& o);
// Label 1146 shows the selected node's vertex count, "Vertex(12)".
void UpdateVertexLabel(TR_RolloutOwner& o);
// Every node takes the selected node's PivotType, PivotPosition and PivotVertex, as one step.
void CopyPivotToAll(TR_RolloutOwner& o);
