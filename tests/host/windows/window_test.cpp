// The window registry and the window calls: handles that name nothing, dialogs made from
// templates, and windows destroyed while their own messages are handled.

#include "host/windows/window.h"

#include <gtest/gtest.h>

#include "host/windows/controls.h"
#include "host/windows/dialog.h"
#include "tests/host/ui_test_util.h"

namespace {

using uitest::DialogTest;
using uitest::Log;
using uitest::Messages;
using uitest::Module;

// Dialogs from template 200 are created, read, changed and destroyed through handles alone, with
// results taken from control states, return values and a message log. The DialogTest cases start
// with a dialog already made, while the WindowCalls cases make what they need. A handle can
// outlast its window, so much of the checking is about calls on handles that no longer name
// anything.
TEST_F(DialogTest, MadeFromItsTemplateAndInitializedOnce) {
  // The log is shared, and earlier entries would upset the count of one below.
  Log().clear();
  HWND d = CreateDialogParamW(Module(), 200, nullptr, uitest::RecordingProc, 1234);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(Messages(WM_INITDIALOG).size(), 1u);
  EXPECT_EQ(Messages(WM_INITDIALOG)[0].lParam, 1234);
  EXPECT_EQ(Messages(WM_INITDIALOG)[0].hwnd, d);

  std::vector<ControlState> controls = ReadDialogControls(d);
  // The list follows the template's order, so the indexes below are positions and not control ids.
  ASSERT_EQ(controls.size(), 11u);
  EXPECT_EQ(controls[0].id, 10);
  EXPECT_EQ(controls[0].kind, WindowKind::Static);
  EXPECT_EQ(controls[0].text, L"Label");
  EXPECT_EQ(controls[2].kind, WindowKind::CheckBox);
  EXPECT_EQ(controls[2].checked, true);
  EXPECT_FALSE(controls[9].enabled);
  EXPECT_FALSE(controls[10].visible);
  EXPECT_EQ(GetDlgCtrlID(GetDlgItem(d, 15)), 15);
  EXPECT_EQ(GetParent(GetDlgItem(d, 15)), d);
  EXPECT_EQ(GetDlgItem(d, 999), nullptr);

  EXPECT_EQ(CreateDialogParamW(Module(), 999, nullptr, uitest::RecordingProc, 0), nullptr);
  EXPECT_EQ(CreateDialogParamW(nullptr, 200, nullptr, uitest::RecordingProc, 0), nullptr);
  DestroyWindow(d);
}

TEST_F(DialogTest, DestroyingSendsWmDestroyAndForgetsEveryHandle) {
  HWND label = Item(10);
  const int before = LiveWindowCount();
  ASSERT_TRUE(DestroyWindow(dialog));
  EXPECT_EQ(Messages(WM_DESTROY).size(), 1u);
  // The dialog itself and its 11 controls.
  EXPECT_EQ(LiveWindowCount(), before - 12);
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_FALSE(IsWindow(label));
  EXPECT_FALSE(DestroyWindow(dialog));

  // A new window never gets an old handle.
  HWND again = CreateDialogParamW(Module(), 200, nullptr, nullptr, 0);
  EXPECT_NE(again, dialog);
  // The new dialog also has a control 10, so a reused handle would find it here.
  EXPECT_EQ(GetDlgItem(dialog, 10), nullptr);
  DestroyWindow(again);
  dialog = nullptr;
}

TEST(WindowCalls, HandlesThatNameNoWindowAreNoOps) {
  HWND dead = CreateDialogParamW(Module(), 200, nullptr, nullptr, 0);
  DestroyWindow(dead);
  HWND madeUp = reinterpret_cast<HWND>(uintptr_t{0x7});
  // Null, once valid and never valid: the three ways a handle can name no window.
  for (HWND h : {static_cast<HWND>(nullptr), dead, madeUp}) {
    wchar_t buffer[8] = L"keep";
    EXPECT_EQ(SendMessage(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"x")), 0);
    EXPECT_EQ(GetWindowTextW(h, buffer, 8), 0);
    // The buffer started as "keep", so this shows that a failed read still leaves an empty,
    // terminated string.
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(GetDlgItem(h, 10), nullptr);
    EXPECT_FALSE(SetDlgItemTextW(h, 10, L"x"));
    EXPECT_FALSE(EnableWindow(h, FALSE));
    EXPECT_FALSE(IsWindowEnabled(h));
    EXPECT_FALSE(ShowWindow(h, SW_SHOW));
    EXPECT_FALSE(IsWindowVisible(h));
    EXPECT_EQ(SetWindowLongPtrW(h, GWLP_USERDATA, 5), 0);
    EXPECT_EQ(GetWindowLongPtrW(h, GWLP_USERDATA), 0);
    EXPECT_EQ(GetParent(h), nullptr);
    EXPECT_FALSE(ReadControlState(h).has_value());
    EXPECT_TRUE(ReadDialogControls(h).empty());
    EXPECT_FALSE(DestroyWindow(h));
  }
}

