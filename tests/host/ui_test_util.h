#pragma once
// A module with string and dialog tables for the window-model tests, and a dialog procedure
// that records what it is sent.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/base/resources.h"
#include "host/windows/dialog.h"
#include "host/windows/dialog_template.h"
#include "host/windows/window.h"

namespace uitest {

// Dialog 200: one control of every kind. Dialog 201: a bound rollout (tests of maps).
inline constexpr const char* kDialogs =
    "dialog\t200\tEvery kind\n"
    "10\tstatic\tLabel\n"
    "11\tbutton\tPush\n"
    "12\tcheckbox\tCheck\tchecked\n"
    "13\tcombobox\tCombo\n"
    "14\tedit\tText\n"
    "15\tlistview\tList\n"
    "16\tcustbutton\tCustom\n"
    "17\tcustedit\t\n"
    "18\tspinner\t\n"
    "19\tbutton\tOff\tdisabled\n"
    "20\tcheckbox\tHidden\thidden\n"
    "dialog\t201\tBound\n"
    "30\tcustedit\t\n"
    "31\tspinner\t\n"
    "32\tcheckbox\tOn\n"
    "33\tcombobox\tMode\n"
    "34\tcustbutton\tFree\n";

inline constexpr const char* kStrings =
    "1\tBound rollout\n"
    "2\tWidth\n"
    "3\tSwitch\n"
    "4\tMode\n"
    "5\tFirst\n"
    "6\tSecond\n"
    "7\tThird\n";

inline HINSTANCE Module() {
  static HINSTANCE module = [] {
    HINSTANCE m = RegisterModuleResources(L"ui-test", kStrings);
    std::string error;
    EXPECT_TRUE(RegisterModuleDialogs(m, kDialogs, &error)) << error;
    return m;
  }();
  return module;
}

struct Sent {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

// Every message of dialogs made with RecordingProc, in order.
inline std::vector<Sent>& Log() {
  static std::vector<Sent> log;
  return log;
}

inline INT_PTR RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Log().push_back(Sent{hwnd, msg, wParam, lParam});
  return msg == WM_INITDIALOG ? TRUE : FALSE;
}

// The recorded messages of one kind.
inline std::vector<Sent> Messages(UINT msg) {
  std::vector<Sent> out;
  for (const Sent& s : Log())
    if (s.msg == msg) out.push_back(s);
  return out;
}

// A dialog of template 200 with RecordingProc, destroyed at the end of the test.
class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log().clear();
    dialog = CreateDialogParamW(Module(), 200, HostMainWindow(), RecordingProc, 77);
    ASSERT_NE(dialog, nullptr);
    Log().clear();
  }
  void TearDown() override { DestroyWindow(dialog); }
  HWND Item(int id) const { return GetDlgItem(dialog, id); }
  HWND dialog = nullptr;
};

}  // namespace uitest
