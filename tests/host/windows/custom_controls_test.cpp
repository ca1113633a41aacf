// Custom buttons, spinners with their edit fields, and interfaces that outlive their window.

#include "host/windows/custom_controls.h"

#include <gtest/gtest.h>

#include "host/windows/controls.h"
#include "host/windows/dialog.h"
#include "host/windows/user_actions.h"
#include "tests/host/ui_test_util.h"

namespace {

using uitest::DialogTest;
using uitest::Messages;

// What a spinner's dialog was told, read through the interface while it was valid.
struct SpinNote {
  UINT msg;
  int id;
  // The high word of wParam: 1 for a change during a drag, 0 for a typed change or a cancelled
  // drag.
  unsigned flag;
  float value;
};
// Filled by SpinProc and emptied by SetUp, so each spinner test counts from zero.
std::vector<SpinNote> spinNotes;

// lParam carries the spinner's interface, and its value is read at once: a later read would give
// the latest value instead of the one at the time of the message.
INT_PTR SpinProc(HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == CC_SPINNER_CHANGE || msg == CC_SPINNER_BUTTONDOWN || msg == CC_SPINNER_BUTTONUP)
    spinNotes.push_back(SpinNote{msg, LOWORD(wParam), HIWORD(wParam), reinterpret_cast<ISpinnerControl*>(lParam)->GetFVal()});
  return FALSE;
}

// Links spinner 18 to edit field 17 as a float pair, so that a change on either side can be
// checked on the other.
class SpinnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    spinNotes.clear();
    dialog = CreateDialogParamW(uitest::Module(), 200, nullptr, SpinProc, 0);
    spin = GetISpinner(GetDlgItem(dialog, 18));
    ASSERT_NE(spin, nullptr);
    spin->LinkToEdit(GetDlgItem(dialog, 17), EDITTYPE_FLOAT);
  }
  void TearDown() override {
    ReleaseISpinner(spin);
    DestroyWindow(dialog);
    // Fails if an interface is still open, so a test that gets another one must release it before
    // it ends.
    EXPECT_EQ(OpenCustomControlInterfaces(), 0);
  }
  std::wstring EditText() const { return *ReadControlState(GetDlgItem(dialog, 17))->text; }
  HWND dialog = nullptr;
  ISpinnerControl* spin = nullptr;
};

TEST_F(SpinnerTest, ValuesAreClampedAndShownInTheLinkedEdit) {
  spin->SetLimits(-10.0f, 10.0f, FALSE);
  // 25 is above the limit and becomes 10. The edit field shows the clamped value, and FALSE keeps
  // the dialog from being told.
  spin->SetValue(25.0f, FALSE);
  EXPECT_EQ(spin->GetFVal(), 10.0f);
  EXPECT_EQ(EditText(), L"10.0");
  spin->SetValue(0.125f, FALSE);
  EXPECT_EQ(EditText(), L"0.125");
  EXPECT_TRUE(spinNotes.empty());

  // Limits without limitCurrent leave the value; with it the value is clamped, silently.
  spin->SetLimits(1.0f, 5.0f, FALSE);
  // 0.125 now lies below the minimum of 1 and stays until something clamps it.
  EXPECT_EQ(spin->GetFVal(), 0.125f);
  // The limits are put in order, 1 to 5, before the value is clamped, so 0.125 becomes 1.
  spin->SetLimits(5.0f, 1.0f, TRUE);  // swapped
  EXPECT_EQ(spin->GetFVal(), 1.0f);
  EXPECT_EQ(spin->GetMin(), 1.0f);
  EXPECT_TRUE(spinNotes.empty());

  spin->SetValue(3, TRUE);
  ASSERT_EQ(spinNotes.size(), 1u);
  EXPECT_EQ(spinNotes[0].msg, CC_SPINNER_CHANGE);
  EXPECT_EQ(spinNotes[0].id, 18);
  EXPECT_EQ(spinNotes[0].value, 3.0f);

  // Linking again changes the number type: 2.6 is then read as 3 and shown without decimals.
  spin->LinkToEdit(GetDlgItem(dialog, 17), EDITTYPE_INT);
  spin->SetValue(2.6f, FALSE);
  EXPECT_EQ(spin->GetIVal(), 3);
  EXPECT_EQ(EditText(), L"3");

  spin->SetScale(0.01f);
  // A negative scale is refused and the earlier one stays.
  spin->SetScale(-1.0f);
  EXPECT_EQ(spin->GetScale(), 0.01f);
  // The limits are still 1 to 5: the reset value is stored without being clamped.
  spin->SetResetValue(100.0f);
  EXPECT_EQ(spin->GetResetValue(), 100.0f);
  spin->SetKeyBrackets(TRUE);
  EXPECT_TRUE(spin->GetKeyBrackets());
}

