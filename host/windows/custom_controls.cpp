/*
 * Implements custom buttons, spinners and edit fields as host windows, plus the interface objects
 * through which callers reach them. An interface holds only a handle and looks its window up again
 * on each call, so the state lives in the window and several interfaces can share one. Spinner
 * changes meet in SpinnerWindow::Set, which stores the value, refreshes the linked edit field and
 * then, if asked, notifies the parent. A spinner and its edit field hold each other's handles,
 * joined by LinkToEdit, and typed text travels back through CustEditWindow::Enter. Interfaces got
 * from the GetI functions are heap objects that must go back through the matching release, which
 * keeps the open count right.
 */
#include "host/windows/custom_controls.h"

#include "host/windows/controls.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cfloat>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cwchar>

namespace {

// Counts the interfaces callers hold. The notifier each spinner owns is made uncounted and stays
// out of it.
int openInterfaces = 0;

void InterfaceReleased() {
  assert(openInterfaces > 0 && "an interface is released once");
  --openInterfaces;
}

// Rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3. 2147483520 is the largest float
// below 2^31; values at or beyond it saturate, because converting an out-of-range result to int
// would be undefined.
int RoundToInt(float v) {
  if (!(v > -2147483520.0f)) return INT32_MIN;  // also NaN
  if (!(v < 2147483520.0f)) return INT32_MAX;
  return static_cast<int>(std::lround(v));
}

// The whole text as a number, blanks around it allowed.
bool ParseNumber(const std::wstring& text, double& out) {
  const wchar_t* begin = text.c_str();
  wchar_t* end = nullptr;
  errno = 0;
  double v = std::wcstod(begin, &end);
  // Nothing was consumed: the text is empty, blank or does not start with a number. Leading blanks
  // need no loop because wcstod skips them itself.
  if (end == begin) return false;
  while (*end == L' ' || *end == L'\t') ++end;
  // Leftover characters refuse text such as "12 cm". The finite check refuses "inf" and "nan",
  // which wcstod accepts, and overflow such as "1e999". On failure, out keeps its old value.
  if (*end != 0 || !std::isfinite(v)) return false;
  out = v;
  return true;
}

}  // namespace

// Floats are printed with three decimals, then trailing zeros are dropped while one decimal
// remains: 1.5 goes from "1.500" to "1.5", and 2 from "2.000" to "2.0". A tiny negative such as
// -0.0001 ends as "-0.0" and loses its sign. Even FLT_MAX, with 39 digits before the point, fits
// the buffer.
std::wstring FormatSpinnerValue(float value, bool isInt) {
  wchar_t buffer[64];
  if (isInt) {
    std::swprintf(buffer, 64, L"%d", RoundToInt(value));
    return buffer;
  }
  std::swprintf(buffer, 64, L"%.3f", static_cast<double>(value));
  std::wstring s = buffer;
  while (s.size() > 2 && s.back() == L'0' && s[s.size() - 2] != L'.') s.pop_back();
  if (s == L"-0.0") s = L"0.0";
  return s;
}

LRESULT CustButtonWindow::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == BM_GETCHECK) return checked ? BST_CHECKED : BST_UNCHECKED;
  if (msg == BM_SETCHECK) {
    checked = wParam == BST_CHECKED;
    return 0;
  }
  return HostWindow::OnMessage(msg, wParam, lParam);
}

void CustButtonWindow::Describe(ControlState& s) const {
  s.text = text;
  s.checked = checked;
}

void CustButtonWindow::Click() {
  // The toggle comes before the notification, so a handler that asks for the check state gets the
  // new one.
  if (type == CBT_CHECK) checked = !checked;
  NotifyParent(BN_CLICKED);
}

SpinnerWindow::SpinnerWindow(int id)
    : HostWindow(WindowKind::Spinner, id, L""), minValue(-FLT_MAX), maxValue(FLT_MAX), notifier_(nullptr) {
  // No handle exists yet, so this is a placeholder that Send replaces. It is uncounted because the
  // window owns it and deletes it.
  notifier_ = new ISpinnerControl(nullptr, false);
}

