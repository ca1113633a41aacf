// Colours, tooltips, message boxes and opening web pages (never in a real browser: the
// launcher is replaced, or xdg-open is a stand-in script).

#include "host/windows/dialog.h"
#include "host/windows/ui_services.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/host/ui_test_util.h"

namespace {

// Colours, tooltips, message boxes and the URL launcher are set through their public calls and
// read back through query functions. Each service keeps state beyond a single test, so the tests
// clear, reset or restore what they use. Opening an address is covered in two halves: ShellTest
// checks which requests ShellExecuteW passes to a recording launcher, and the last test runs the
// xdg-open launcher itself.
TEST(ColorManager, ColorsAsBytesAndFloats) {
  IColorManager* cm = GetColorManager();
  cm->SetColor(kColorBackground, RGB(255, 0, 51));
  EXPECT_EQ(cm->GetColor(0), RGB(255, 0, 51));
  Color c = cm->GetColorAsFloat(0);
  EXPECT_FLOAT_EQ(c.r, 1.0f);
  EXPECT_FLOAT_EQ(c.g, 0.0f);
  // Bytes are scaled by 255, so 51 becomes 0.2.
  EXPECT_FLOAT_EQ(c.b, 0.2f);
  EXPECT_EQ(cm->GetColor(-1), 0u);
  // The count is one past the last valid index; both out-of-range calls give 0, which is also the
  // value of black.
  EXPECT_EQ(cm->GetColor(kColorCount), 0u);
  cm->ResetColors();
  EXPECT_NE(cm->GetColor(0), RGB(255, 0, 51));
  EXPECT_NE(cm->GetColor(kColorPressedButton), cm->GetColor(kColorBackground));
}

TEST(ToolTips, AnExtenderRemovesOnlyItsOwn) {
  HWND d = CreateDialogParamW(uitest::Module(), 200, nullptr, nullptr, 0);
  HWND list = GetDlgItem(d, 15), label = GetDlgItem(d, 10);
  {
    ToolTipExtender mine, theirs;
    mine.SetToolTip(list, L"Star");
    theirs.SetToolTip(label, L"Label tip");
    EXPECT_EQ(GetWindowToolTip(list), L"Star");
    mine.SetToolTip(list, L"Circle");
    EXPECT_EQ(GetWindowToolTip(list), L"Circle");
    mine.RemoveToolTips();
    EXPECT_EQ(GetWindowToolTip(list), L"");
    EXPECT_EQ(GetWindowToolTip(label), L"Label tip");
    // The latest extender to set a window's tip owns it, so this moves the label from theirs to
    // mine.
    mine.SetToolTip(label, L"Taken over");
    theirs.RemoveToolTips();  // no longer its tooltip
    EXPECT_EQ(GetWindowToolTip(label), L"Taken over");
    mine.SetToolTip(list, L"Gone soon");
    DestroyWindow(d);
    mine.RemoveToolTips();  // windows destroyed meanwhile are skipped
    // The window is already destroyed, and setting a tip on it must be tolerated. Both extenders
    // then go out of scope after their windows.
    mine.SetToolTip(list, L"x");
  }
  EXPECT_EQ(GetWindowToolTip(nullptr), L"");
}

TEST(MessageBoxes, AreRecordedAndAnswered) {
  ResetMessageBoxes();
  EXPECT_EQ(MessageBoxW(HostMainWindow(), L"Node(s) will be deleted", L"Warning!", MB_OK | MB_ICONERROR), IDOK);
  // With no answer queued, a yes/no box takes its default, IDYES.
  EXPECT_EQ(MessageBoxW(nullptr, L"Go on?", L"Ask", MB_YESNO), IDYES);
  QueueMessageBoxAnswer(IDNO);
  // Each box uses up one queued answer. The third box takes IDNO; the fourth uses this one, cannot
  // offer it, and returns IDYES.
  QueueMessageBoxAnswer(IDCANCEL);  // not offered by the next box: it takes its default
  EXPECT_EQ(MessageBoxW(nullptr, L"Again?", L"Ask", MB_YESNO), IDNO);
  EXPECT_EQ(MessageBoxW(nullptr, nullptr, nullptr, MB_YESNO | MB_ICONQUESTION), IDYES);
  ASSERT_EQ(ShownMessages().size(), 4u);
  // Taking empties the log, while ShownMessages above only looks at it.
  std::vector<ShownMessage> shown = TakeShownMessages();
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0].title, L"Warning!");
  EXPECT_EQ(shown[0].text, L"Node(s) will be deleted");
  EXPECT_EQ(shown[0].flags, MB_OK | MB_ICONERROR);
  EXPECT_EQ(shown[0].owner, HostMainWindow());
  EXPECT_EQ(shown[2].answer, IDNO);
  // Null text is recorded as an empty string.
  EXPECT_EQ(shown[3].text, L"");
  EXPECT_TRUE(TakeShownMessages().empty());
}

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lambda captures the fixture, so TearDown must put the previous launcher back before the
    // fixture is destroyed. launcherWorks is read at each call, so a test can change the outcome
    // later.
    previous = SetUrlLauncher([this](const std::string& url) {
      launched.push_back(url);
      return launcherWorks;
    });
  }
  void TearDown() override { SetUrlLauncher(previous); }
  UrlLauncher previous;
  std::vector<std::string> launched;
  bool launcherWorks = true;
};

