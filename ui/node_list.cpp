// The Shapes rollout's node list and the NodeList operations behind its buttons.

#include "ui/node_list.h"

#include <algorithm>
#include <vector>

#include "host/core/hold.h"
#include "host/interface/core_interface.h"
#include "host/paramblock/param_block.h"
#include "host/scene/node.h"
#include "host/windows/controls.h"
#include "host/windows/custom_controls.h"
#include "host/windows/ui_services.h"
#include "params/param_ids.h"
#include "params/param_reader.h"
#include "ui/node_usable.h"
#include "ui/rollout_controls.h"
#include "ui/rollout_owner.h"
#include "ui/rollout_procs.h"

namespace {

// The parameters that run parallel to NodeList: entry k of each belongs to NodeList entry k.
// BlockConsistent compares their lengths and OnNodeRemoved deletes entry k from each, so a
// per-node parameter left out here would fall out of step after a removal.
constexpr int kPerNodeIDs[] = {113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 124,
                               125, 126, 127, 128, 129, 130, 131, 132};

// One extender serves every node list. It is built on first use, and SelectListItem clears it
// before setting a new tip.
ToolTipExtender& SharedToolTips() {
  static ToolTipExtender tips;
  return tips;
}

TimeValue Now() { return GetCOREInterface()->GetTime(); }

int ItemCount(HWND list) { return static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT)); }

// The node shown at list position p; null when p has no entry.
INode* NodeAtPosition(TR_ParamReader& snap, IParamBlock2* block, int p) {
  // List positions and tab indices are different numberings, and orders translates the first into
  // the second. If orders[0].tabIndex is 2, the top item of the list shows NodeList entry 2.
  if (block == nullptr || p < 0 || p >= snap.orders.Count()) return nullptr;
  const int k = snap.orders[p].tabIndex;
  if (k < 0 || k >= block->Count(pb_NodeList)) return nullptr;
  return block->GetINode(pb_NodeList, 0, k);
}

// Every per-node table as long as NodeList, and every listed node usable.
bool BlockConsistent(IParamBlock2* block) {
  const int n = block->Count(pb_NodeList);
  for (int id : kPerNodeIDs)
    if (block->Count(id) != n) return false;
  for (int k = 0; k < n; ++k)
    if (!IsNodeUsable(block->GetINode(pb_NodeList, 0, k))) return false;
  return true;
}

void WriteItem(HWND list, UINT msg, int p, const std::wstring& text) {
  LVITEMW item;
  // Only the text is marked as valid, so the control ignores the image index and the fields left
  // unset.
  item.mask = LVIF_TEXT;
  item.iItem = p;
  item.iSubItem = 0;
  // The cast only satisfies the structure's type: inserting or setting an item reads the text.
  // SendMessageW returns after the control has handled it, so the string need not outlive this
  // call.
  item.pszText = const_cast<wchar_t*>(text.c_str());
  item.cchTextMax = static_cast<int>(text.size());
  item.iImage = -1;
  SendMessageW(list, msg, 0, reinterpret_cast<LPARAM>(&item));
}

void RefreshSelectionControls(TR_RolloutOwner& o) {
  UpdateShapesControls(o);
  UpdateTransformControls(&o);
}

}  // namespace

std::wstring NodeListText(INode* node, bool disabled) {
  std::wstring text = disabled ? L"(disabled)" : L"";
  if (node != nullptr) text += node->GetName().data();
  return text;
}

void InitNodeListView(TR_RolloutOwner& o) {
  TR_ParamReader* snap = o.RolloutSnapshot();
  HWND list = snap != nullptr ? snap->nodeListView : nullptr;
  if (list == nullptr) return;
  const Color bg = GetColorManager()->GetColorAsFloat(kColorBackground);
  // Lightens a channel by 0.1, scales it to 0..255 with rounding and caps it. 0.5 becomes 0.6 *
  // 255 + 0.5 = 153.5, cut to 153; 1.0 would give 281 and is held at 255.
  auto channel = [](float c) { return std::min(255, static_cast<int>((c + 0.1f) * 255.0f + 0.5f)); };
  const COLORREF back = RGB(channel(bg.r), channel(bg.g), channel(bg.b));
  SendMessageW(list, LVM_SETBKCOLOR, 0, back);
  SendMessageW(list, LVM_SETTEXTBKCOLOR, 0, back);
  SendMessageW(list, LVM_SETOUTLINECOLOR, 0, back);
  SendMessageW(list, LVM_SETTEXTCOLOR, 0, GetColorManager()->GetColor(kColorListText));
  const LPARAM style = LVS_EX_DOUBLEBUFFER | LVS_EX_FULLROWSELECT | LVS_EX_SUBITEMIMAGES;
  // The style is passed as its own mask, so the list's other extended styles keep their state.
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, static_cast<WPARAM>(style), style);
  RECT view;
  SendMessageW(list, LVM_GETVIEWRECT, 0, reinterpret_cast<LPARAM>(&view));
  LVCOLUMNW column;
  column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
  column.fmt = LVCFMT_LEFT;
  column.cx = static_cast<int>(view.right - view.left) + 20;
  column.pszText = L"Colum1";
  column.iSubItem = 0;
  SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
  RebuildNodeList(o);
}

