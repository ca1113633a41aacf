/*
 * Carries out a person's actions on dialog controls by calling the control objects directly. Each
 * action opens a MessageScope, finds its control through Reach, checks the kind before casting,
 * and then lets the control change itself and notify its dialog. The notification can run code
 * that destroys the dialog, and the scope keeps the control's object in memory until the action
 * returns. No drag state is kept here, so callers of the stepwise spinner functions must order
 * press, moves and release themselves.
 */
#include "host/windows/user_actions.h"

#include <cmath>

#include "host/windows/controls.h"
#include "host/windows/custom_controls.h"

namespace {

// The control a person can reach, or why not.
UserResult Reach(HWND dialog, int id, HostWindow*& control) {
  // The output is set only on Done, so callers must test the result before using it. The checks
  // run from outside in, and a control that is both hidden and disabled is reported as Hidden.
  control = nullptr;
  if (!IsWindow(dialog)) return UserResult::NoDialog;
  HWND h = GetDlgItem(dialog, id);
  HostWindow* w = WindowFromHandle(h);
  if (w == nullptr) return UserResult::NoControl;
  // Visibility takes in the parents, so a control in a hidden panel can't be reached. The enabled
  // test below looks at the control's own flag alone.
  if (!IsWindowVisible(h)) return UserResult::Hidden;
  if (!w->enabled) return UserResult::Disabled;
  control = w;
  return UserResult::Done;
}

}  // namespace

const char* UserResultText(UserResult r) {
  switch (r) {
    case UserResult::Done: return "done";
    case UserResult::NoDialog: return "no such dialog";
    case UserResult::NoControl: return "no such control";
    case UserResult::WrongKind: return "the control does not take this action";
    case UserResult::Disabled: return "the control is disabled";
    case UserResult::Hidden: return "the control is hidden";
    case UserResult::BadValue: return "no such value";
  }
  return "unknown";
}

UserResult UserClick(HWND dialog, int id) {
  // This has to be open before the control is looked up: should the click destroy the dialog, w is
  // parked rather than freed until the scope ends.
  MessageScope scope;
  HostWindow* w = nullptr;
  if (UserResult r = Reach(dialog, id, w); r != UserResult::Done) return r;
  switch (w->Kind()) {
    case WindowKind::Button:
    case WindowKind::CheckBox: static_cast<ButtonWindow*>(w)->Click(); return UserResult::Done;
    case WindowKind::CustButton: static_cast<CustButtonWindow*>(w)->Click(); return UserResult::Done;
    default: return UserResult::WrongKind;
  }
}

UserResult UserSetCheck(HWND dialog, int id, bool checked) {
  MessageScope scope;
  HostWindow* w = nullptr;
  if (UserResult r = Reach(dialog, id, w); r != UserResult::Done) return r;
  if (w->Kind() == WindowKind::CheckBox) {
    // Click toggles the state, so the opposite is stored first. To reach true, false is stored and
    // Click flips it to true, sending BN_CLICKED even if the box was checked before.
    static_cast<ButtonWindow*>(w)->checked = !checked;
    static_cast<ButtonWindow*>(w)->Click();
    return UserResult::Done;
  }
  // Of the custom buttons, just the check type holds a state to set; others are answered with
  // WrongKind.
  if (w->Kind() == WindowKind::CustButton && static_cast<CustButtonWindow*>(w)->type == CBT_CHECK) {
    static_cast<CustButtonWindow*>(w)->checked = !checked;
    static_cast<CustButtonWindow*>(w)->Click();
    return UserResult::Done;
  }
  return UserResult::WrongKind;
}

UserResult UserSelectCombo(HWND dialog, int id, int index) {
  MessageScope scope;
  HostWindow* w = nullptr;
  if (UserResult r = Reach(dialog, id, w); r != UserResult::Done) return r;
  if (w->Kind() != WindowKind::ComboBox) return UserResult::WrongKind;
  return static_cast<ComboBoxWindow*>(w)->Choose(index) ? UserResult::Done : UserResult::BadValue;
}

UserResult UserSetSpinner(HWND dialog, int id, float value) {
  MessageScope scope;
  HostWindow* w = nullptr;
  if (UserResult r = Reach(dialog, id, w); r != UserResult::Done) return r;
  if (w->Kind() != WindowKind::Spinner) return UserResult::WrongKind;
  // NaN can't be clamped to the spinner's limits, and infinity is no value a person could enter,
  // so both are refused before the control changes.
  if (!std::isfinite(value)) return UserResult::BadValue;
  static_cast<SpinnerWindow*>(w)->Set(value, true);
  return UserResult::Done;
}