SpinnerWindow::~SpinnerWindow() { delete notifier_; }

void SpinnerWindow::Describe(ControlState& s) const { s.value = isInt ? RoundToInt(value) : value; }

void SpinnerWindow::ShowInEdit() {
  if (CustEditWindow* e = WindowAs<CustEditWindow>(edit, WindowKind::CustEdit)) e->text = FormatSpinnerValue(value, isInt);
}

// The notification goes last, so a handler reads the final value and text. It is sent even when
// the value equals the old one.
void SpinnerWindow::Set(float v, bool notify, bool dragging) {
  if (!std::isfinite(v)) return;
  value = std::fmin(std::fmax(v, minValue), maxValue);
  if (isInt) value = static_cast<float>(RoundToInt(value));
  ShowInEdit();
  if (notify) Send(CC_SPINNER_CHANGE, dragging ? 1 : 0);
}

void SpinnerWindow::Send(UINT msg, unsigned flag) {
  // The notifier is made for this window on first use (the handle exists only once adopted).
  if (notifier_->GetHwnd() != Handle()) {
    delete notifier_;
    notifier_ = new ISpinnerControl(Handle(), false);
  }
  // The ID fills the low word of wParam and the flag the high word.
  SendMessage(Parent(), msg, MAKEWPARAM(static_cast<unsigned>(ID()), flag), reinterpret_cast<LPARAM>(notifier_));
}

bool CustEditWindow::Enter(std::wstring_view t) {
  // Without a live spinner behind the handle, the field acts as an unlinked one.
  if (SpinnerWindow* s = WindowAs<SpinnerWindow>(spinner, WindowKind::Spinner)) {
    double v = 0;
    if (!ParseNumber(std::wstring(t), v)) {
      s->ShowInEdit();
      return false;
    }
    // The typed text itself is not stored; Set writes the formatted result into the field. With a
    // maximum of 5, typing "7" in a float field shows "5.0".
    s->Set(static_cast<float>(v), true);
    return true;
  }
  text = t;
  SendMessage(Parent(), CC_CUSTEDIT_ENTER, static_cast<WPARAM>(ID()), reinterpret_cast<LPARAM>(Handle()));
  return true;
}

// ICustButton

ICustButton::ICustButton(HWND hwnd) : hwnd_(hwnd) { ++openInterfaces; }
ICustButton::~ICustButton() { InterfaceReleased(); }
// Gives null once the handle no longer names a custom button, which is why callers test the result
// before use.
CustButtonWindow* ICustButton::Window() const { return WindowAs<CustButtonWindow>(hwnd_, WindowKind::CustButton); }

void ICustButton::SetType(int type) {
  if (auto* w = Window()) w->type = type == CBT_CHECK ? CBT_CHECK : CBT_PUSH;
}
int ICustButton::GetType() const { auto* w = Window(); return w ? w->type : CBT_PUSH; }
void ICustButton::SetCheck(BOOL checked) {
  if (auto* w = Window()) w->checked = checked != FALSE;
}
BOOL ICustButton::IsChecked() const { auto* w = Window(); return w && w->checked ? TRUE : FALSE; }
void ICustButton::Enable(BOOL enable) { EnableWindow(hwnd_, enable); }
BOOL ICustButton::IsEnabled() const { return IsWindowEnabled(hwnd_); }
void ICustButton::SetTooltip(BOOL on, const wchar_t* text) {
  if (auto* w = Window()) {
    // Turning the tooltip on with null text leaves it empty, though the owner is still set.
    w->tooltip = on && text != nullptr ? text : L"";
    w->tooltipOwner = on ? w : nullptr;
  }
}
void ICustButton::SetHighlightColor(COLORREF c) {
  if (auto* w = Window()) w->highlight = c;
}
COLORREF ICustButton::GetHighlightColor() const { auto* w = Window(); return w ? w->highlight : 0; }
void ICustButton::SetText(const wchar_t* text) { SetWindowTextW(hwnd_, text); }
std::wstring ICustButton::GetText() const { auto* w = Window(); return w ? w->text : std::wstring(); }

