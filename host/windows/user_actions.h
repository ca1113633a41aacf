#pragma once
// A person at the controls: what tests and the replay program do in place of mouse and
// keyboard. Each action finds the control by its ID in a dialog, refuses what a person
// could not do (a missing, disabled or hidden control, a control of another kind, an item
// that is not there) and otherwise changes the control and tells its dialog the way the
// control does.

#include <string_view>
#include <vector>

#include "host/windows/window.h"

enum class UserResult {
  Done,
  NoDialog,    // the dialog handle names no window
  NoControl,   // the dialog has no control with that ID
  WrongKind,   // the control does not take this action
  Disabled,
  Hidden,      // the control or one of its parents is hidden
  BadValue,    // no such item, or text that is not a number for a spinner's field
};
const char* UserResultText(UserResult r);

// A push button, check box or custom button: a check box or check button toggles; then
// WM_COMMAND BN_CLICKED.
UserResult UserClick(HWND dialog, int id);
// A check box or custom check button is set to `checked` and BN_CLICKED sent, also when it
// was in that state already.
UserResult UserSetCheck(HWND dialog, int id, bool checked);
// Selects item `index` of a combo box and sends CBN_SELCHANGE.
UserResult UserSelectCombo(HWND dialog, int id, int index);
// Enters a value into a spinner (clamped to its limits) and sends CC_SPINNER_CHANGE.
UserResult UserSetSpinner(HWND dialog, int id, float value);
// Drags a spinner through `values`: CC_SPINNER_BUTTONDOWN, one CC_SPINNER_CHANGE per value
// (flagged as dragging), then CC_SPINNER_BUTTONUP, accepted or cancelled.
UserResult UserDragSpinner(HWND dialog, int id, const std::vector<float>& values, bool accept = true);
// The same drag in steps, as a mouse makes it over time: the press (CC_SPINNER_BUTTONDOWN),
// each value on the way (CC_SPINNER_CHANGE flagged as dragging; a value that is not finite is
// refused) and the release (CC_SPINNER_BUTTONUP, accepted or cancelled). Each step reaches the
// control again.
UserResult UserPressSpinner(HWND dialog, int id);
UserResult UserDragSpinnerTo(HWND dialog, int id, float value);
UserResult UserReleaseSpinner(HWND dialog, int id, bool accept);
// Types into an edit field or a custom edit field and presses Enter.
UserResult UserTypeText(HWND dialog, int id, std::wstring_view text);
// Clicks item `item` of a list view (-1: empty space below the items).
UserResult UserClickListItem(HWND dialog, int id, int item);
