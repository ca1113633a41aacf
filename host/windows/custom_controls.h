#pragma once
// The host's custom controls: buttons that can be check buttons with a highlight colour,
// spinners with limits, a reset value, key brackets and a linked edit field, and edit
// fields that read numbers.
//
// A plug-in reaches a control through an interface got from its window (GetICustButton,
// GetISpinner, GetICustEdit) and gives it back with the matching release. An interface
// names the window, not its memory: once the window is destroyed, its calls do nothing and
// its reads answer 0 or empty.
//
// Spinner notifications go to the spinner's dialog with wParam MAKEWPARAM(spinner ID, flag)
// and lParam the spinner's own ISpinnerControl (valid during the call; not to be released):
// CC_SPINNER_CHANGE when its value changes by a person or by SetValue with notify (flag 1
// while dragged), CC_SPINNER_BUTTONDOWN when a drag starts and CC_SPINNER_BUTTONUP when it
// ends (flag 1 when accepted, 0 when cancelled). A value typed into the linked edit field
// becomes the spinner's value and is notified as a change.

#include <memory>
#include <string>

#include "host/windows/window.h"

class ISpinnerControl;

inline constexpr UINT CC_SPINNER_BUTTONDOWN = 0x0656;
inline constexpr UINT CC_SPINNER_BUTTONUP = 0x0657;
inline constexpr UINT CC_SPINNER_CHANGE = 0x0658;
inline constexpr UINT CC_CUSTEDIT_ENTER = 0x0659;  // wParam: edit ID, lParam: the edit window

enum CustButType : int { CBT_PUSH = 0, CBT_CHECK = 1 };
enum EditSpinnerType : int {
  EDITTYPE_INT = 1,
  EDITTYPE_FLOAT = 2,
  EDITTYPE_UNIVERSE = 3,
  EDITTYPE_POS_INT = 4,
  EDITTYPE_POS_FLOAT = 5,
};

// The text a spinner's edit field shows: an int, or a float with one to three decimals.
std::wstring FormatSpinnerValue(float value, bool isInt);

class CustButtonWindow : public HostWindow {
 public:
  CustButtonWindow(int id, std::wstring caption) : HostWindow(WindowKind::CustButton, id, std::move(caption)) {}
  // Also answers BM_GETCHECK and BM_SETCHECK (host/windows/controls.h), as a check box does.
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void Describe(ControlState& s) const override;
  // A person's click: a check button toggles first; then WM_COMMAND BN_CLICKED.
  void Click();
  int type = CBT_PUSH;
  bool checked = false;
  COLORREF highlight = RGB(255, 200, 0);
};

class SpinnerWindow : public HostWindow {
 public:
  explicit SpinnerWindow(int id);
  ~SpinnerWindow() override;
  void Describe(ControlState& s) const override;
  // Clamps to the limits, shows the value in the linked edit field and, with `notify`,
  // sends CC_SPINNER_CHANGE (with `dragging` as its flag). Non-finite values are ignored.
  void Set(float v, bool notify, bool dragging = false);
  void Send(UINT msg, unsigned flag);
  void ShowInEdit();

  float value = 0.0f;
  float minValue, maxValue;
  float scale = 0.1f;
  float resetValue = 0.0f;
  bool isInt = false;
  bool keyBrackets = false;
  HWND edit = nullptr;

 private:
  ISpinnerControl* notifier_;
};

class CustEditWindow : public HostWindow {
 public:
  CustEditWindow(int id, std::wstring caption) : HostWindow(WindowKind::CustEdit, id, std::move(caption)) {}
  void Describe(ControlState& s) const override { s.text = text; }
  // A person's typing and Enter. Linked to a spinner, the text must be a number: it becomes
  // the spinner's value (notified); other text is refused (false) and the field shows the
  // spinner's value again. Unlinked, the text is taken and CC_CUSTEDIT_ENTER sent.
  bool Enter(std::wstring_view t);
  HWND spinner = nullptr;
};

