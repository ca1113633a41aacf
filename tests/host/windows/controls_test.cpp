// The standard controls' messages, and a person's actions on them.

#include "host/windows/controls.h"

#include <gtest/gtest.h>

#include "host/windows/dialog.h"
#include "host/windows/user_actions.h"
#include "tests/host/ui_test_util.h"

namespace {

using uitest::DialogTest;
using uitest::Messages;

// Returns the new item's index, as the combo box answers it.
LRESULT Add(HWND combo, const wchar_t* text) { return SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)); }

// Drives the combo box by messages alone and follows one selection through additions, a deletion
// and a reset. Items keep the order in which they were added.
TEST_F(DialogTest, ComboBoxItemsAndSelection) {
  HWND combo = Item(13);
  EXPECT_EQ(Add(combo, L"X"), 0);
  EXPECT_EQ(Add(combo, L"Y"), 1);
  EXPECT_EQ(Add(combo, L"Z"), 2);
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL), CB_ERR);
  EXPECT_EQ(SendMessage(combo, CB_SETCURSEL, 2), 2);
  wchar_t text[8];
  // The window text of the combo box is the selected item's text; the result is its length without
  // the terminator.
  EXPECT_EQ(GetWindowTextW(combo, text, 8), 1);
  EXPECT_STREQ(text, L"Z");
  EXPECT_EQ(SendMessage(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text)), 1);
  EXPECT_STREQ(text, L"Y");

  // Deleting an item above the selection keeps the selected item; out of range clears it.
  EXPECT_EQ(SendMessage(combo, CB_DELETESTRING, 0), 2);
  // Z was item 2; with X gone it is item 1 and still selected.
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL), 1);
  EXPECT_EQ(SendMessage(combo, CB_SETCURSEL, 5), CB_ERR);
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL), CB_ERR);
  EXPECT_EQ(SendMessage(combo, CB_GETLBTEXT, 9, reinterpret_cast<LPARAM>(text)), CB_ERR);
  SendMessage(combo, CB_SETCURSEL, 0);
  // Item 0 is selected first, so that the reset has a selection to clear along with the items.
  SendMessage(combo, CB_RESETCONTENT);
  EXPECT_EQ(SendMessage(combo, CB_GETCOUNT), 0);
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL), CB_ERR);
  EXPECT_TRUE(Messages(WM_COMMAND).empty());  // messages never notify
}

