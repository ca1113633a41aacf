// The command panel's rollup window: panels in order, their open and shown states, and
// panels whose dialog goes away.

#include "host/windows/rollup.h"

#include <gtest/gtest.h>

#include "tests/host/ui_test_util.h"

namespace {

// All tests work on the one rollup window of the process, where a panel's index shifts as earlier
// panels go away while its dialog handle stays the same. Tests therefore append panels, keep
// handles and ask for the index again after each change. TearDown empties and shows the window,
// which the first test relies on when it expects no panels.
int indexAtInit = -2;

INT_PTR FindsItsPanel(HWND hwnd, UINT msg, WPARAM, LPARAM) {
  // Asks from inside the message, before AppendRollup has returned. The starting value -2 is
  // neither an index nor the -1 for an unknown window, so a message that never came would show.
  if (msg == WM_INITDIALOG) indexAtInit = GetCommandPanelRollup()->GetPanelIndex(hwnd);
  return TRUE;
}

class RollupTest : public ::testing::Test {
 protected:
  void TearDown() override {
    rollup->DeleteRollup(0, rollup->GetNumPanels());
    // Deleting panels does not undo a Hide() of the whole window, so the next test needs this.
    rollup->Show();
  }
  IRollupWindow* rollup = GetCommandPanelRollup();
};

TEST_F(RollupTest, PanelsAreAppendedShownAndOpen) {
  ASSERT_EQ(rollup->GetNumPanels(), 0);
  EXPECT_EQ(rollup->AppendRollup(uitest::Module(), 200, FindsItsPanel, L"One"), 0);
  EXPECT_EQ(indexAtInit, 0);  // the panel exists when its dialog initializes
  EXPECT_EQ(rollup->AppendRollup(uitest::Module(), 200, FindsItsPanel, L"Two"), 1);
  EXPECT_EQ(indexAtInit, 1);
  // A missing template adds nothing: the result is -1 and the count stays at 2.
  EXPECT_EQ(rollup->AppendRollup(uitest::Module(), 999, FindsItsPanel, L"None"), -1);
  EXPECT_EQ(rollup->GetNumPanels(), 2);
  EXPECT_EQ(rollup->GetPanelTitle(1), L"Two");
  HWND two = rollup->GetPanelDlg(1);
  EXPECT_EQ(GetParent(two), rollup->GetHWnd());
  EXPECT_EQ(rollup->GetPanelIndex(two), 1);
  EXPECT_EQ(rollup->GetPanelIndex(nullptr), -1);
  EXPECT_TRUE(rollup->IsPanelOpen(1));
  EXPECT_TRUE(rollup->IsPanelVisible(1));
}

TEST_F(RollupTest, HideShowOpenAndClose) {
  rollup->AppendRollup(uitest::Module(), 200, nullptr, L"One");
  rollup->AppendRollup(uitest::Module(), 200, nullptr, L"Two");
  HWND one = rollup->GetPanelDlg(0);
  rollup->SetPanelOpen(0, FALSE);
  // Closed and hidden are separate states, so each is set and later restored by its own call.
  rollup->Hide(0);
  EXPECT_FALSE(rollup->IsPanelOpen(0));
  EXPECT_FALSE(rollup->IsPanelVisible(0));
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(one, 11)));
  EXPECT_TRUE(rollup->IsPanelVisible(1));
  rollup->Show(0);
  rollup->SetPanelOpen(0, TRUE);
  EXPECT_TRUE(rollup->IsPanelVisible(0) && rollup->IsPanelOpen(0));

  rollup->Hide();
  EXPECT_FALSE(rollup->IsVisible());
  EXPECT_FALSE(IsWindowVisible(one));
  EXPECT_TRUE(rollup->IsPanelVisible(0));  // a panel keeps its own state
  rollup->Show();
  EXPECT_TRUE(IsWindowVisible(one));

  // Out-of-range indexes change nothing.
  rollup->SetPanelOpen(5, FALSE);
  rollup->Hide(-1);
  EXPECT_FALSE(rollup->IsPanelOpen(5));
  EXPECT_EQ(rollup->GetPanelDlg(5), nullptr);
}

TEST_F(RollupTest, DeletedAndDestroyedPanelsDropOut) {
  for (const wchar_t* t : {L"A", L"B", L"C"}) rollup->AppendRollup(uitest::Module(), 200, nullptr, t);
  HWND b = rollup->GetPanelDlg(1);
  HWND c = rollup->GetPanelDlg(2);
  // The arguments are a start index and a count. With B gone, C moves from 2 to 1.
  rollup->DeleteRollup(1, 1);
  EXPECT_FALSE(IsWindow(b));
  EXPECT_EQ(rollup->GetPanelIndex(c), 1);
  DestroyWindow(rollup->GetPanelDlg(0));  // by other means
  EXPECT_EQ(rollup->GetNumPanels(), 1);
  EXPECT_EQ(rollup->GetPanelIndex(c), 0);
  // The count runs past the end and is cut to the one panel left.
  rollup->DeleteRollup(0, 10);
  EXPECT_EQ(rollup->GetNumPanels(), 0);
  EXPECT_FALSE(IsWindow(c));
}

}  // namespace