TEST_F(ShellTest, OnlyOpeningWebAddressesIsCarriedOut) {
  struct Case {
    const wchar_t* verb;
    const wchar_t* file;
    INT_PTR result;
  };
  // The verb must be exactly "open", while the scheme ignores case and must start the text.
  // Anything else gives SE_ERR_NOASSOC. A web address without a host, or with a space or control
  // character, gives SE_ERR_ACCESSDENIED, and a null one SE_ERR_FNF.
  const Case cases[] = {
      {L"open", L"https://example.org/manual", SHELL_EXECUTE_OK},
      {L"open", L"HTTP://example.org/a?b=c&d=$(x);e", SHELL_EXECUTE_OK},
      {L"open", L"https://example.org/caf\u00e9", SHELL_EXECUTE_OK},
      {L"edit", L"https://example.org", SE_ERR_NOASSOC},
      {L"Open", L"https://example.org", SE_ERR_NOASSOC},
      {nullptr, L"https://example.org", SE_ERR_NOASSOC},
      {L"open", L"file:///etc/passwd", SE_ERR_NOASSOC},
      {L"open", L"/usr/bin/xterm", SE_ERR_NOASSOC},
      {L"open", L"-https://example.org", SE_ERR_NOASSOC},
      {L"open", L"javascript:alert(1)", SE_ERR_NOASSOC},
      {L"open", L"https://", SE_ERR_ACCESSDENIED},
      {L"open", L"https:///path", SE_ERR_ACCESSDENIED},
      {L"open", L"https://example.org/a b", SE_ERR_ACCESSDENIED},
      {L"open", L"https://example.org/\n--flag", SE_ERR_ACCESSDENIED},
      {L"open", L"https://example.org/\x7f", SE_ERR_ACCESSDENIED},
      {L"open", nullptr, SE_ERR_FNF},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ShellExecuteW(HostMainWindow(), c.verb, c.file, nullptr, nullptr, SW_SHOWNORMAL), c.result)
        << (c.file ? std::filesystem::path(c.file).string() : "null");
  // Only the three accepted addresses arrive, unchanged except that the accented letter is now
  // UTF-8.
  EXPECT_EQ(launched, (std::vector<std::string>{"https://example.org/manual", "HTTP://example.org/a?b=c&d=$(x);e",
                                                "https://example.org/caf\xc3\xa9"}));
  launcherWorks = false;
  EXPECT_EQ(ShellExecuteW(nullptr, L"open", L"https://example.org", nullptr, nullptr, SW_SHOWNORMAL), SE_ERR_FNF);
}

// The default launcher runs `xdg-open` found on PATH with the address as its one argument.
// PATH names only a folder with a stand-in that writes its arguments to a file.
TEST(ShellDefaultLauncher, PassesTheAddressAsOneArgumentWithoutAShell) {
  namespace fs = std::filesystem;
  // The process id keeps test runs at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("tressor_xdg_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path out = dir / "args";
  {
    // The inner block closes the file before it is run; a script still open for writing may be
    // incomplete or refused by the system.
    std::ofstream script(dir / "xdg-open");
    // Only shell builtins: PATH holds nothing else.
    script << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" > '" << out.string() << "'\n";
  }
  fs::permissions(dir / "xdg-open", fs::perms::owner_all);
  const char* oldPath = std::getenv("PATH");
  // Copied at once, because the pointer from getenv may not survive the setenv below.
  const std::string saved = oldPath ? oldPath : "";
  setenv("PATH", dir.c_str(), 1);
  // A shell would expand or split this address at several places, so its unchanged arrival shows
  // that none handled it.
  const std::string url = "https://example.org/?q=$(touch x);`id`&r='1'";
  const bool started = LaunchUrlWithXdgOpen(url);
  // Restored before the assertion, which could leave the test early.
  setenv("PATH", saved.c_str(), 1);
  ASSERT_TRUE(started);
  std::string got;
  // The launcher does not wait for the script, so the file is polled for up to three seconds. The
  // final newline marks a complete write.
  for (int i = 0; i < 300 && (got.empty() || got.back() != '\n'); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(out);
    got.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  EXPECT_EQ(got, "1|" + url + "\n");

  // Without the program on PATH the launcher reports failure.
  setenv("PATH", (dir / "none").c_str(), 1);
  EXPECT_FALSE(LaunchUrlWithXdgOpen(url));
  setenv("PATH", saved.c_str(), 1);
  fs::remove_all(dir);
}

}  // namespace
