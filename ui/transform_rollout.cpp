// The Transform rollout's procedure and refreshes.

#include "ui/transform_rollout.h"

#include <cassert>
#include <string>

#include "host/core/hold.h"
#include "host/interface/core_interface.h"
#include "host/paramblock/param_block.h"
#include "host/windows/controls.h"
#include "host/windows/custom_controls.h"
#include "host/windows/ui_services.h"
#include "params/param_ids.h"
#include "params/param_reader.h"
#include "ui/node_list.h"
#include "ui/node_setting_writer.h"
#include "ui/rollout_controls.h"
#include "ui/rollout_owner.h"

namespace {

// One spinner with its edit field, limits and reset value. `param` is the block parameter whose
// keys decide the spinner's key brackets.
struct SpinnerRow {
  int spinner, edit;
  float minimum, maximum, reset, scale;  // scale 0: the host's default
  int param;
};

// The row order is a contract: the same index is used for table_.spinners, edits_ and the values
// array in UpdateTransformControls, so a moved row must be moved there too.
constexpr SpinnerRow kRows[kTransformSpinnerCount] = {
    {kSizeXSpinner, 1069, -10000.0f, 10000.0f, 100.0f, 0.0f, pb_SizeX},
    {kSizeYSpinner, 1072, -10000.0f, 10000.0f, 100.0f, 0.0f, pb_SizeY},
    {kSizeZSpinner, 1075, -10000.0f, 10000.0f, 100.0f, 0.0f, pb_SizeZ},
    {kOffsetXSpinner, 1018, -100.0f, 100.0f, 0.0f, 0.0f, pb_OffsetX},
    {kOffsetYSpinner, 1021, -10000.0f, 10000.0f, 0.0f, 0.0f, pb_OffsetY},
    {kOffsetZSpinner, 1024, -10000.0f, 10000.0f, 0.0f, 0.0f, pb_OffsetZ},
    {kRotationXSpinner, 1028, -360000.0f, 360000.0f, 0.0f, 0.01f, pb_RotationX},
    {kRotationYSpinner, 1031, -360000.0f, 360000.0f, 0.0f, 0.01f, pb_RotationY},
    {kRotationZSpinner, 1034, -360000.0f, 360000.0f, 0.0f, 0.01f, pb_RotationZ},
    {kPivotVertexSpinner, 1144, 1.0f, 100000.0f, 1.0f, 0.01f, pb_PivotVertex},
};
// Index of the pivot vertex row in kRows; it has to follow if the rows are reordered.
constexpr int kVertexRow = 9;

constexpr int kVertexLabel = 1146;
constexpr int kCopyPivotButton = 1184;
constexpr int kEditUndoName = 1163;
constexpr int kPivotTypeNames[] = {1153, 1154, 1155};  // strings, in the order of PivotType

// The selected element, or null when the rollout is closed or no node is selected.
const ZR_param_values_tab* Selected(TR_RolloutOwner& o, TR_ParamReader*& snap, TransformSpinnerTable*& table) {
  snap = o.RolloutSnapshot();
  // The dialog is published before its spinner table, so both are required. `table` is set only on
  // success, and callers test the returned element before they use `snap` or `table`.
  if (snap == nullptr || snap->transformControls == nullptr || snap->transformRollout == nullptr) return nullptr;
  const int s = snap->current.selectedNode;
  if (s < 0 || s >= snap->nodes.Count()) return nullptr;
  table = snap->transformControls;
  return &snap->nodes[s];
}

// The button is released as soon as the action returns, so the action must not keep the reference.
// A missing button is skipped.
void WithButton(HWND dialog, int id, auto&& action) {
  if (ICustButton* b = GetICustButton(GetDlgItem(dialog, id))) {
    action(*b);
    ReleaseICustButton(b);
  }
}

// Every alignment button enabled, check type, highlighted with the theme's colour and
// unchecked; then `checked` (an alignment button's ID) checked.
void ResetAlignmentButtons(HWND dialog, int checked) {
  const COLORREF highlight = GetColorManager()->GetColor(kColorPressedButton);
  for (int id = kFirstAlignmentButton; id <= kLastAlignmentButton; ++id) {
    WithButton(dialog, id, [&](ICustButton& b) {
      b.Enable(TRUE);
      b.SetType(CBT_CHECK);
      b.SetHighlightColor(highlight);
      b.SetCheck(id == checked ? TRUE : FALSE);
    });
  }
}

void EnableAlignmentButtons(HWND dialog, bool on) {
  for (int id = kFirstAlignmentButton; id <= kLastAlignmentButton; ++id)
    WithButton(dialog, id, [&](ICustButton& b) { b.Enable(on ? TRUE : FALSE); });
}

// Translates the selected list position to its NodeList index, or gives -1 when nothing valid is
// selected.
int SelectedTabIndex(const TR_ParamReader& snap) {
  const int s = snap.current.selectedNode;
  return s >= 0 && s < snap.orders.Count() ? snap.orders[s].tabIndex : -1;
}

}  // namespace

