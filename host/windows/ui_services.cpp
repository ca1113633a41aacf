/*
 * Implements the host's colour table, tooltips, recorded message boxes and the opening of web
 * addresses. Colours, message boxes and the launcher each sit in a function-local static, created
 * at first use and shared by the whole process. Tooltips are stored on the windows themselves,
 * together with the extender that set them. ShellExecuteW checks the verb and address before it
 * calls the current launcher, which is LaunchUrlWithXdgOpen unless SetUrlLauncher has put another
 * in its place.
 */
#include "host/windows/ui_services.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>

#include "host/base/utf8.h"
#include "host/base/web_address.h"

namespace {

// GetColor uses the colour number directly as a position here, so the order must match
// ColorManagerColor. IColorManager works on a copy, which leaves this table intact for
// ResetColors.
const std::vector<COLORREF>& ThemeColors() {
  static const std::vector<COLORREF> theme = {
      RGB(68, 68, 68),     // background
      RGB(220, 220, 220),  // text
      RGB(86, 86, 86),     // window
      RGB(230, 230, 230),  // window text
      RGB(90, 140, 200),   // pressed button
      RGB(110, 110, 110),  // hilight
      RGB(40, 40, 40),     // shadow
      RGB(140, 140, 140),  // disabled text
      RGB(240, 180, 40),   // focus
      RGB(250, 250, 210),  // tooltip background
      RGB(20, 20, 20),     // tooltip text
      RGB(78, 78, 78),     // rollup title
      RGB(225, 225, 225),  // list text
      RGB(60, 60, 60),     // list background
  };
  return theme;
}

struct MessageBoxes {
  std::vector<ShownMessage> shown;
  std::deque<int> answers;
};

MessageBoxes& Boxes() {
  static MessageBoxes boxes;
  return boxes;
}

// The low byte holds the button set and the icon lies above it: MB_YESNO | MB_ICONWARNING is
// 0x0203, and masking leaves 3, MB_YESNO. An unlisted set counts as a lone OK button.
bool Offers(UINT flags, int answer) {
  switch (flags & 0xFF) {
    case MB_OK: return answer == IDOK;
    case MB_OKCANCEL: return answer == IDOK || answer == IDCANCEL;
    case MB_YESNOCANCEL: return answer == IDYES || answer == IDNO || answer == IDCANCEL;
    case MB_YESNO: return answer == IDYES || answer == IDNO;
    default: return answer == IDOK;
  }
}

UrlLauncher& Launcher() {
  static UrlLauncher launcher = LaunchUrlWithXdgOpen;
  return launcher;
}

}  // namespace

// Colours

IColorManager::IColorManager() : colors_(ThemeColors()) {}

COLORREF IColorManager::GetColor(int id) const {
  return id >= 0 && id < static_cast<int>(colors_.size()) ? colors_[static_cast<size_t>(id)] : 0;
}

Color IColorManager::GetColorAsFloat(int id) const {
  COLORREF c = GetColor(id);
  // Each channel is divided by its maximum of 255, so RGB(90, 140, 200) gives about 0.35, 0.55 and
  // 0.78.
  return Color{GetRValue(c) / 255.0f, GetGValue(c) / 255.0f, GetBValue(c) / 255.0f};
}

void IColorManager::SetColor(int id, COLORREF c) {
  if (id >= 0 && id < static_cast<int>(colors_.size())) colors_[static_cast<size_t>(id)] = c;
}

void IColorManager::ResetColors() { colors_ = ThemeColors(); }

IColorManager* GetColorManager() {
  static IColorManager manager;
  return &manager;
}

// Tooltips

ToolTipExtender::~ToolTipExtender() { RemoveToolTips(); }

void ToolTipExtender::SetToolTip(HWND hwnd, const std::wstring& text) {
  HostWindow* w = WindowFromHandle(hwnd);
  if (w == nullptr) return;
  w->tooltip = text;
  // Ownership passes to this extender. A previous owner still lists the handle, but the owner test
  // in RemoveToolTip keeps it from clearing this text.
  w->tooltipOwner = this;
  if (std::find(windows_.begin(), windows_.end(), hwnd) == windows_.end()) windows_.push_back(hwnd);
}

void ToolTipExtender::RemoveToolTip(HWND hwnd) {
  if (HostWindow* w = WindowFromHandle(hwnd); w != nullptr && w->tooltipOwner == this) {
    w->tooltip.clear();
    w->tooltipOwner = nullptr;
  }
  // The handle is forgotten even when the window is gone or its tooltip now belongs to another
  // extender.
  std::erase(windows_, hwnd);
}

