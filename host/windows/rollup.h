#pragma once
// The command panel: a rollup window of panels, each a dialog with a title that can be
// opened (expanded) or closed (collapsed) and shown or hidden; the whole window can be
// hidden as well. Panels keep the order in which they were appended. A panel whose dialog
// was destroyed by other means drops out of the window.

#include <string>
#include <vector>

#include "host/windows/window.h"

class IRollupWindow {
 public:
  IRollupWindow();
  ~IRollupWindow();
  IRollupWindow(const IRollupWindow&) = delete;
  IRollupWindow& operator=(const IRollupWindow&) = delete;

  // The window that holds the panels' dialogs.
  HWND GetHWnd() const { return hwnd_; }

  // Creates the dialog of `templateID` of `module` as a new panel at the end, shown and
  // open, and returns its index; -1 when the template is unknown (or its procedure
  // destroyed the dialog at once).
  int AppendRollup(HINSTANCE module, int templateID, DLGPROC proc, const wchar_t* title, LPARAM param = 0, int flags = 0);
  // Destroys `count` panels from `index` on.
  void DeleteRollup(int index, int count);
  int GetNumPanels();
  HWND GetPanelDlg(int index);
  // The index of the panel whose dialog is `dialog`, -1 when none is.
  int GetPanelIndex(HWND dialog);
  std::wstring GetPanelTitle(int index);

  // The whole window.
  void Show();
  void Hide();
  bool IsVisible() const { return visible_; }
  // One panel; hiding a panel hides its dialog. Out-of-range indexes are ignored.
  void Show(int index);
  void Hide(int index);
  bool IsPanelVisible(int index);
  BOOL IsPanelOpen(int index);
  // `ignoreFlags` is accepted for the host's signature.
  void SetPanelOpen(int index, BOOL open, BOOL ignoreFlags = TRUE);

 private:
  struct Panel {
    HWND dialog = nullptr;
    std::wstring title;
    bool open = true;
  };
  void Prune();
  Panel* At(int index);

  HWND hwnd_;
  bool visible_ = true;
  std::vector<Panel> panels_;
};

// The command panel's rollup window of the process.
IRollupWindow* GetCommandPanelRollup();