TressorTransformDlgProc::TressorTransformDlgProc(TR_RolloutOwner* owner)
    : TR_RolloutProc(owner, {&TR_ParamReader::transformRollout, false, RolloutPanelRule::Open}) {}

// A procedure replaced while its dialog is open gets no WM_DESTROY: the table it published
// must not outlive it.
TressorTransformDlgProc::~TressorTransformDlgProc() {
  // The table is withdrawn first, so that the snapshot does not lead a refresh to spinners that
  // have been released.
  Unpublish();
  ReleaseInterfaces();
}

void TressorTransformDlgProc::Unpublish() {
  if (!published_) return;
  published_ = false;
  assert(owner_ != nullptr);  // only a procedure with an owner publishes
  if (TR_ParamReader* snap = owner_->RolloutSnapshot()) {
    // Another procedure may have published its own table since; only a pointer to this one's table
    // is cleared.
    if (snap->transformControls == &table_) snap->transformControls = nullptr;
  }
}

// Each pointer is nulled after its release, which makes repeated calls harmless: closing, the
// destructor and a new initialisation all come through here.
void TressorTransformDlgProc::ReleaseInterfaces() {
  for (int i = 0; i < kTransformSpinnerCount; ++i) {
    if (table_.spinners[i] != nullptr) ReleaseISpinner(table_.spinners[i]);
    if (edits_[i] != nullptr) ReleaseICustEdit(edits_[i]);
    table_.spinners[i] = nullptr;
    edits_[i] = nullptr;
  }
}