bool RebuildNodeList(TR_RolloutOwner& o) {
  TR_ParamReader* snap = o.RolloutSnapshot();
  IParamBlock2* block = o.RolloutBlock();
  if (snap == nullptr || block == nullptr) return false;
  // In the middle of a replay the per-node tables can still differ in length. The rebuild then
  // gives up before it touches the snapshot or the list.
  const bool replaying = theHold.ReplayingUndoOrRedo();
  if (replaying) {
    if (!BlockConsistent(block)) return false;
    // The synchronisation writes nothing now, so the order table is read here.
    snap->RebuildOrders();
  }
  // This runs before the test for a list, so the snapshot follows the block even when there is no
  // list to fill.
  snap->SyncNodes(Now());
  HWND list = snap->nodeListView;
  if (list == nullptr) return true;
  // Items go from the last to the first, so that a deletion does not shift the indices still to be
  // visited.
  for (int i = ItemCount(list) - 1; i >= 0; --i) SendMessageW(list, LVM_DELETEITEM, static_cast<WPARAM>(i));
  // The count is read again on each pass because AddListItem may itself delete an unusable node
  // from NodeList.
  for (int p = 0; p < block->Count(pb_NodeList); ++p) AddListItem(o, p);
  // The list shows the model's selection; while replaying nothing is written for it.
  SelectListItem(o, list, snap->current.selectedNode, false);
  return true;
}

void AddListItem(TR_RolloutOwner& o, int p) {
  TR_ParamReader* snap = o.RolloutSnapshot();
  IParamBlock2* block = o.RolloutBlock();
  if (snap == nullptr || block == nullptr || p < 0 || p >= snap->orders.Count()) return;
  const int k = snap->orders[p].tabIndex;
  if (k < 0 || k >= block->Count(pb_NodeList)) return;
  INode* node = block->GetINode(pb_NodeList, 0, k);
  HWND list = snap->nodeListView;
  if (!IsNodeUsable(node)) {
    if (theHold.ReplayingUndoOrRedo()) return;
    block->Delete(pb_NodeList, k, 1);
  } else if (list != nullptr && ItemCount(list) <= p) {
    // The snapshot's nodes are indexed by list position, unlike the block's tables, which go by
    // tab index k. A position the snapshot does not have yet counts as enabled.
    const bool disabled = p < snap->nodes.Count() && snap->nodes[p].disabled != 0;
    WriteItem(list, LVM_INSERTITEMW, p, NodeListText(node, disabled));
  }
  SelectListItem(o, snap->nodeListView, snap->current.selectedNode, false);
  UpdateVertexLabel(&o);
}

void SetListItemText(HWND list, INode* node, int p, bool disabled) {
  if (list == nullptr || p < 0 || p >= ItemCount(list) || !IsNodeUsable(node)) return;
  WriteItem(list, LVM_SETITEMW, p, NodeListText(node, disabled));
}

void SelectListItem(TR_RolloutOwner& o, HWND list, int p, bool keepOthers) {
  IParamBlock2* block = o.RolloutBlock();
  TR_ParamReader* snap = o.RolloutSnapshot();
  // Only positions past the end are refused. A negative p goes on, matches no item and so clears
  // the selection and the tooltip.
  if (list == nullptr || block == nullptr || snap == nullptr || p >= block->Count(pb_NodeList)) return;
  const int count = ItemCount(list);
  for (int i = 0; i < count; ++i) {
    LVITEMW state;
    // The mask decides which items change at all. Item p is in it every time; another item is in
    // it only when keepOthers is false, and then loses its selection. A zero mask leaves an item
    // as it is.
    state.stateMask = (i == p || !keepOthers) ? LVIS_SELECTED : 0;
    state.state = i == p ? LVIS_SELECTED : 0;
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&state));
  }
  if (p >= 0 && p < count) {
    POINT at;
    SendMessageW(list, LVM_GETITEMPOSITION, static_cast<WPARAM>(p), reinterpret_cast<LPARAM>(&at));
    SendMessageW(list, LVM_SCROLL, static_cast<WPARAM>(at.x), at.y);
  }
  // The old tip goes first, so that a position without a usable node ends with no tip instead of
  // the previous node's name.
  SharedToolTips().RemoveToolTips();
  INode* node = NodeAtPosition(*snap, block, p);
  if (IsNodeUsable(node)) SharedToolTips().SetToolTip(list, node->GetName().data());
}

