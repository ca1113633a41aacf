#pragma once
// The headless window model: window handles, messages and the calls plug-ins make on
// windows. Every window — the main window, the command panel, dialogs and their controls —
// is a HostWindow in one registry; an HWND is an opaque serial number that the registry
// looks up, so a handle of a destroyed window, a null handle or a made-up one never reaches
// memory: every call on it is a no-op that answers 0 (or null, or false).
//
// SendMessage calls the window's own handler at once, on the caller's thread. A dialog
// passes its messages to its dialog procedure; controls handle their own messages and tell
// their dialog of user actions with WM_COMMAND or WM_NOTIFY. A window destroyed while one of
// its messages is being handled is freed only when the outermost message returns.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/base/handles.h"
#include "host/base/resources.h"

using UINT = unsigned int;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using INT_PTR = intptr_t;
using UINT_PTR = uintptr_t;
using LONG_PTR = intptr_t;
using BOOL = int;
using COLORREF = uint32_t;
inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

inline constexpr uint16_t LOWORD(uintptr_t v) { return static_cast<uint16_t>(v & 0xFFFF); }
inline constexpr uint16_t HIWORD(uintptr_t v) { return static_cast<uint16_t>((v >> 16) & 0xFFFF); }
inline constexpr WPARAM MAKEWPARAM(unsigned low, unsigned high) {
  return static_cast<WPARAM>((low & 0xFFFFu) | ((high & 0xFFFFu) << 16));
}
// Red in the low byte, then green, then blue.
inline constexpr COLORREF RGB(unsigned r, unsigned g, unsigned b) {
  return (r & 0xFFu) | ((g & 0xFFu) << 8) | ((b & 0xFFu) << 16);
}
inline constexpr unsigned GetRValue(COLORREF c) { return c & 0xFFu; }
inline constexpr unsigned GetGValue(COLORREF c) { return (c >> 8) & 0xFFu; }
inline constexpr unsigned GetBValue(COLORREF c) { return (c >> 16) & 0xFFu; }

struct POINT {
  long x = 0, y = 0;
};
struct RECT {
  long left = 0, top = 0, right = 0, bottom = 0;
};

// Window messages.
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_SETTEXT = 0x0030;        // lParam: const wchar_t*
inline constexpr UINT WM_GETTEXT = 0x0031;        // wParam: buffer size, lParam: wchar_t*
inline constexpr UINT WM_GETTEXTLENGTH = 0x0032;
inline constexpr UINT WM_NOTIFY = 0x004E;         // wParam: control ID, lParam: NMHDR*
inline constexpr UINT WM_INITDIALOG = 0x0110;     // lParam: the creator's parameter
inline constexpr UINT WM_COMMAND = 0x0111;        // wParam: MAKEWPARAM(control ID, code), lParam: control

// Notification codes of WM_COMMAND (the high word of wParam).
inline constexpr unsigned BN_CLICKED = 0;
inline constexpr unsigned CBN_SELCHANGE = 1;
inline constexpr unsigned EN_CHANGE = 0x0300;

// The header of every WM_NOTIFY record.
struct NMHDR {
  HWND hwndFrom = nullptr;
  UINT_PTR idFrom = 0;
  UINT code = 0;
};

// ShowWindow commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOW = 1;
inline constexpr int SW_SHOWNORMAL = 2;

// Window slots of GetWindowLongPtrW / SetWindowLongPtrW.
inline constexpr int GWLP_USERDATA = -8;  // free for the window's owner, 0 at creation
inline constexpr int GWLP_ID = -9;        // the control ID (read only)

enum class WindowKind {
  Main,        // the host's main window
  Panel,       // the command panel that holds rollouts
  Dialog,
  Static,      // static text
  Button,      // push button
  CheckBox,
  ComboBox,
  Edit,
  ListView,    // report view
  CustButton,  // the host's custom button (ICustButton)
  Spinner,     // the host's spinner (ISpinnerControl)
  CustEdit,    // the host's edit field (ICustEdit)
};
// "main", "panel", "dialog", "static", "button", "checkbox", "combobox", "edit", "listview",
// "custbutton", "spinner", "custedit".
const char* WindowKindName(WindowKind kind);
std::optional<WindowKind> WindowKindFromName(std::string_view name);