// Typed text is parsed, clamped and shown again. The spaces around the number are ignored.
TEST_F(SpinnerTest, TypingIntoTheEditSetsTheSpinnerAndNotifies) {
  spin->SetLimits(0.0f, 100.0f, FALSE);
  ASSERT_EQ(UserTypeText(dialog, 17, L" 42.5 "), UserResult::Done);
  ASSERT_EQ(spinNotes.size(), 1u);
  EXPECT_EQ(spinNotes[0].value, 42.5f);
  EXPECT_EQ(spinNotes[0].flag, 0u);
  // Clamped to 100, and still a change the dialog hears of.
  EXPECT_EQ(UserTypeText(dialog, 17, L"500"), UserResult::Done);
  EXPECT_EQ(spin->GetFVal(), 100.0f);

  // Text that is no number is refused, and the field shows the value again.
  for (const wchar_t* bad : {L"abc", L"", L"12x", L"nan", L"inf"}) {
    // The whole text must be a finite number, so 12x fails despite its leading digits.
    EXPECT_EQ(UserTypeText(dialog, 17, bad), UserResult::BadValue) << bad;
    EXPECT_EQ(EditText(), L"100.0");
  }
  // The notes for 42.5 and 500; the refused texts added none.
  EXPECT_EQ(spinNotes.size(), 2u);
}

TEST_F(SpinnerTest, ADragIsBracketedByButtonDownAndUp) {
  // Two values make four notes: button down, a change for each value, button up. The false ends
  // the drag as cancelled.
  ASSERT_EQ(UserDragSpinner(dialog, 18, {1.0f, 2.0f}, false), UserResult::Done);
  ASSERT_EQ(spinNotes.size(), 4u);
  EXPECT_EQ(spinNotes[0].msg, CC_SPINNER_BUTTONDOWN);
  EXPECT_EQ(spinNotes[1].msg, CC_SPINNER_CHANGE);
  EXPECT_EQ(spinNotes[1].flag, 1u);
  EXPECT_EQ(spinNotes[2].value, 2.0f);
  EXPECT_EQ(spinNotes[3].msg, CC_SPINNER_BUTTONUP);
  EXPECT_EQ(spinNotes[3].flag, 0u);  // cancelled
  EXPECT_EQ(UserSetSpinner(dialog, 18, 7.0f), UserResult::Done);
  EXPECT_EQ(spinNotes.back().value, 7.0f);
}

// The two controls work as one: disabling the spinner also blocks typing into its edit field.
TEST_F(SpinnerTest, TheEditFollowsTheSpinnersEnableState) {
  spin->Disable();
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 17)));
  EXPECT_EQ(UserSetSpinner(dialog, 18, 1.0f), UserResult::Disabled);
  EXPECT_EQ(UserTypeText(dialog, 17, L"1"), UserResult::Disabled);
  spin->Enable();
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 17)));
  // Neither refused action changed the value.
  EXPECT_EQ(ReadControlState(GetDlgItem(dialog, 18))->value, 0.0);
}

// A custom button keeps a checked state on a click only once its type is CBT_CHECK.
TEST_F(DialogTest, CheckButtonsToggleOnAClickPushButtonsDoNot) {
  ICustButton* b = GetICustButton(Item(16));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(UserClick(dialog, 16), UserResult::Done);
  EXPECT_FALSE(b->IsChecked());
  b->SetType(CBT_CHECK);
  EXPECT_EQ(UserClick(dialog, 16), UserResult::Done);
  EXPECT_TRUE(b->IsChecked());
  EXPECT_EQ(UserSetCheck(dialog, 16, false), UserResult::Done);
  EXPECT_FALSE(b->IsChecked());
  CheckDlgButton(dialog, 16, BST_CHECKED);
  EXPECT_TRUE(b->IsChecked());
  EXPECT_EQ(IsDlgButtonChecked(dialog, 16), BST_CHECKED);
  b->SetCheck(FALSE);
  // Two clicks and one UserSetCheck. CheckDlgButton and SetCheck change the state without telling
  // the dialog.
  EXPECT_EQ(Messages(WM_COMMAND).size(), 3u);
  EXPECT_EQ(Messages(WM_COMMAND).back().wParam, MAKEWPARAM(16, BN_CLICKED));

  b->SetHighlightColor(RGB(1, 2, 3));
  EXPECT_EQ(b->GetHighlightColor(), RGB(1, 2, 3));
  b->SetTooltip(TRUE, L"select mesh");
  EXPECT_EQ(ReadControlState(Item(16))->tooltip, L"select mesh");
  b->SetTooltip(FALSE, nullptr);
  // Turning the tooltip off leaves no value at all, which differs from an empty text.
  EXPECT_FALSE(ReadControlState(Item(16))->tooltip.has_value());
  b->SetText(L"Renamed");
  EXPECT_EQ(b->GetText(), L"Renamed");
  b->Disable();
  EXPECT_FALSE(b->IsEnabled());
  EXPECT_EQ(UserClick(dialog, 16), UserResult::Disabled);
  ReleaseICustButton(b);
}