// ISpinnerControl

ISpinnerControl::ISpinnerControl(HWND hwnd, bool counted) : hwnd_(hwnd), counted_(counted) {
  if (counted_) ++openInterfaces;
}
ISpinnerControl::~ISpinnerControl() {
  if (counted_) InterfaceReleased();
}
SpinnerWindow* ISpinnerControl::Window() const { return WindowAs<SpinnerWindow>(hwnd_, WindowKind::Spinner); }

float ISpinnerControl::GetFVal() const { auto* w = Window(); return w ? w->value : 0.0f; }
int ISpinnerControl::GetIVal() const { auto* w = Window(); return w ? RoundToInt(w->value) : 0; }
void ISpinnerControl::SetValue(float v, BOOL notify) {
  if (auto* w = Window()) w->Set(v, notify != FALSE);
}
void ISpinnerControl::SetValue(int v, BOOL notify) { SetValue(static_cast<float>(v), notify); }
void ISpinnerControl::SetLimits(float lo, float hi, BOOL limitCurrent) {
  auto* w = Window();
  // NaN is refused because it compares false with everything, so neither the swap nor the clamp
  // could order it.
  if (w == nullptr || std::isnan(lo) || std::isnan(hi)) return;
  if (lo > hi) std::swap(lo, hi);
  w->minValue = lo;
  w->maxValue = hi;
  // Without limitCurrent, a value outside the new limits stays until the next Set.
  if (limitCurrent) w->Set(w->value, false);
}
void ISpinnerControl::SetLimits(int lo, int hi, BOOL limitCurrent) {
  SetLimits(static_cast<float>(lo), static_cast<float>(hi), limitCurrent);
}
float ISpinnerControl::GetMin() const { auto* w = Window(); return w ? w->minValue : 0.0f; }
float ISpinnerControl::GetMax() const { auto* w = Window(); return w ? w->maxValue : 0.0f; }
void ISpinnerControl::SetScale(float s) {
  if (auto* w = Window(); w && std::isfinite(s) && s > 0.0f) w->scale = s;
}
float ISpinnerControl::GetScale() const { auto* w = Window(); return w ? w->scale : 0.0f; }
void ISpinnerControl::SetResetValue(float v) {
  if (auto* w = Window(); w && std::isfinite(v)) w->resetValue = v;
}
void ISpinnerControl::SetResetValue(int v) { SetResetValue(static_cast<float>(v)); }
float ISpinnerControl::GetResetValue() const { auto* w = Window(); return w ? w->resetValue : 0.0f; }
void ISpinnerControl::SetKeyBrackets(BOOL on) {
  if (auto* w = Window()) w->keyBrackets = on != FALSE;
}
BOOL ISpinnerControl::GetKeyBrackets() const { auto* w = Window(); return w && w->keyBrackets ? TRUE : FALSE; }
void ISpinnerControl::LinkToEdit(HWND edit, int type) {
  auto* w = Window();
  if (w == nullptr) return;
  // The old field's back link is cleared only if it still names this spinner, since another
  // spinner may have claimed the field meanwhile.
  if (auto* old = WindowAs<CustEditWindow>(w->edit, WindowKind::CustEdit); old && old->spinner == hwnd_) old->spinner = nullptr;
  auto* e = WindowAs<CustEditWindow>(edit, WindowKind::CustEdit);
  // A handle that is not a custom edit field unlinks the spinner.
  w->edit = e ? edit : nullptr;
  w->isInt = type == EDITTYPE_INT || type == EDITTYPE_POS_INT;
  if (e == nullptr) return;
  e->spinner = hwnd_;
  e->enabled = w->enabled;
  // Runs after isInt is set, so the value is rounded and shown in the new format: 2.6 linked as an
  // int becomes 3 and the field shows "3". The parent is not notified.
  w->Set(w->value, false);
}
void ISpinnerControl::Enable(BOOL enable) {
  auto* w = Window();
  if (w == nullptr) return;
  w->enabled = enable != FALSE;
  if (auto* e = WindowAs<CustEditWindow>(w->edit, WindowKind::CustEdit)) e->enabled = w->enabled;
}
BOOL ISpinnerControl::IsEnabled() const { return IsWindowEnabled(hwnd_); }

