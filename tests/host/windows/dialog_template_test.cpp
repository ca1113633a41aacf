// The dialog table format, and the shipped templates of the command-panel rollouts.

#include "host/windows/dialog_template.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tests/host/utf8_cases.h"

// Declared outside the unnamed namespace, because inside it the names would mean separate
// variables private to this file. The size goes with the bytes, so no terminator is relied on.
extern const unsigned char kShippedDialogs[];
extern const unsigned long kShippedDialogsSize;

namespace {

// A table is a list of lines with fields separated by tabs, where each control belongs to the
// dialog line above it. Comments and blank lines are skipped, with either kind of line end.
// Control ID 1 appears in both dialogs, as IDs need to be unique only within one.
TEST(DialogTemplates, ParsesDialogsControlsFlagsAndEscapes) {
  std::string error;
  auto t = ParseDialogTemplates(
      "# comment\r\n\ndialog\t5\tFirst\\tTitle\n1\tcheckbox\tOn\tchecked,hidden\n2\tstatic\tA\\\\B\n"
      "dialog\t6\tSecond\n1\tspinner\t\tdisabled\n",
      &error);
  ASSERT_TRUE(error.empty()) << error;
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].id, 5);
  // The table holds a backslash and a t here, which the parser turns into a tab inside the title
  // instead of a field separator.
  EXPECT_EQ(t[0].title, L"First\tTitle");
  ASSERT_EQ(t[0].controls.size(), 2u);
  EXPECT_EQ(t[0].controls[0].kind, WindowKind::CheckBox);
  EXPECT_TRUE(t[0].controls[0].checked);
  EXPECT_TRUE(t[0].controls[0].hidden);
  EXPECT_FALSE(t[0].controls[0].disabled);
  EXPECT_EQ(t[0].controls[1].caption, L"A\\B");
  // Its caption is empty, but the tab after it still counts, so the next field is read as the
  // flags.
  EXPECT_EQ(t[1].controls[0].kind, WindowKind::Spinner);
  EXPECT_TRUE(t[1].controls[0].disabled);
}

TEST(DialogTemplates, MalformedTablesNameTheLineAndRegisterNothing) {
  struct Case {
    const char* table;
    // Part of the expected message, looked up inside the full text.
    const char* error;
  };
  const Case cases[] = {
      {"1\tstatic\tA\n", "line 1: a control before the first dialog line"},
      {"dialog\t1\tA\n\n2\tslider\tB\n", "line 3: unknown control kind \"slider\""},
      {"dialog\t1\tA\n2\tdialog\tB\n", "line 2: unknown control kind \"dialog\""},
      {"dialog\t1\tA\n70000\tstatic\tB\n", "line 2: expected a control ID"},
      {"dialog\t1\tA\n2\tstatic\n", "line 2: expected a control ID"},
      {"dialog\tx\tA\n", "line 1: expected dialog, an ID"},
      {"dialog\t1\tA\n2\tstatic\tB\n2\tbutton\tC\n", "line 3: control 2 appears twice"},
      {"dialog\t1\tA\ndialog\t1\tB\n", "line 2: dialog 1 is defined twice"},
      {"dialog\t1\tA\n2\tstatic\tB\tbold\n", "line 2: unknown flag"},
  };
  HINSTANCE module = RegisterModuleResources(L"template-errors", "");
  // The table that must survive. Most cases define dialog 1 with another title before they fail,
  // so a half-applied table would show up as a changed title.
  ASSERT_TRUE(RegisterModuleDialogs(module, "dialog\t1\tKept\n"));
  for (const Case& c : cases) {
    std::string error;
    // One bad line discards the whole result, including the dialogs read before it.
    EXPECT_TRUE(ParseDialogTemplates(c.table, &error).empty()) << c.table;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_FALSE(RegisterModuleDialogs(module, c.table, &error));
    ASSERT_NE(FindDialogTemplate(module, 1), nullptr);
    EXPECT_EQ(FindDialogTemplate(module, 1)->title, L"Kept");
  }
  std::string error;
  // Without a module there is nothing to register with, even for a valid table.
  EXPECT_FALSE(RegisterModuleDialogs(nullptr, "dialog\t1\tA\n", &error));
  EXPECT_EQ(FindDialogTemplate(nullptr, 1), nullptr);
}