void SetSelectedPosition(TR_RolloutOwner& o, int p, bool keepOthers) {
  const UndoBracketGuard guard(o.undo);
  TR_ParamReader* snap = o.RolloutSnapshot();
  IParamBlock2* block = o.RolloutBlock();
  // Nothing is recorded while an undo or redo is replayed; RebuildNodeList shows the selection in
  // that case through SelectListItem, which writes no parameter.
  if (snap == nullptr || block == nullptr || theHold.ReplayingUndoOrRedo()) return;
  BeginUndo(o.undo, false);
  block->SetValue(pb_SelectedNodeIndex, snap->time, p);
  AcceptUndo(o.undo, o.RolloutString(1162));
  // The snapshot takes the position before the controls are refreshed, because
  // UpdateShapesControls looks up the node through current.selectedNode.
  snap->current.selectedNode = p;
  SelectListItem(o, snap->nodeListView, p, keepOthers);
  RefreshSelectionControls(o);
}

void MoveSelectedNode(TR_RolloutOwner& o, int delta) {
  const UndoBracketGuard guard(o.undo);
  TR_ParamReader* snap = o.RolloutSnapshot();
  IParamBlock2* block = o.RolloutBlock();
  if (snap == nullptr || block == nullptr || snap->nodeListView == nullptr || theHold.ReplayingUndoOrRedo()) return;
  const int s = snap->current.selectedNode;
  const int count = ItemCount(snap->nodeListView);
  if (s < 0 || s >= snap->orders.Count()) return;
  int target = std::max(s + delta, 0);
  // Together with the lower bound this makes a move past either end a no-op: in a list of four, s
  // = 3 with delta 1 gives 4, is cut to 3, equals s and returns below.
  if (target >= count) target = count - 1;
  if (target == s || target < 0 || target >= snap->orders.Count()) return;
  Tab<ZR_orders>& orders = snap->orders;
  // The entries between the old and the new place each shift by one to make room. With s = 3 and
  // delta -1 the target is 2: the entry at position 2 moves to 3, and the selected one then takes
  // 2.
  for (int i = 0; i < orders.Count(); ++i) {
    const int pos = orders[i].position;
    if (delta < 0 && pos >= target && pos < s) orders[i].position = pos + 1;
    if (delta > 0 && pos > s && pos <= target) orders[i].position = pos - 1;
  }
  orders[s].position = target;
  // Sorting restores the rule that orders[p] describes list position p, which the lookups by
  // position rely on.
  orders.Sort([](const ZR_orders& a, const ZR_orders& b) { return a.position < b.position; });
  // A super hold, because SetSelectedPosition opens and accepts a step of its own inside this one
  // and the whole move has to undo at once.
  BeginUndo(o.undo, true);
  // Positions are stored under the tab index, so NodeList itself is not reordered; only NodeOrder
  // changes.
  for (int i = 0; i < orders.Count(); ++i)
    if (orders[i].tabIndex < block->Count(pb_NodeOrder)) block->SetValue(pb_NodeOrder, 0, orders[i].position, orders[i].tabIndex);
  // The snapshot is read again once all positions are in the block, and before the selection moves
  // to the target.
  snap->Refresh(Now());
  SetSelectedPosition(o, target, false);
  AcceptUndo(o.undo, o.RolloutString(1161));
  RebuildNodeList(o);
}

void RemoveSelectedNode(TR_RolloutOwner& o) {
  const UndoBracketGuard guard(o.undo);
  TR_ParamReader* snap = o.RolloutSnapshot();
  IParamBlock2* block = o.RolloutBlock();
  if (snap == nullptr || block == nullptr || theHold.ReplayingUndoOrRedo()) return;
  const int s = snap->current.selectedNode;
  if (s < 0 || s >= snap->orders.Count()) return;
  const int k = snap->orders[s].tabIndex;
  if (k < 0 || k >= block->Count(pb_NodeList)) return;
  // OnNodeRemoved, the reaction to this deletion, accepts or cancels the step. The per-node
  // tables, the positions and the selection are adjusted there, inside the same step.
  BeginUndo(o.undo, true);
  block->Delete(pb_NodeList, k, 1);
}