// The item goes in before the one now at index. The cast is needed because the structure's text
// pointer is not const, though inserting only reads it.
void Insert(HWND list, int index, const wchar_t* text) {
  LVITEMW item;
  item.mask = LVIF_TEXT;
  item.iItem = index;
  item.pszText = const_cast<wchar_t*>(text);
  SendMessage(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

// Only the bits named in stateMask change, so other state bits stay as they are. Index -1
// addresses every item at once.
void SetSelected(HWND list, int index, bool on) {
  LVITEMW item;
  item.state = on ? LVIS_SELECTED : 0;
  item.stateMask = LVIS_SELECTED;
  SendMessage(list, LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

// Only for a list view: the items are optional in the control state and are read here without a
// check.
std::vector<std::wstring> Texts(HWND list) { return *ReadControlState(list)->items; }

TEST_F(DialogTest, ListViewItemsTextsAndSelection) {
  HWND list = Item(15);
  LVCOLUMNW column;
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  column.cx = 100;
  column.pszText = L"Column";
  EXPECT_EQ(SendMessage(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column)), 0);
  EXPECT_EQ(SendMessage(list, LVM_GETCOLUMNWIDTH, 0), 100);

  // B, then A before it; D at 9 lands at index 2; C inserted at 2 pushes D to 3.
  Insert(list, 0, L"B");
  Insert(list, 0, L"A");
  Insert(list, 9, L"D");  // past the end: appended
  Insert(list, 2, L"C");
  EXPECT_EQ(Texts(list), (std::vector<std::wstring>{L"A", L"B", L"C", L"D"}));

  LVITEMW set;
  set.mask = LVIF_TEXT;
  set.iItem = 1;
  set.pszText = const_cast<wchar_t*>(L"(disabled)B");
  EXPECT_TRUE(SendMessage(list, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&set)));
  wchar_t buffer[6];
  LVITEMW get;
  get.pszText = buffer;
  get.cchTextMax = 6;
  // Six characters of room hold five of the text and the terminator, and the count returned leaves
  // the terminator out.
  EXPECT_EQ(SendMessage(list, LVM_GETITEMTEXTW, 1, reinterpret_cast<LPARAM>(&get)), 5);
  EXPECT_STREQ(buffer, L"(disa");
  // Four items end at index 3. Inserting past the end appends, but setting an item there is
  // refused.
  set.iItem = 4;
  EXPECT_FALSE(SendMessage(list, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&set)));

  SetSelected(list, 1, true);
  SetSelected(list, 3, true);
  EXPECT_EQ(SendMessage(list, LVM_GETSELECTEDCOUNT), 2);
  // The search begins after the given index, so -1 starts at item 0. Passing each result back in
  // walks the selection: 1, 3, then -1 for no more.
  EXPECT_EQ(SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1);
  EXPECT_EQ(SendMessage(list, LVM_GETNEXTITEM, 1, LVNI_SELECTED), 3);
  EXPECT_EQ(SendMessage(list, LVM_GETNEXTITEM, 3, LVNI_SELECTED), -1);
  // With items 1 and 3 both selected, the control state reports the first.
  EXPECT_EQ(ReadControlState(list)->selected, 1);
  SetSelected(list, -1, false);
  EXPECT_EQ(SendMessage(list, LVM_GETSELECTEDCOUNT), 0);

  EXPECT_TRUE(SendMessage(list, LVM_DELETEITEM, 0));
  // Three items are left after the deletion, so index 3 is now out of range.
  EXPECT_FALSE(SendMessage(list, LVM_DELETEITEM, 3));
  EXPECT_EQ(SendMessage(list, LVM_GETITEMCOUNT), 3);
  SendMessage(list, LVM_DELETEALLITEMS);
  EXPECT_EQ(SendMessage(list, LVM_GETITEMCOUNT), 0);
  EXPECT_TRUE(Messages(WM_NOTIFY).empty());  // messages never notify
}

// Scrolling moves the item positions and stops at both ends of the content.
TEST_F(DialogTest, ListViewScrollsWithinItsItems) {
  HWND list = Item(15);
  for (int i = 0; i < 20; ++i) Insert(list, i, L"item");
  RECT view;
  ASSERT_TRUE(SendMessage(list, LVM_GETVIEWRECT, 0, reinterpret_cast<LPARAM>(&view)));
  const long height = view.bottom - view.top;
  POINT p;
  ASSERT_TRUE(SendMessage(list, LVM_GETITEMPOSITION, 12, reinterpret_cast<LPARAM>(&p)));
  // Scrolling by the item's own position asks for item 12 at the top of the view; the end of the
  // list may stop it sooner.
  SendMessage(list, LVM_SCROLL, static_cast<WPARAM>(p.x), p.y);
  SendMessage(list, LVM_GETITEMPOSITION, 12, reinterpret_cast<LPARAM>(&p));
  // The content height less the view height. With items 10 high and a view of 150, for example,
  // this is 200 - 150 = 50, so item 12 moves from 120 to 70 and not to 0.
  const long maxScroll = 20 * ListViewWindow::kItemHeight - height;
  EXPECT_EQ(p.y, 12 * ListViewWindow::kItemHeight - std::min(12L * ListViewWindow::kItemHeight, maxScroll));
  // Far more than the distance scrolled, so the list must stop at its top, with item 0 at 0.
  SendMessage(list, LVM_SCROLL, 0, -100000);
  SendMessage(list, LVM_GETITEMPOSITION, 0, reinterpret_cast<LPARAM>(&p));
  EXPECT_EQ(p.y, 0);
  EXPECT_FALSE(SendMessage(list, LVM_GETITEMPOSITION, 20, reinterpret_cast<LPARAM>(&p)));
}

// A click leaves one item selected and sends a notification for each item whose state changes, and
// none when nothing changes.
TEST_F(DialogTest, AClickOnAListItemTellsOfDeselectionsFirst) {
  HWND list = Item(15);
  for (int i = 0; i < 3; ++i) Insert(list, i, L"item");
  SetSelected(list, 0, true);
  ASSERT_EQ(UserClickListItem(dialog, 15, 2), UserResult::Done);
  // The records were on the stack of the click: only their order and codes are checked
  // through what the procedure saw at the time.
  auto notes = Messages(WM_NOTIFY);
  // One for item 0 losing the selection and one for item 2 gaining it. Their lParam pointers are
  // dead by now and must not be followed; ListProc below copies the fields in time.
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].wParam, 15u);
  EXPECT_EQ(ReadControlState(list)->selected, 2);
  EXPECT_EQ(SendMessage(list, LVM_GETSELECTEDCOUNT), 1);

  uitest::Log().clear();
  EXPECT_EQ(UserClickListItem(dialog, 15, 2), UserResult::Done);  // already the only one
  EXPECT_TRUE(Messages(WM_NOTIFY).empty());
  EXPECT_EQ(UserClickListItem(dialog, 15, -1), UserResult::Done);  // empty space
  // The click on empty space deselects item 2, which is the one change to tell.
  EXPECT_EQ(Messages(WM_NOTIFY).size(), 1u);
  EXPECT_EQ(SendMessage(list, LVM_GETSELECTEDCOUNT), 0);
  EXPECT_EQ(UserClickListItem(dialog, 15, 3), UserResult::BadValue);
}