// ICustEdit

ICustEdit::ICustEdit(HWND hwnd) : hwnd_(hwnd) { ++openInterfaces; }
ICustEdit::~ICustEdit() { InterfaceReleased(); }
CustEditWindow* ICustEdit::Window() const { return WindowAs<CustEditWindow>(hwnd_, WindowKind::CustEdit); }

void ICustEdit::GetText(wchar_t* buffer, int maxCount) const { GetWindowTextW(Window() ? hwnd_ : nullptr, buffer, maxCount); }
std::wstring ICustEdit::GetText() const { auto* w = Window(); return w ? w->text : std::wstring(); }
// Changes only the field's text. A linked spinner keeps its value, and nobody is notified.
void ICustEdit::SetText(const wchar_t* text) {
  if (auto* w = Window()) w->text = text != nullptr ? text : L"";
}
void ICustEdit::SetText(float v, int precision) {
  wchar_t buffer[64];
  // The precision clamp also bounds the length: sign, 39 digits, point and 9 decimals make 50
  // characters, within the 64 available.
  std::swprintf(buffer, 64, L"%.*f", std::clamp(precision, 0, 9), static_cast<double>(v));
  SetText(buffer);
}
void ICustEdit::SetText(int v) { SetText(std::to_wstring(v).c_str()); }
float ICustEdit::GetFloat(BOOL* valid) const {
  double v = 0;
  // The range test refuses numbers that fit a double but not a float, such as "1e39".
  bool ok = Window() != nullptr && ParseNumber(Window()->text, v) && std::fabs(v) <= FLT_MAX;
  if (valid) *valid = ok ? TRUE : FALSE;
  return ok ? static_cast<float>(v) : 0.0f;
}
// Fractions are rounded and still count as valid, so "2.5" gives 3; "3e9" saturates at INT32_MAX.
int ICustEdit::GetInt(BOOL* valid) const {
  BOOL ok = FALSE;
  float f = GetFloat(&ok);
  if (valid) *valid = ok;
  return ok ? RoundToInt(f) : 0;
}
void ICustEdit::Enable(BOOL enable) { EnableWindow(Window() ? hwnd_ : nullptr, enable); }
BOOL ICustEdit::IsEnabled() const { return IsWindowEnabled(hwnd_); }

// The kind is checked once here, and the caller owns the returned object.
ICustButton* GetICustButton(HWND hwnd) {
  return WindowAs<CustButtonWindow>(hwnd, WindowKind::CustButton) ? new ICustButton(hwnd) : nullptr;
}
ISpinnerControl* GetISpinner(HWND hwnd) {
  return WindowAs<SpinnerWindow>(hwnd, WindowKind::Spinner) ? new ISpinnerControl(hwnd) : nullptr;
}
ICustEdit* GetICustEdit(HWND hwnd) {
  return WindowAs<CustEditWindow>(hwnd, WindowKind::CustEdit) ? new ICustEdit(hwnd) : nullptr;
}
void ReleaseICustButton(ICustButton* b) { delete b; }
void ReleaseISpinner(ISpinnerControl* s) { delete s; }
void ReleaseICustEdit(ICustEdit* e) { delete e; }
int OpenCustomControlInterfaces() { return openInterfaces; }