void OnNodeAppended(TR_RolloutOwner& o, int k) {
  TR_ParamReader* snap = o.RolloutSnapshot();
  IParamBlock2* block = o.RolloutBlock();
  if (snap == nullptr || block == nullptr) return;
  // Raised only after the null check, so that the early return cannot leave it set.
  o.listUpdating = true;
  // The new entry comes last; the parameter accessor has already numbered it and made it
  // the selected position.
  if (block->Count(pb_NodeOrder) < block->Count(pb_NodeList)) block->Append(pb_NodeOrder, 1, &k);
  snap->SyncNodes(Now());
  const int p = block->Count(pb_NodeList) - 1;
  // The list has no item p yet, so with keepOthers true this leaves the list's selection alone.
  // AddListItem then inserts the item and selects it.
  if (snap->current.selectedNode != p) SetSelectedPosition(o, p, true);
  AddListItem(o, p);
  RefreshSelectionControls(o);
  o.rebuildPending = true;
  o.listUpdating = false;
}

void OnNodeRemoved(TR_RolloutOwner& o, int k) {
  const UndoBracketGuard guard(o.undo);
  TR_ParamReader* snap = o.RolloutSnapshot();
  IParamBlock2* block = o.RolloutBlock();
  if (snap == nullptr || block == nullptr) return;
  // NodeList has already lost the entry, but NodeOrder still holds it, and that is the only way to
  // learn its list position. Without a usable position the open step is cancelled instead of
  // accepted.
  if (k < 0 || k >= block->Count(pb_NodeOrder)) {
    CancelUndo(o.undo);
    return;
  }
  const int r = block->GetInt(pb_NodeOrder, 0, k);
  if (r < 0) {
    CancelUndo(o.undo);
    return;
  }
  // From here r addresses what is kept in list order (snapshot nodes and list items), and k what
  // is kept in tab order. The node's shape is cleared before its element is dropped.
  if (r < snap->nodes.Count()) {
    ClearNodeShape(snap->nodes[r].source);
    snap->nodes.Delete(r, 1);
  }
  if (snap->nodeListView != nullptr && r < ItemCount(snap->nodeListView))
    SendMessageW(snap->nodeListView, LVM_DELETEITEM, static_cast<WPARAM>(r));
  // This must come after the position was read from NodeOrder above. A table already too short to
  // hold entry k is left alone.
  for (int id : kPerNodeIDs)
    if (block->Count(id) > k) block->Delete(id, k, 1);
  // The positions after the removed one close up here, inside the step, so that an undo
  // gives every node its position back.
  for (int j = 0; j < block->Count(pb_NodeOrder); ++j) {
    const int pos = block->GetInt(pb_NodeOrder, 0, j);
    if (pos > r) block->SetValue(pb_NodeOrder, 0, pos - 1, j);
  }
  const int n = block->Count(pb_NodeList);
  // Of five nodes, four remain. Removing the selected last one (s = r = 4) selects 3; removing r =
  // 1 with s = 3 selects 2, the same node as before. With s = r = 2 nothing is written, and
  // position 2 now means the next node. A selection before r keeps its number.
  const int s = snap->current.selectedNode;
  // With no node left the position becomes -1, the value that stands for no selection, in the
  // block, the snapshot and the list alike.
  if (n == 0) {
    BeginUndo(o.undo, false);
    block->SetValue(pb_SelectedNodeIndex, snap->time, -1);
    AcceptUndo(o.undo, o.RolloutString(1162));
    snap->current.selectedNode = -1;
    SelectListItem(o, snap->nodeListView, -1, false);
    RefreshSelectionControls(o);
  } else if (s == r && s >= n) {
    SetSelectedPosition(o, n - 1, false);
  } else if (s > r) {
    SetSelectedPosition(o, s - 1, false);
  }
  AcceptUndo(o.undo, o.RolloutString(1061));
  snap->SyncNodes(Now());
  SelectListItem(o, snap->nodeListView, snap->current.selectedNode, false);
  RefreshSelectionControls(o);
}