// What a list view's dialog is told, copied while the record exists.
struct Change {
  int item;
  UINT oldState, newState, changed, code;
};
// Shared by every dialog that uses ListProc, so a test clears it before the action it measures.
std::vector<Change> changes;

// Copies the fields during the call, because the record lParam points to is gone once the click
// returns.
INT_PTR ListProc(HWND, UINT msg, WPARAM, LPARAM lParam) {
  if (msg == WM_NOTIFY) {
    auto* nm = reinterpret_cast<NMLISTVIEW*>(lParam);
    changes.push_back(Change{nm->iItem, nm->uOldState, nm->uNewState, nm->uChanged, nm->hdr.code});
  }
  return FALSE;
}

TEST(ListView, ItemChangedRecordsCarryTheOldAndNewStates) {
  HWND d = CreateDialogParamW(uitest::Module(), 200, nullptr, ListProc, 0);
  HWND list = GetDlgItem(d, 15);
  for (int i = 0; i < 3; ++i) Insert(list, i, L"item");
  SetSelected(list, 1, true);
  // Drops whatever arrived during the setup, so that the indices below count only the click's
  // records.
  changes.clear();
  UserClickListItem(d, 15, 0);
  ASSERT_EQ(changes.size(), 2u);
  // The old selection is reported first, its selected bit going from set to clear; the new one
  // follows.
  EXPECT_EQ(changes[0].item, 1);
  EXPECT_TRUE(changes[0].oldState & LVIS_SELECTED);
  EXPECT_FALSE(changes[0].newState & LVIS_SELECTED);
  EXPECT_EQ(changes[1].item, 0);
  EXPECT_TRUE(changes[1].newState & LVIS_SELECTED);
  for (const Change& c : changes) {
    EXPECT_EQ(c.code, LVN_ITEMCHANGED);
    EXPECT_TRUE(c.changed & LVIF_STATE);
  }
  // No fixture owns this dialog, so the test destroys it.
  DestroyWindow(d);
}