// What a person sees of a control. Fields a kind does not have stay empty.
struct ControlState {
  int id = 0;
  WindowKind kind = WindowKind::Static;
  bool enabled = true;
  bool visible = true;  // the control's own visibility (not its dialog's)
  std::wstring caption;  // what its dialog template names it (empty for none)
  std::optional<bool> checked;
  std::optional<std::wstring> text;
  std::optional<double> value;
  std::optional<std::vector<std::wstring>> items;
  std::optional<int> selected;  // item index, -1 for none
  std::optional<std::wstring> tooltip;
};

class HostWindow {
 public:
  HostWindow(WindowKind kind, int id, std::wstring text);
  virtual ~HostWindow();
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  WindowKind Kind() const { return kind_; }
  HWND Handle() const { return handle_; }
  HWND Parent() const { return parent_; }
  const std::vector<HWND>& Children() const { return children_; }
  int ID() const { return id_; }

  // A message sent to this window. The default answers the text messages.
  virtual LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  // Fills the kind's fields of `s` (the common fields are already filled).
  virtual void Describe(ControlState& s) const { (void)s; }
  // Called once when the window is destroyed, after WM_DESTROY and its children.
  virtual void OnDestroyed() {}

  std::wstring text;
  // The caption a dialog template gave the control; it stays when the text changes.
  std::wstring caption;
  bool enabled = true;
  bool visible = true;
  LONG_PTR userData = 0;
  std::wstring tooltip;           // empty: none
  const void* tooltipOwner = nullptr;

 protected:
  // Sends WM_COMMAND with `code` to the parent dialog; returns its answer.
  LRESULT NotifyParent(unsigned code);

 private:
  friend HWND AdoptWindow(std::unique_ptr<HostWindow> window, HWND parent);
  friend BOOL DestroyWindow(HWND hwnd);
  WindowKind kind_;
  int id_;
  HWND handle_ = nullptr;
  HWND parent_ = nullptr;
  std::vector<HWND> children_;
};

// The window a handle names; null for a null, unknown or destroyed handle.
HostWindow* WindowFromHandle(HWND hwnd);
template <class T>
T* WindowAs(HWND hwnd, WindowKind kind) {
  HostWindow* w = WindowFromHandle(hwnd);
  return w != nullptr && w->Kind() == kind ? static_cast<T*>(w) : nullptr;
}
bool IsWindow(HWND hwnd);
// Enters `window` into the registry as a child of `parent` (null for a top-level window)
// and returns its handle. A parent handle that names no window makes it top-level.
HWND AdoptWindow(std::unique_ptr<HostWindow> window, HWND parent);
// The number of windows alive.
int LiveWindowCount();

// Held while a message is handled: windows destroyed meanwhile are freed only when the
// outermost scope ends, so code that sent a message may still compare its handles.
class MessageScope {
 public:
  MessageScope();
  ~MessageScope();
  MessageScope(const MessageScope&) = delete;
  MessageScope& operator=(const MessageScope&) = delete;
};

// The host's main window, created on first use; the core interface's GetMAXHWnd answers
// it from then on.
HWND HostMainWindow();

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);

HWND GetParent(HWND hwnd);
// The direct child of `dialog` with control ID `id`; null when there is none.
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND hwnd);
BOOL SetWindowTextW(HWND hwnd, const wchar_t* text);
// Copies at most `maxCount` units including the terminating 0; returns the length copied.
int GetWindowTextW(HWND hwnd, wchar_t* buffer, int maxCount);
int GetWindowTextLengthW(HWND hwnd);
BOOL SetDlgItemTextW(HWND dialog, int id, const wchar_t* text);
UINT GetDlgItemTextW(HWND dialog, int id, wchar_t* buffer, int maxCount);
// Returns nonzero when the window was disabled before.
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);
// Returns nonzero when the window was visible before.
BOOL ShowWindow(HWND hwnd, int command);
// True when the window and all its parents are visible.
BOOL IsWindowVisible(HWND hwnd);
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index);
// Returns the previous value; GWLP_ID cannot be set.
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value);
// Sends WM_DESTROY to the window, then destroys its children the same way, then frees it.
BOOL DestroyWindow(HWND hwnd);

// The state of a control as a person sees it; nullopt for a handle that names no window.
std::optional<ControlState> ReadControlState(HWND control);
// Every control of a dialog, in template order.
std::vector<ControlState> ReadDialogControls(HWND dialog);