void ToolTipExtender::RemoveToolTips() {
  // RemoveToolTip erases from windows_, so the loop must run over a copy.
  std::vector<HWND> windows = windows_;
  for (HWND h : windows) RemoveToolTip(h);
  windows_.clear();
}

std::wstring GetWindowToolTip(HWND hwnd) {
  HostWindow* w = WindowFromHandle(hwnd);
  return w != nullptr ? w->tooltip : std::wstring();
}

// Message boxes

int MessageBoxW(HWND owner, const wchar_t* text, const wchar_t* title, UINT flags) {
  MessageBoxes& b = Boxes();
  int answer = (flags & 0xFF) == MB_YESNO || (flags & 0xFF) == MB_YESNOCANCEL ? IDYES : IDOK;
  if (!b.answers.empty()) {
    if (Offers(flags, b.answers.front())) answer = b.answers.front();
    // A queued answer is used up even when the style doesn't offer it: IDNO queued before an MB_OK
    // box yields IDOK, and the next box sees the answer after it.
    b.answers.pop_front();
  }
  b.shown.push_back(ShownMessage{owner, title != nullptr ? title : L"", text != nullptr ? text : L"", flags, answer});
  return answer;
}

std::vector<ShownMessage> TakeShownMessages() {
  std::vector<ShownMessage> out = std::move(Boxes().shown);
  // A moved-from vector has no guaranteed contents, so it is emptied explicitly.
  Boxes().shown.clear();
  return out;
}

const std::vector<ShownMessage>& ShownMessages() { return Boxes().shown; }

void QueueMessageBoxAnswer(int answer) { Boxes().answers.push_back(answer); }

void ResetMessageBoxes() {
  Boxes().shown.clear();
  Boxes().answers.clear();
}

// Opening web pages

INT_PTR ShellExecuteW(HWND, const wchar_t* verb, const wchar_t* file, const wchar_t*, const wchar_t*, int) {
  if (verb == nullptr || std::wstring_view(verb) != L"open") return SE_ERR_NOASSOC;
  if (file == nullptr) return SE_ERR_FNF;
  // Text that resembles a web address but fails the strict check is reported as refused, other
  // text as an unknown scheme.
  if (!IsWebAddress(file)) return LooksLikeWebAddress(file) ? SE_ERR_ACCESSDENIED : SE_ERR_NOASSOC;
  const UrlLauncher launcher = Launcher();  // a copy: the launcher may replace itself
  return launcher && launcher(Utf8FromWide(file)) ? SHELL_EXECUTE_OK : SE_ERR_FNF;
}

UrlLauncher SetUrlLauncher(UrlLauncher launcher) {
  UrlLauncher old = std::move(Launcher());
  Launcher() = launcher ? std::move(launcher) : UrlLauncher(LaunchUrlWithXdgOpen);
  return old;
}

bool LaunchUrlWithXdgOpen(const std::string& url) {
  // The grandchild runs the program, so that nothing is left to reap; a close-on-exec pipe
  // reports whether exec succeeded.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return false;
  pid_t child = fork();
  if (child < 0) {
    close(report[0]);
    close(report[1]);
    return false;
  }
  if (child == 0) {
    close(report[0]);
    pid_t grandchild = fork();
    // The middle process exits at once, with 1 if the second fork failed. _exit skips the exit
    // handlers and stdio buffers inherited from the host.
    if (grandchild != 0) _exit(grandchild < 0 ? 1 : 0);
    int devnull = open("/dev/null", O_RDWR);
    if (devnull >= 0) {
      dup2(devnull, 0);
      dup2(devnull, 1);
      dup2(devnull, 2);
    }
    // execvp takes pointers to mutable characters, hence the local copies; it also searches PATH
    // for the program.
    std::string program = "xdg-open";
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    execvp(argv[0], argv);
    int e = errno;
    ssize_t ignored = write(report[1], &e, sizeof e);
    (void)ignored;
    _exit(127);
  }
  // The parent must give up its own write end, or the read below would never see end of file.
  close(report[1]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int e = 0;
  ssize_t n;
  do {
    n = read(report[0], &e, sizeof e);
  } while (n < 0 && errno == EINTR);
  close(report[0]);
  // Both tests are needed. If exec fails, the error number arrives and n is above 0; if the second
  // fork fails, the pipe closes empty but the exit status is 1. An empty pipe with status 0 means
  // that exec replaced the grandchild and closed its write end.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && n == 0;
}