// Unlike the messages above, actions made as a person reach the dialog procedure, as WM_COMMAND
// with the control ID in the low word and the notification code in the high word.
TEST_F(DialogTest, APersonsActionsNotifyTheDialog) {
  ASSERT_EQ(UserClick(dialog, 11), UserResult::Done);
  ASSERT_EQ(Messages(WM_COMMAND).size(), 1u);
  EXPECT_EQ(Messages(WM_COMMAND)[0].wParam, MAKEWPARAM(11, BN_CLICKED));
  EXPECT_EQ(Messages(WM_COMMAND)[0].lParam, reinterpret_cast<LPARAM>(Item(11)));

  EXPECT_EQ(UserClick(dialog, 12), UserResult::Done);  // checked in the template: toggles off
  EXPECT_EQ(IsDlgButtonChecked(dialog, 12), BST_UNCHECKED);
  // The click above left the box unchecked, so this is a real change and notifies like a click.
  EXPECT_EQ(UserSetCheck(dialog, 12, true), UserResult::Done);
  EXPECT_EQ(IsDlgButtonChecked(dialog, 12), BST_CHECKED);
  EXPECT_EQ(Messages(WM_COMMAND).back().wParam, MAKEWPARAM(12, BN_CLICKED));

  Add(Item(13), L"X");
  Add(Item(13), L"Y");
  EXPECT_EQ(UserSelectCombo(dialog, 13, 1), UserResult::Done);
  EXPECT_EQ(Messages(WM_COMMAND).back().wParam, MAKEWPARAM(13, CBN_SELCHANGE));
  EXPECT_EQ(SendMessage(Item(13), CB_GETCURSEL), 1);

  EXPECT_EQ(UserTypeText(dialog, 14, L"typed"), UserResult::Done);
  EXPECT_EQ(Messages(WM_COMMAND).back().wParam, MAKEWPARAM(14, EN_CHANGE));
  EXPECT_EQ(ReadControlState(Item(14))->text, L"typed");
}

// Actions that cannot be carried out return the reason and send the dialog nothing.
TEST_F(DialogTest, APersonCannotReachWhatIsNotThere) {
  const size_t before = uitest::Log().size();
  struct Case {
    UserResult got, expected;
  };
  // Has no recording procedure, so making and destroying it adds nothing to the log counted in
  // before.
  HWND dead = CreateDialogParamW(uitest::Module(), 200, nullptr, nullptr, 0);
  DestroyWindow(dead);
  // The actions run here, in order, while the array is being filled; the loop only compares their
  // results.
  const Case cases[] = {
      {UserClick(dead, 11), UserResult::NoDialog},
      {UserClick(nullptr, 11), UserResult::NoDialog},
      {UserClick(dialog, 999), UserResult::NoControl},
      {UserClick(dialog, 19), UserResult::Disabled},
      {UserSetCheck(dialog, 20, true), UserResult::Hidden},
      {UserClick(dialog, 10), UserResult::WrongKind},
      {UserSetCheck(dialog, 11, true), UserResult::WrongKind},
      {UserSetCheck(dialog, 16, true), UserResult::WrongKind},  // a push-type custom button
      {UserSelectCombo(dialog, 13, 0), UserResult::BadValue},   // no items
      {UserSelectCombo(dialog, 12, 0), UserResult::WrongKind},
      {UserSetSpinner(dialog, 13, 1.0f), UserResult::WrongKind},
      {UserTypeText(dialog, 15, L"x"), UserResult::WrongKind},
      {UserClickListItem(dialog, 14, 0), UserResult::WrongKind},
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(cases[i].got, cases[i].expected) << "case " << i << ": " << UserResultText(cases[i].got);
  EXPECT_EQ(uitest::Log().size(), before);
  // The button itself is enabled and shown; hiding its dialog is enough to put it out of reach.
  ShowWindow(dialog, SW_HIDE);
  EXPECT_EQ(UserClick(dialog, 11), UserResult::Hidden);
}

}  // namespace
