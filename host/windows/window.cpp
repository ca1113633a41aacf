/*
 * Holds the process's windows in a registry that owns them and maps handles to objects.
 * AdoptWindow enters a window and links it to its parent, and SendMessage finds the object by
 * handle and calls its OnMessage directly, returning when that is done. DestroyWindow takes a
 * window out of the registry at once but parks its object until the outermost MessageScope ends,
 * so handlers still running on it keep valid memory. Code that holds a handle across a message
 * must look it up again, since the window may be gone.
 */
#include "host/windows/window.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <unordered_map>

#include "host/interface/core_interface.h"

namespace {

// A window is in `live` until it is destroyed, then in `dying` until depth falls back to 0.
// Handles are found through `live` alone, so a dying window already counts as gone.
struct Registry {
  std::unordered_map<uintptr_t, std::unique_ptr<HostWindow>> live;
  std::vector<std::unique_ptr<HostWindow>> dying;  // destroyed while a message was handled
  uintptr_t nextSerial = 0x1000;
  int depth = 0;  // messages being handled
};

Registry& Windows() {
  static Registry registry;
  return registry;
}

uintptr_t Serial(HWND h) { return reinterpret_cast<uintptr_t>(h); }


constexpr std::array<std::pair<WindowKind, const char*>, 12> kKindNames = {{
    {WindowKind::Main, "main"},
    {WindowKind::Panel, "panel"},
    {WindowKind::Dialog, "dialog"},
    {WindowKind::Static, "static"},
    {WindowKind::Button, "button"},
    {WindowKind::CheckBox, "checkbox"},
    {WindowKind::ComboBox, "combobox"},
    {WindowKind::Edit, "edit"},
    {WindowKind::ListView, "listview"},
    {WindowKind::CustButton, "custbutton"},
    {WindowKind::Spinner, "spinner"},
    {WindowKind::CustEdit, "custedit"},
}};

// Copies at most maxCount - 1 characters and a terminator, and returns the length without it:
// "panel" with room for 4 becomes "pan" and returns 3.
int CopyText(const std::wstring& text, wchar_t* buffer, int maxCount) {
  if (buffer == nullptr || maxCount <= 0) return 0;
  int n = std::min(static_cast<int>(text.size()), maxCount - 1);
  std::copy_n(text.begin(), n, buffer);
  buffer[n] = 0;
  return n;
}

}  // namespace

MessageScope::MessageScope() { ++Windows().depth; }

MessageScope::~MessageScope() {
  Registry& r = Windows();
  assert(r.depth > 0 && "each scope ends once");
  if (--r.depth == 0 && !r.dying.empty()) {
    // The list is moved out before its windows are freed, so a destructor that opens a scope of
    // its own finds an empty list instead of one being torn down.
    std::vector<std::unique_ptr<HostWindow>> dying = std::move(r.dying);
    r.dying.clear();
  }
}

const char* WindowKindName(WindowKind kind) {
  for (const auto& [k, name] : kKindNames)
    if (k == kind) return name;
  return "unknown";
}

std::optional<WindowKind> WindowKindFromName(std::string_view name) {
  for (const auto& [k, n] : kKindNames)
    if (name == n) return k;
  return std::nullopt;
}

HostWindow::HostWindow(WindowKind kind, int id, std::wstring t) : text(std::move(t)), kind_(kind), id_(id) {}

HostWindow::~HostWindow() = default;

// Subclasses that override this should pass on the text messages they don't handle, as the text
// functions below rely on them. A null WM_SETTEXT pointer empties the text.
LRESULT HostWindow::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SETTEXT:
      text = lParam != 0 ? reinterpret_cast<const wchar_t*>(lParam) : L"";
      return TRUE;
    case WM_GETTEXT:
      return CopyText(text, reinterpret_cast<wchar_t*>(lParam), static_cast<int>(wParam));
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(text.size());
    default:
      return 0;
  }
}