UserResult UserDragSpinner(HWND dialog, int id, const std::vector<float>& values, bool accept) {
  MessageScope scope;
  HostWindow* w = nullptr;
  if (UserResult r = Reach(dialog, id, w); r != UserResult::Done) return r;
  if (w->Kind() != WindowKind::Spinner) return UserResult::WrongKind;
  // The handle is kept because any notification in the drag may destroy the spinner. Looking it up
  // again before each step tells a live control from one that is merely still in memory.
  HWND h = w->Handle();
  static_cast<SpinnerWindow*>(w)->Send(CC_SPINNER_BUTTONDOWN, 0);
  for (float v : values) {
    auto* s = WindowAs<SpinnerWindow>(h, WindowKind::Spinner);
    if (s == nullptr) return UserResult::Done;  // the dialog went away meanwhile
    s->Set(v, true, true);
  }
  // The release carries 1 for an accepted drag and 0 for a cancelled one. It is skipped if the
  // last value's handler destroyed the spinner.
  if (auto* s = WindowAs<SpinnerWindow>(h, WindowKind::Spinner)) s->Send(CC_SPINNER_BUTTONUP, accept ? 1 : 0);
  return UserResult::Done;
}

namespace {

// The spinner a person can reach, or why not.
UserResult ReachSpinner(HWND dialog, int id, SpinnerWindow*& spinner) {
  // Reach yields a general HostWindow, and the kind test is what makes the cast below valid.
  spinner = nullptr;
  HostWindow* w = nullptr;
  if (UserResult r = Reach(dialog, id, w); r != UserResult::Done) return r;
  if (w->Kind() != WindowKind::Spinner) return UserResult::WrongKind;
  spinner = static_cast<SpinnerWindow*>(w);
  return UserResult::Done;
}

}  // namespace

UserResult UserPressSpinner(HWND dialog, int id) {
  MessageScope scope;
  SpinnerWindow* s = nullptr;
  if (UserResult r = ReachSpinner(dialog, id, s); r != UserResult::Done) return r;
  s->Send(CC_SPINNER_BUTTONDOWN, 0);
  return UserResult::Done;
}

UserResult UserDragSpinnerTo(HWND dialog, int id, float value) {
  MessageScope scope;
  SpinnerWindow* s = nullptr;
  // The spinner is found anew at each step, since the dialog may have hidden, disabled or
  // destroyed it since the press. In that case the step returns the reason and sends nothing.
  if (UserResult r = ReachSpinner(dialog, id, s); r != UserResult::Done) return r;
  if (!std::isfinite(value)) return UserResult::BadValue;
  s->Set(value, true, true);
  return UserResult::Done;
}

UserResult UserReleaseSpinner(HWND dialog, int id, bool accept) {
  MessageScope scope;
  SpinnerWindow* s = nullptr;
  if (UserResult r = ReachSpinner(dialog, id, s); r != UserResult::Done) return r;
  s->Send(CC_SPINNER_BUTTONUP, accept ? 1 : 0);
  return UserResult::Done;
}

UserResult UserTypeText(HWND dialog, int id, std::wstring_view text) {
  MessageScope scope;
  HostWindow* w = nullptr;
  if (UserResult r = Reach(dialog, id, w); r != UserResult::Done) return r;
  if (w->Kind() == WindowKind::Edit) {
    // A plain edit field takes any text, so there is no result to pass on, while a custom edit
    // field may reject what was typed.
    static_cast<EditWindow*>(w)->Type(text);
    return UserResult::Done;
  }
  if (w->Kind() == WindowKind::CustEdit)
    return static_cast<CustEditWindow*>(w)->Enter(text) ? UserResult::Done : UserResult::BadValue;
  return UserResult::WrongKind;
}

UserResult UserClickListItem(HWND dialog, int id, int item) {
  MessageScope scope;
  HostWindow* w = nullptr;
  if (UserResult r = Reach(dialog, id, w); r != UserResult::Done) return r;
  if (w->Kind() != WindowKind::ListView) return UserResult::WrongKind;
  // The list view itself judges the item number, and its refusal becomes BadValue.
  return static_cast<ListViewWindow*>(w)->ClickItem(item) ? UserResult::Done : UserResult::BadValue;
}