TEST_F(DialogTest, TextEnableVisibilityAndUserData) {
  EXPECT_TRUE(SetDlgItemTextW(dialog, 10, L"A longer label"));
  wchar_t small[5];
  // Room for five characters including the terminator, so four are copied and counted.
  EXPECT_EQ(GetDlgItemTextW(dialog, 10, small, 5), 4u);
  EXPECT_STREQ(small, L"A lo");
  EXPECT_EQ(GetWindowTextLengthW(Item(10)), 14);

  // The result is whether the window was disabled before, not whether the call succeeded.
  EXPECT_FALSE(EnableWindow(Item(11), FALSE));  // was enabled
  EXPECT_TRUE(EnableWindow(Item(11), TRUE));    // was disabled
  EXPECT_TRUE(IsWindowEnabled(Item(11)));

  // Visibility counts the parents.
  EXPECT_TRUE(IsWindowVisible(Item(11)));
  ShowWindow(dialog, SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(Item(11)));
  EXPECT_TRUE(ReadControlState(Item(11))->visible);  // its own flag
  ShowWindow(dialog, SW_SHOWNORMAL);
  EXPECT_TRUE(IsWindowVisible(Item(11)));

  EXPECT_EQ(GetWindowLongPtrW(dialog, GWLP_USERDATA), 0);
  EXPECT_EQ(SetWindowLongPtrW(dialog, GWLP_USERDATA, 42), 0);
  // Returns the value being replaced, here the 42 from the line above. The 0 before that was the
  // initial value, so zero alone does not mean failure.
  EXPECT_EQ(SetWindowLongPtrW(dialog, GWLP_USERDATA, 43), 42);
  EXPECT_EQ(GetWindowLongPtrW(Item(15), GWLP_ID), 15);
}

// A procedure that destroys its dialog when the push button is clicked.
INT_PTR SelfDestroying(HWND hwnd, UINT msg, WPARAM wParam, LPARAM) {
  // Control 11 is the push button. After this call the hwnd is dead, yet the procedure still has
  // to return normally to its caller.
  if (msg == WM_COMMAND && LOWORD(wParam) == 11) DestroyWindow(hwnd);
  return FALSE;
}

TEST(WindowCalls, ADialogMayDestroyItselfWhileHandlingAMessage) {
  HWND d = CreateDialogParamW(Module(), 200, nullptr, SelfDestroying, 0);
  HWND button = GetDlgItem(d, 11);
  // The click reaches the dialog's procedure, which destroys the button while its own Click is
  // still running. The objects must therefore stay alive until the call unwinds, even though the
  // handles die at once.
  static_cast<ButtonWindow*>(WindowFromHandle(button))->Click();  // sanitizers watch this
  EXPECT_FALSE(IsWindow(d));
  EXPECT_FALSE(IsWindow(button));
}

TEST(WindowCalls, TheMainWindowIsTheCoreInterfacesWindow) {
  HWND main = HostMainWindow();
  EXPECT_TRUE(IsWindow(main));
  // Asking again gives the same window and does not make another.
  EXPECT_EQ(HostMainWindow(), main);
  EXPECT_EQ(ReadControlState(main)->kind, WindowKind::Main);
}

}  // namespace