LRESULT HostWindow::NotifyParent(unsigned code) {
  // The ID goes in the low word and the code in the high word: ID 5 with code 1 gives 0x10005.
  // Without a living parent, SendMessage returns 0.
  return SendMessage(parent_, WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(id_), code), static_cast<LPARAM>(Serial(handle_)));
}

// A handle is just a key and is never dereferenced, so a stale one gives null. The pointer
// returned is borrowed from the registry.
HostWindow* WindowFromHandle(HWND hwnd) {
  if (hwnd == nullptr) return nullptr;
  Registry& r = Windows();
  auto it = r.live.find(Serial(hwnd));
  return it == r.live.end() ? nullptr : it->second.get();
}

bool IsWindow(HWND hwnd) { return WindowFromHandle(hwnd) != nullptr; }

HWND AdoptWindow(std::unique_ptr<HostWindow> window, HWND parent) {
  if (window == nullptr) return nullptr;
  Registry& r = Windows();
  // Serials grow and aren't reused, so an old handle can't come to name a newer window. The first
  // is 0x1010, the next 0x1020.
  r.nextSerial += 0x10;
  HWND h = reinterpret_cast<HWND>(r.nextSerial);
  window->handle_ = h;
  // An unknown parent isn't an error: the window is then adopted without one. Children are
  // appended, so their order is that of creation.
  if (HostWindow* p = WindowFromHandle(parent)) {
    window->parent_ = parent;
    p->children_.push_back(h);
  }
  [[maybe_unused]] const bool fresh = r.live.emplace(r.nextSerial, std::move(window)).second;
  assert(fresh && "serial numbers only grow");
  return h;
}

int LiveWindowCount() { return static_cast<int>(Windows().live.size()); }

HWND HostMainWindow() {
  static HWND main = nullptr;
  // The main window is made on first use, and again if it has been destroyed. The interface is
  // then brought into line, so both name the same window.
  if (!IsWindow(main)) main = AdoptWindow(std::make_unique<HostWindow>(WindowKind::Main, 0, L"Tressor host"), nullptr);
  Interface* ip = GetCOREInterface();
  if (ip->GetMAXHWnd() != main) ip->SetMAXHWnd(main);
  return main;
}

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  HostWindow* w = WindowFromHandle(hwnd);
  if (w == nullptr) return 0;
  // The scope keeps w in memory while OnMessage runs, even if the handler destroys that very
  // window.
  MessageScope scope;
  return w->OnMessage(msg, wParam, lParam);
}

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return SendMessage(hwnd, msg, wParam, lParam); }

HWND GetParent(HWND hwnd) {
  HostWindow* w = WindowFromHandle(hwnd);
  return w != nullptr && IsWindow(w->Parent()) ? w->Parent() : nullptr;
}

HWND GetDlgItem(HWND dialog, int id) {
  HostWindow* d = WindowFromHandle(dialog);
  if (d == nullptr) return nullptr;
  // Direct children alone are searched, and if two share an ID, the one created first wins.
  for (HWND c : d->Children()) {
    HostWindow* w = WindowFromHandle(c);
    if (w != nullptr && w->ID() == id) return c;
  }
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
  HostWindow* w = WindowFromHandle(hwnd);
  return w == nullptr ? 0 : w->ID();
}

BOOL SetWindowTextW(HWND hwnd, const wchar_t* text) {
  return static_cast<BOOL>(SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)));
}

int GetWindowTextW(HWND hwnd, wchar_t* buffer, int maxCount) {
  // A dead handle makes SendMessage return without touching the buffer, so it is terminated here
  // to leave an empty string.
  if (buffer != nullptr && maxCount > 0) buffer[0] = 0;
  // A negative count is raised to 0 because WPARAM is unsigned and would turn it into a huge size.
  return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(std::max(maxCount, 0)), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND hwnd) { return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH)); }

BOOL SetDlgItemTextW(HWND dialog, int id, const wchar_t* text) { return SetWindowTextW(GetDlgItem(dialog, id), text); }