// Every control the rollouts reach, with the kind they use it as.
TEST(ShippedDialogs, HoldEveryControlOfTheRolloutsWithItsKind) {
  std::string error;
  auto dialogs = ParseDialogTemplates(
      std::string_view(reinterpret_cast<const char*>(kShippedDialogs), kShippedDialogsSize), &error);
  ASSERT_TRUE(error.empty()) << error;
  // Matches both IDs, as a control ID alone does not name its dialog. The pointer leads into
  // dialogs, which must not change while it is in use; null means no such control.
  auto find = [&](int dialog, int control) -> const DialogControlTemplate* {
    for (const DialogTemplate& d : dialogs)
      if (d.id == dialog)
        for (const DialogControlTemplate& c : d.controls)
          if (c.id == control) return &c;
    return nullptr;
  };
  struct Row {
    int dialog;
    WindowKind kind;
    std::vector<int> ids;
  };
  // Grouped by dialog and kind. A control that a rollout starts to use belongs here too, or its
  // loss from the shipped table would go unnoticed by this test.
  const Row rows[] = {
      {101, WindowKind::ListView, {1001}},
      {101, WindowKind::CustButton, {1003, 1004, 1005, 1006, 1007, 1008}},
      {101, WindowKind::ComboBox, {1090}},
      {101, WindowKind::CheckBox, {1091, 1148, 1096}},
      {107, WindowKind::CustButton, {1010, 1012, 1130}},
      {107, WindowKind::Static, {1011}},
      {107, WindowKind::CheckBox, {1013}},
      {107, WindowKind::ComboBox, {1015, 1129}},
      {108, WindowKind::CustEdit, {1041, 1094, 1106}},
      {108, WindowKind::Spinner, {1042, 1095, 1107}},
      {108, WindowKind::CheckBox, {1175, 1181, 1185, 1187}},
      {108, WindowKind::CustButton, {1100, 1179, 1178}},
      {106, WindowKind::Spinner, {1070, 1073, 1076, 1019, 1022, 1025, 1029, 1032, 1035, 1145, 1143}},
      {106, WindowKind::CustEdit, {1069, 1072, 1075, 1018, 1021, 1024, 1028, 1031, 1034, 1144, 1142}},
      {106, WindowKind::CustButton, {1080, 1081, 1082, 1083, 1084, 1085, 1086, 1087, 1088, 1131, 1184}},
      {106, WindowKind::Static, {1146}},
      {106, WindowKind::ComboBox, {1152}},
      {109, WindowKind::CheckBox, {1160}},
      {109, WindowKind::ComboBox, {1109}},
      {109, WindowKind::CustEdit, {1111, 1114, 1126, 1120, 1135, 1165, 1168, 1171}},
      {109, WindowKind::Spinner, {1112, 1115, 1127, 1121, 1119, 1166, 1169, 1172}},
      {103, WindowKind::Static, {1585}},
      {103, WindowKind::Button, {1158, 1629}},
  };
  for (const Row& r : rows)
    for (int id : r.ids) {
      const DialogControlTemplate* c = find(r.dialog, id);
      // Stops the test at a missing control, before the pointer is used below.
      ASSERT_NE(c, nullptr) << "dialog " << r.dialog << " control " << id;
      EXPECT_EQ(c->kind, r.kind) << "dialog " << r.dialog << " control " << id;
      // The rollouts' controls start out enabled and visible in the template.
      EXPECT_FALSE(c->disabled || c->hidden) << "dialog " << r.dialog << " control " << id;
    }
  // Both labels are among the rows above, so the loop has already shown that they exist. They must
  // start without text.
  EXPECT_TRUE(find(107, 1011)->caption.empty());
  EXPECT_TRUE(find(106, 1146)->caption.empty());
}

// Dialog tables decode their text through the host's one UTF-8 decoder.
TEST(DialogTemplates, TitlesAndCaptionsDecodeAsUtf8) {
  for (const utf8_cases::Utf8Case& c : utf8_cases::kCases) {
    // Skips rows whose bytes mean something to the table format itself. NUL is one of the five, so
    // the set is built with an explicit length.
    if (c.bytes.find_first_of(std::string("\t\n\r\\\0", 5)) != std::string::npos) continue;
    std::string error;
    const auto dialogs = ParseDialogTemplates("dialog\t5\t" + c.bytes + "\n1\tstatic\t" + c.bytes + "\n", &error);
    // Malformed bytes are no parse error: the dialog is still made, with U+FFFD in its text.
    ASSERT_EQ(dialogs.size(), 1u) << c.what << ": " << error;
    EXPECT_EQ(dialogs[0].title, c.chars) << c.what << " (dialog title)";
    EXPECT_EQ(dialogs[0].controls[0].caption, c.chars) << c.what << " (caption)";
  }
}

}  // namespace