// The block is stored once the Shapes controls show the selected node.
void TressorTransformDlgProc::Opened(HWND hWnd, TR_ParamReader* snap) {
  if (snap == nullptr) return;
  HWND combo = GetDlgItem(hWnd, kPivotTypeCombo);
  // Emptied first, so that filling the combo again does not double its entries; the index must
  // stay equal to the PivotType value.
  SendMessageW(combo, CB_RESETCONTENT);
  for (int id : kPivotTypeNames) {
    const std::wstring text = owner_->RolloutString(id);
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  UpdateShapesControls(*owner_);
  snap->SetParamBlock(owner_->RolloutBlock());
  // Must come before the refresh below, which shows values only through the published spinner
  // table.
  InitTransformSpinners(hWnd);
  UpdateTransformControls(*owner_);
}

void TressorTransformDlgProc::Closed(HWND, bool) {
  Unpublish();
  ReleaseInterfaces();
}

void TressorTransformDlgProc::InitTransformSpinners(HWND hWnd) {
  ReleaseInterfaces();
  if (TR_ParamReader* snap = owner_->RolloutSnapshot()) {
    // Published while all its entries are still null. A refresh that finds the table before the
    // loop has filled it skips the null spinners.
    snap->transformControls = &table_;
    published_ = true;
  }
  for (int i = 0; i < kTransformSpinnerCount; ++i) {
    const SpinnerRow& row = kRows[i];
    // The edit interface is kept in edits_ rather than released here, because ReleaseInterfaces
    // gives it back together with its spinner.
    edits_[i] = GetICustEdit(GetDlgItem(hWnd, row.edit));
    ISpinnerControl* s = table_.spinners[i] = GetISpinner(GetDlgItem(hWnd, row.spinner));
    if (s == nullptr) continue;
    if (row.scale > 0.0f) s->SetScale(row.scale);
    s->SetLimits(row.minimum, row.maximum, FALSE);
    s->SetResetValue(row.reset);
    // FALSE suppresses the change notification; otherwise this initial zero could come back
    // through SpinnerChange and be written to the selected node.
    s->SetValue(0.0f, FALSE);
    if (edits_[i] != nullptr) s->LinkToEdit(edits_[i]->GetHwnd(), EDITTYPE_FLOAT);
  }
}

void TressorTransformDlgProc::Command(HWND hWnd, int id, unsigned code) {
  TR_ParamReader* snap = owner_->RolloutSnapshot();
  if (snap == nullptr) return;
  const int p = snap->current.selectedNode;
  const bool valid = snap->nodes.Count() > 0 && p >= 0 && p < snap->nodes.Count();
  if (id >= kFirstAlignmentButton && id <= kLastAlignmentButton) {
    // All nine buttons write one setting under the first button's ID, with the offset as its
    // value: button 1084 gives 1084 - 1080 = 4, pivot position 4.
    ApplyNodeSetting(*owner_, kFirstAlignmentButton, static_cast<float>(id - kFirstAlignmentButton), p);
    // The buttons are independent check buttons, so the other eight are unchecked here to make
    // them act as one choice.
    ResetAlignmentButtons(hWnd, id);
    return;
  }
  switch (id) {
    case kLockScaleButton:
      // The new value is the opposite of the stored one, not the button's state: a lockScale of 0
      // writes 1. That reads nodes[p], hence the test for a valid position.
      if (code == BN_CLICKED && valid)
        ApplyNodeSetting(*owner_, kLockScaleButton, snap->nodes[p].lockScale ? 0.0f : 1.0f, p);
      break;
    case kPivotTypeCombo:
      if (code == CBN_SELCHANGE) {
        const LRESULT index = SendMessageW(GetDlgItem(hWnd, kPivotTypeCombo), CB_GETCURSEL);
        // CB_GETCURSEL answers -1 when no entry is selected, which is not a pivot type.
        if (index >= 0) ApplyNodeSetting(*owner_, kPivotTypeCombo, static_cast<float>(index), p);
      }
      break;
    case kCopyPivotButton: CopyPivotToAll(*owner_); break;
    default: break;
  }
}

void TressorTransformDlgProc::SpinnerChange(HWND, int id, const ISpinnerControl* spinner) {
  TR_ParamReader* snap = owner_->RolloutSnapshot();
  if (snap == nullptr || spinner == nullptr) return;
  const int p = snap->current.selectedNode;
  if (snap->nodes.Count() == 0 || p < 0 || p >= snap->nodes.Count()) return;
  // The table serves as the list of accepted IDs; a spinner without a row changes nothing.
  for (const SpinnerRow& row : kRows) {
    if (row.spinner == id) {
      ApplyNodeSetting(*owner_, id, spinner->GetFVal(), p);
      return;
    }
  }
}

// Fills the controls from the snapshot's element, then sets the enabled states from general to
// specific, since later steps override earlier ones.
void UpdateTransformControls(TR_RolloutOwner& o) {
  TR_ParamReader* snap = nullptr;
  TransformSpinnerTable* table = nullptr;
  const ZR_param_values_tab* e = Selected(o, snap, table);
  if (e == nullptr) return;
  HWND dialog = snap->transformRollout;
  // A pivotPosition of 4 checks button 1080 + 4 = 1084, the reverse of the calculation in Command.
  ResetAlignmentButtons(dialog, kFirstAlignmentButton + e->pivotPosition);
  const float values[kTransformSpinnerCount] = {e->size.x,     e->size.y,     e->size.z,     e->offset.x,   e->offset.y,
                                                e->offset.z,   e->rotation.x, e->rotation.y, e->rotation.z, e->pivotVertex};
  IParamBlock2* block = o.RolloutBlock();
  const int tabIndex = SelectedTabIndex(*snap);
  for (int i = 0; i < kTransformSpinnerCount; ++i) {
    ISpinnerControl* s = table->spinners[i];
    if (s == nullptr) continue;
    // Set without notification, so that showing a node's value does not write it back as an edit.
    s->SetValue(values[i], FALSE);
    // A parameter's table may be shorter than the node list, so the index is checked against its
    // count before the block is asked for a key at the snapshot's time.
    const bool key = block != nullptr && tabIndex >= 0 && tabIndex < block->Count(kRows[i].param) &&
                     block->KeyFrameAtTime(kRows[i].param, snap->time, tabIndex);
    s->SetKeyBrackets(key ? TRUE : FALSE);
  }
  WithButton(dialog, kLockScaleButton, [&](ICustButton& b) {
    b.SetType(CBT_CHECK);
    b.SetCheck(e->lockScale ? TRUE : FALSE);
  });
  // ResetAlignmentButtons has enabled all nine; they stay usable only for pivot type 0 on a node
  // that is not disabled.
  EnableAlignmentButtons(dialog, e->pivotType == 0 && !e->disabled);
  UpdateDisabledState(o);
  // Has to follow UpdateDisabledState, which sets every spinner alike. The vertex spinner is
  // usable only for pivot type 2: with type 1 on an enabled node, both it and the alignment
  // buttons are off.
  if (ISpinnerControl* s = table->spinners[kVertexRow]) s->Enable(e->pivotType == 2 && !e->disabled ? TRUE : FALSE);
  UpdateVertexLabel(o);
}

void UpdateDisabledState(TR_RolloutOwner& o) {
  TR_ParamReader* snap = nullptr;
  TransformSpinnerTable* table = nullptr;
  const ZR_param_values_tab* e = Selected(o, snap, table);
  if (e == nullptr) return;
  const BOOL enabled = e->disabled ? FALSE : TRUE;
  for (ISpinnerControl* s : table->spinners) {
    if (s != nullptr) s->Enable(enabled);
  }
  if (HWND shapes = snap->shapesRollout) {
    // These two sit in the Shapes dialog. The disable check box is left out on purpose of use: it
    // must stay reachable to enable the node again.
    for (int id : {kReverseCheck, kShapeAxisCombo}) {
      if (HWND w = GetDlgItem(shapes, id)) EnableWindow(w, enabled);
    }
  }
  if (HWND combo = GetDlgItem(snap->transformRollout, kPivotTypeCombo)) EnableWindow(combo, enabled);
  WithButton(snap->transformRollout, kLockScaleButton, [&](ICustButton& b) { b.Enable(enabled); });
  if (snap->nodeListView != nullptr) {
    INode* node = e->source.node;
    IParamBlock2* block = o.RolloutBlock();
    const int k = SelectedTabIndex(*snap);
    // The block's entry takes precedence over the snapshot's node, which remains the fallback when
    // the index does not fit the table.
    if (block != nullptr && k >= 0 && k < block->Count(pb_NodeList)) node = block->GetINode(pb_NodeList, 0, k);
    SetListItemText(snap->nodeListView, node, snap->current.selectedNode, e->disabled != 0);
  }
}

void UpdateVertexLabel(TR_RolloutOwner& o) {
  TR_ParamReader* snap = nullptr;
  TransformSpinnerTable* table = nullptr;
  const ZR_param_values_tab* e = Selected(o, snap, table);
  if (e == nullptr) return;
  // The number is the vertex count of the selected node's source, not the chosen pivot vertex.
  const std::wstring text = L"Vertex(" + std::to_wstring(e->source.vertexCount) + L")";
  SetDlgItemTextW(snap->transformRollout, kVertexLabel, text.c_str());
}

void CopyPivotToAll(TR_RolloutOwner& o) {
  const UndoBracketGuard guard(o.undo);
  TR_ParamReader* snap = o.RolloutSnapshot();
  IParamBlock2* block = o.RolloutBlock();
  // Nothing is copied while an undo or redo is replayed, since that would record a new edit in the
  // middle of it.
  if (snap == nullptr || block == nullptr || theHold.ReplayingUndoOrRedo()) return;
  const int k = SelectedTabIndex(*snap);
  if (snap->current.selectedNode >= snap->nodes.Count() || k < 0 || k >= snap->nodes.Count()) return;
  // Refreshed from the block first, so that the snapshot holds the switch's current value when the
  // settings are copied.
  snap->current.samePivot = block->GetInt(pb_SamePivot, snap->time);
  BeginUndo(o.undo, true);
  // All three parameters are copied inside one bracket, so a single undo takes the whole copy
  // back.
  for (int param : {pb_PivotType, pb_PivotPosition, pb_PivotVertex}) snap->CopySettingToAllNodes(param, k);
  AcceptUndo(o.undo, WStr(o.RolloutString(kEditUndoName)));
  // Runs after the step is accepted and only reads the settings back into the controls.
  UpdateTransformControls(o);
}