class ICustButton {
 public:
  explicit ICustButton(HWND hwnd);
  ~ICustButton();
  ICustButton(const ICustButton&) = delete;
  ICustButton& operator=(const ICustButton&) = delete;

  HWND GetHwnd() const { return hwnd_; }
  void SetType(int type);
  int GetType() const;
  void SetCheck(BOOL checked);
  BOOL IsChecked() const;
  void Enable(BOOL enable = TRUE);
  void Disable() { Enable(FALSE); }
  BOOL IsEnabled() const;
  // With `on`, the button's tooltip becomes `text`; without, it has none.
  void SetTooltip(BOOL on, const wchar_t* text);
  void SetHighlightColor(COLORREF c);
  COLORREF GetHighlightColor() const;
  void SetText(const wchar_t* text);
  std::wstring GetText() const;

 private:
  CustButtonWindow* Window() const;
  HWND hwnd_;
};

class ISpinnerControl {
 public:
  explicit ISpinnerControl(HWND hwnd, bool counted = true);
  ~ISpinnerControl();
  ISpinnerControl(const ISpinnerControl&) = delete;
  ISpinnerControl& operator=(const ISpinnerControl&) = delete;

  HWND GetHwnd() const { return hwnd_; }
  float GetFVal() const;
  int GetIVal() const;  // rounded to the nearest int
  void SetValue(float v, BOOL notify);
  void SetValue(int v, BOOL notify);
  // With `limitCurrent`, the current value is clamped (without notification). Limits given
  // the wrong way round are swapped.
  void SetLimits(float minValue, float maxValue, BOOL limitCurrent = TRUE);
  void SetLimits(int minValue, int maxValue, BOOL limitCurrent = TRUE);
  float GetMin() const;
  float GetMax() const;
  void SetScale(float s);  // ignored unless positive and finite
  float GetScale() const;
  void SetResetValue(float v);
  void SetResetValue(int v);
  float GetResetValue() const;
  void SetKeyBrackets(BOOL on);
  BOOL GetKeyBrackets() const;
  // Shows the value in `edit` (a custom edit field) and takes what is typed there; the type
  // says whether the value is an int or a float.
  void LinkToEdit(HWND edit, int type);
  // The linked edit field follows the spinner's enable state.
  void Enable(BOOL enable = TRUE);
  void Disable() { Enable(FALSE); }
  BOOL IsEnabled() const;

 private:
  SpinnerWindow* Window() const;
  HWND hwnd_;
  bool counted_;
};

class ICustEdit {
 public:
  explicit ICustEdit(HWND hwnd);
  ~ICustEdit();
  ICustEdit(const ICustEdit&) = delete;
  ICustEdit& operator=(const ICustEdit&) = delete;

  HWND GetHwnd() const { return hwnd_; }
  void GetText(wchar_t* buffer, int maxCount) const;
  std::wstring GetText() const;
  void SetText(const wchar_t* text);
  void SetText(float v, int precision = 3);
  void SetText(int v);
  // The text as a number; `valid` (may be null) tells whether it was one. 0 when not.
  float GetFloat(BOOL* valid = nullptr) const;
  int GetInt(BOOL* valid = nullptr) const;
  void Enable(BOOL enable = TRUE);
  void Disable() { Enable(FALSE); }
  BOOL IsEnabled() const;

 private:
  CustEditWindow* Window() const;
  HWND hwnd_;
};

// Null when the window is not a control of that kind.
ICustButton* GetICustButton(HWND hwnd);
ISpinnerControl* GetISpinner(HWND hwnd);
ICustEdit* GetICustEdit(HWND hwnd);
// Null is ignored.
void ReleaseICustButton(ICustButton* b);
void ReleaseISpinner(ISpinnerControl* s);
void ReleaseICustEdit(ICustEdit* e);
// Interfaces got and not yet released.
int OpenCustomControlInterfaces();
