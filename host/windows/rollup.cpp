/*
 * Keeps an ordered list of dialogs that live as children of one panel window, itself a child of
 * the host's main window. The list holds window handles rather than owning the dialogs, so a
 * dialog can vanish behind its back. Calls that take or return an index therefore first drop
 * entries whose dialog is gone, either directly or through At. An index is thus a position among
 * live panels and may shift once a panel is destroyed.
 */
#include "host/windows/dialog.h"
#include "host/windows/rollup.h"

#include <algorithm>

IRollupWindow::IRollupWindow()
    : hwnd_(AdoptWindow(std::make_unique<HostWindow>(WindowKind::Panel, 0, L"Command panel"), HostMainWindow())) {}

IRollupWindow::~IRollupWindow() {
  // The dialogs go first, while their container still exists. The size may still count dead
  // panels, which does no harm because DeleteRollup prunes and clamps the range.
  DeleteRollup(0, static_cast<int>(panels_.size()));
  DestroyWindow(hwnd_);
}

void IRollupWindow::Prune() {
  std::erase_if(panels_, [](const Panel& p) { return !IsWindow(p.dialog); });
}

// The result points into panels_, so it holds only until the list next changes. Don't keep it
// across a call that may run a dialog procedure.
IRollupWindow::Panel* IRollupWindow::At(int index) {
  Prune();
  return index >= 0 && index < static_cast<int>(panels_.size()) ? &panels_[static_cast<size_t>(index)] : nullptr;
}

int IRollupWindow::AppendRollup(HINSTANCE module, int templateID, DLGPROC proc, const wchar_t* title, LPARAM param,
                                int) {
  if (!IsWindow(hwnd_)) return -1;
  // The panel is entered before the dialog initializes, so that its procedure finds it.
  HWND dialog = CreateDialogWindow(module, templateID, hwnd_, proc);
  if (dialog == nullptr) return -1;
  Prune();
  panels_.push_back(Panel{dialog, title != nullptr ? title : L"", true});
  SendMessage(dialog, WM_INITDIALOG, 0, param);
  // The index is looked up afresh because WM_INITDIALOG may have added or removed panels, or
  // destroyed this dialog, which gives -1.
  return GetPanelIndex(dialog);
}

void IRollupWindow::DeleteRollup(int index, int count) {
  Prune();
  if (index < 0 || count <= 0 || index >= static_cast<int>(panels_.size())) return;
  // The range is cut at the last panel: with 5 panels, index 3 and count 10, end is 5 and panels 3
  // and 4 go.
  const int end = std::min(index + count, static_cast<int>(panels_.size()));
  // Handles are collected before anything is destroyed, because WM_DESTROY handlers can call back
  // into this object and prune panels_, which would shift the indexes.
  std::vector<HWND> dialogs;
  for (int i = index; i < end; ++i) dialogs.push_back(panels_[static_cast<size_t>(i)].dialog);
  for (HWND d : dialogs) DestroyWindow(d);
  Prune();
}

int IRollupWindow::GetNumPanels() {
  Prune();
  return static_cast<int>(panels_.size());
}

HWND IRollupWindow::GetPanelDlg(int index) {
  Panel* p = At(index);
  return p ? p->dialog : nullptr;
}

int IRollupWindow::GetPanelIndex(HWND dialog) {
  Prune();
  if (dialog == nullptr) return -1;
  for (size_t i = 0; i < panels_.size(); ++i)
    if (panels_[i].dialog == dialog) return static_cast<int>(i);
  return -1;
}

std::wstring IRollupWindow::GetPanelTitle(int index) {
  Panel* p = At(index);
  return p ? p->title : std::wstring();
}

void IRollupWindow::Show() {
  visible_ = true;
  ShowWindow(hwnd_, SW_SHOW);
}

void IRollupWindow::Hide() {
  visible_ = false;
  ShowWindow(hwnd_, SW_HIDE);
}

void IRollupWindow::Show(int index) {
  if (Panel* p = At(index)) ShowWindow(p->dialog, SW_SHOW);
}

void IRollupWindow::Hide(int index) {
  if (Panel* p = At(index)) ShowWindow(p->dialog, SW_HIDE);
}

// This reads the dialog's own flag, so it stays true while the whole rollup window is hidden.
bool IRollupWindow::IsPanelVisible(int index) {
  Panel* p = At(index);
  HostWindow* w = p ? WindowFromHandle(p->dialog) : nullptr;
  return w != nullptr && w->visible;
}

BOOL IRollupWindow::IsPanelOpen(int index) {
  Panel* p = At(index);
  return p && p->open ? TRUE : FALSE;
}

void IRollupWindow::SetPanelOpen(int index, BOOL open, BOOL) {
  if (Panel* p = At(index)) p->open = open != FALSE;
}

IRollupWindow* GetCommandPanelRollup() {
  // Never destroyed: at exit no dialog procedure is called any more.
  static IRollupWindow* rollup = new IRollupWindow;
  return rollup;
}