UINT GetDlgItemTextW(HWND dialog, int id, wchar_t* buffer, int maxCount) {
  return static_cast<UINT>(GetWindowTextW(GetDlgItem(dialog, id), buffer, maxCount));
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  HostWindow* w = WindowFromHandle(hwnd);
  if (w == nullptr) return FALSE;
  // The result describes the state before the call: TRUE if the window was disabled.
  BOOL wasDisabled = w->enabled ? FALSE : TRUE;
  w->enabled = enable != FALSE;
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
  HostWindow* w = WindowFromHandle(hwnd);
  return w != nullptr && w->enabled ? TRUE : FALSE;
}

BOOL ShowWindow(HWND hwnd, int command) {
  HostWindow* w = WindowFromHandle(hwnd);
  if (w == nullptr) return FALSE;
  BOOL was = w->visible ? TRUE : FALSE;
  w->visible = command != SW_HIDE;
  return was;
}

BOOL IsWindowVisible(HWND hwnd) {
  HostWindow* w = WindowFromHandle(hwnd);
  if (w == nullptr) return FALSE;
  // Each ancestor must be visible too, so hiding a parent hides its children without changing
  // their own flags.
  for (; w != nullptr; w = WindowFromHandle(w->Parent()))
    if (!w->visible) return FALSE;
  return TRUE;
}

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
  HostWindow* w = WindowFromHandle(hwnd);
  if (w == nullptr) return 0;
  if (index == GWLP_USERDATA) return w->userData;
  if (index == GWLP_ID) return w->ID();
  return 0;
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  HostWindow* w = WindowFromHandle(hwnd);
  if (w == nullptr || index != GWLP_USERDATA) return 0;
  LONG_PTR old = w->userData;
  w->userData = value;
  return old;
}

BOOL DestroyWindow(HWND hwnd) {
  if (WindowFromHandle(hwnd) == nullptr) return FALSE;
  // Opened before the first message, so the objects used below outlive their removal from the
  // registry, including those of the children.
  MessageScope scope;
  SendMessage(hwnd, WM_DESTROY);
  HostWindow* w = WindowFromHandle(hwnd);  // WM_DESTROY may have destroyed it already
  if (w == nullptr) return TRUE;
  // Each child erases itself from children_ as it is destroyed, so the loop needs a copy. A child
  // that a handler has already destroyed is skipped by the check at the top.
  std::vector<HWND> children = w->children_;
  for (HWND c : children) DestroyWindow(c);
  // A child's WM_DESTROY handler may have destroyed this window as well, so it is looked up again
  // before being unlinked.
  w = WindowFromHandle(hwnd);
  if (w == nullptr) return TRUE;
  w->OnDestroyed();
  Registry& r = Windows();
  if (HostWindow* p = WindowFromHandle(w->parent_)) std::erase(p->children_, hwnd);
  auto it = r.live.find(Serial(hwnd));
  assert(it != r.live.end() && "the window was found alive just before, and OnDestroyed destroys nothing");
  // The object must leave the map before its entry is erased, or erasing would free it at once.
  // Without an outer scope it is freed when this call returns.
  r.dying.push_back(std::move(it->second));
  r.live.erase(it);
  return TRUE;
}

std::optional<ControlState> ReadControlState(HWND control) {
  HostWindow* w = WindowFromHandle(control);
  if (w == nullptr) return std::nullopt;
  ControlState s;
  s.id = w->ID();
  s.kind = w->Kind();
  s.enabled = w->enabled;
  // This is the control's own flag; unlike IsWindowVisible, it ignores hidden parents.
  s.visible = w->visible;
  s.caption = w->caption;
  if (!w->tooltip.empty()) s.tooltip = w->tooltip;
  // Describe comes last, letting the control's class add to or override the common fields.
  w->Describe(s);
  return s;
}

// Lists direct children in creation order. An unknown dialog gives an empty list, the same as a
// dialog without controls.
std::vector<ControlState> ReadDialogControls(HWND dialog) {
  std::vector<ControlState> out;
  HostWindow* d = WindowFromHandle(dialog);
  if (d == nullptr) return out;
  for (HWND c : d->Children())
    if (std::optional<ControlState> s = ReadControlState(c)) out.push_back(std::move(*s));
  return out;
}