TEST_F(DialogTest, CustomEditReadsNumbers) {
  ICustEdit* e = GetICustEdit(Item(17));
  ASSERT_NE(e, nullptr);
  BOOL valid = FALSE;
  e->SetText(L"12.5");
  EXPECT_EQ(e->GetFloat(&valid), 12.5f);
  EXPECT_TRUE(valid);
  // 12.5 rounds to 13 and is not cut to 12.
  EXPECT_EQ(e->GetInt(&valid), 13);
  // Beyond the range of a float: the result is 0, and only the flag tells it from a real 0.
  e->SetText(L"1e40");
  EXPECT_EQ(e->GetFloat(&valid), 0.0f);
  EXPECT_FALSE(valid);
  e->SetText(2.5f, 2);
  EXPECT_EQ(e->GetText(), L"2.50");
  // Room for two characters and the terminator, so 2.50 is cut to "2.".
  wchar_t buffer[3];
  e->GetText(buffer, 3);
  EXPECT_STREQ(buffer, L"2.");
  // Unlinked, typing takes the text and tells the dialog.
  EXPECT_EQ(UserTypeText(dialog, 17, L"free"), UserResult::Done);
  EXPECT_EQ(e->GetText(), L"free");
  EXPECT_EQ(Messages(CC_CUSTEDIT_ENTER).size(), 1u);
  ReleaseICustEdit(e);
}

// A getter returns null for a window of another kind, and releasing null is allowed.
TEST(CustomControls, InterfacesOfOtherKindsOrDeadWindowsDoNothing) {
  HWND d = CreateDialogParamW(uitest::Module(), 200, nullptr, nullptr, 0);
  EXPECT_EQ(GetICustButton(GetDlgItem(d, 11)), nullptr);  // a plain button
  EXPECT_EQ(GetISpinner(GetDlgItem(d, 17)), nullptr);
  EXPECT_EQ(GetICustEdit(nullptr), nullptr);
  ReleaseICustButton(nullptr);
  ReleaseISpinner(nullptr);
  ReleaseICustEdit(nullptr);

  ICustButton* b = GetICustButton(GetDlgItem(d, 16));
  ISpinnerControl* s = GetISpinner(GetDlgItem(d, 18));
  ICustEdit* e = GetICustEdit(GetDlgItem(d, 17));
  // Only the three successful calls count; the ones that returned null opened nothing.
  EXPECT_EQ(OpenCustomControlInterfaces(), 3);
  DestroyWindow(d);
  b->SetCheck(TRUE);
  // Once the window is gone, setters have no effect and getters return false, zero or an empty
  // text.
  EXPECT_FALSE(b->IsChecked());
  s->SetValue(5.0f, TRUE);
  s->LinkToEdit(nullptr, EDITTYPE_FLOAT);
  EXPECT_EQ(s->GetFVal(), 0.0f);
  e->SetText(L"x");
  EXPECT_EQ(e->GetText(), L"");
  ReleaseICustButton(b);
  ReleaseISpinner(s);
  ReleaseICustEdit(e);
  // Destroying the window did not close the interfaces; each still had to be released.
  EXPECT_EQ(OpenCustomControlInterfaces(), 0);
}

TEST(CustomControls, SpinnerTextFormat) {
  struct Case {
    float v;
    bool isInt;
    const wchar_t* text;
  };
  // Floats keep at least one decimal and drop other trailing zeros. -0.0001 rounds to zero and
  // must lose its sign. As an integer, 2.5 gives 3.
  const Case cases[] = {{100.0f, false, L"100.0"}, {0.05f, false, L"0.05"}, {-0.0001f, false, L"0.0"},
                        {-2.5f, false, L"-2.5"},   {2.5f, true, L"3"},      {-7.0f, true, L"-7"}};
  for (const Case& c : cases) EXPECT_EQ(FormatSpinnerValue(c.v, c.isInt), c.text) << c.v;
}

}  // namespace