void RefreshNodeItem(TR_RolloutOwner& o, INode* node, int k) {
  TR_ParamReader* snap = o.RolloutSnapshot();
  IParamBlock2* block = o.RolloutBlock();
  if (snap == nullptr || block == nullptr) return;
  if (k < 0 || k >= block->Count(pb_NodeOrder)) return;
  // NodeOrder turns the tab index into the list position, which the snapshot and the list view
  // use.
  const int r = block->GetInt(pb_NodeOrder, 0, k);
  if (r < 0) return;
  if (k < block->Count(pb_NodeList) && r < snap->nodes.Count()) {
    snap->SyncNodes(Now());
    // The synchronisation may have changed the number of nodes, so the position is checked again
    // before it is used.
    if (r < snap->nodes.Count()) SetListItemText(snap->nodeListView, node, r, snap->nodes[r].disabled != 0);
  }
  o.rebuildPending = true;
}

void RemoveNodeEverywhere(TR_RolloutOwner& o, INode* node) {
  const UndoBracketGuard guard(o.undo);
  IParamBlock2* block = o.RolloutBlock();
  if (block == nullptr || !IsNodeUsable(node)) return;
  // The entries are collected first and deleted afterwards, because a deletion renumbers those
  // behind it. A node listed twice is found twice.
  std::vector<int> found;
  for (int k = 0; k < block->Count(pb_NodeList); ++k)
    if (block->GetINode(pb_NodeList, 0, k) == node) found.push_back(k);
  // Sorting through reverse iterators gives descending order: {1, 4} becomes {4, 1}, and deleting
  // entry 4 leaves index 1 valid.
  std::sort(found.rbegin(), found.rend());
  for (int k : found) {
    BeginUndo(o.undo, false);
    if (k < block->Count(pb_NodeList)) block->Delete(pb_NodeList, k, 1);
    AcceptUndo(o.undo, o.RolloutString(1061));
    o.rebuildPending = true;
  }
  // The geometry is reported changed and the views are redrawn once for all entries, and not at
  // all when the node was not listed.
  if (!found.empty()) {
    o.RolloutGeometryChanged();
    GetCOREInterface()->RedrawViews(Now(), REDRAW_NORMAL);
  }
}

void SelectSourceInScene(TR_RolloutOwner& o) {
  const UndoBracketGuard guard(o.undo);
  TR_ParamReader* snap = o.RolloutSnapshot();
  if (snap == nullptr || theHold.ReplayingUndoOrRedo()) return;
  const int s = snap->current.selectedNode;
  if (s < 0 || s >= snap->nodes.Count()) return;
  INode* source = snap->nodes[s].source.node;
  INode* own = o.RolloutOwnNode();
  Interface* core = GetCOREInterface();
  if (source == nullptr || own == nullptr || !IsNodeUsable(source)) return;
  // The scene's selection is replaced only when it consists of the object's own node alone; a
  // wider selection is left untouched.
  if (core->GetSelNodeCount() != 1 || core->GetSelNode(0) != own || !own->Selected()) return;
  // Deselecting and selecting belong to one step, so that a single undo brings the object's node
  // back.
  BeginUndo(o.undo, true);
  core->DeSelectNode(own);
  core->SelectNode(source, false);
  AcceptUndo(o.undo, o.RolloutString(1059));
}

void UpdateShapesControls(TR_RolloutOwner& o) {
  TR_ParamReader* snap = o.RolloutSnapshot();
  if (snap == nullptr) return;
  const int s = snap->current.selectedNode;
  // Without a valid selected position the controls keep what they last showed.
  if (s < 0 || s >= snap->nodes.Count()) return;
  const ZR_param_values_tab& e = snap->nodes[s];
  // Each rollout is updated only if its dialog handle is set, so they can be open or closed
  // independently.
  if (HWND dlg = snap->shapesRollout) {
    CheckDlgButton(dlg, kReverseCheck, e.reverse ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dlg, kDisableCheck, e.disabled ? BST_CHECKED : BST_UNCHECKED);
    SendMessageW(GetDlgItem(dlg, kShapeAxisCombo), CB_SETCURSEL, static_cast<WPARAM>(e.shapeAxis));
  }
  if (HWND dlg = snap->transformRollout)
    SendMessageW(GetDlgItem(dlg, kPivotTypeCombo), CB_SETCURSEL, static_cast<WPARAM>(e.pivotType));
  EnableModulationRolloutControls(&o, snap->current.modulationOn != 0);
  if (HWND dlg = snap->distributionRollout) {
    ShowWindow(GetDlgItem(dlg, 1185), SW_HIDE);
    ShowWindow(GetDlgItem(dlg, 1187), SW_HIDE);
  }
}
