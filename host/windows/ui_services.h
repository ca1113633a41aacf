#pragma once
// Services of the host's user interface: the theme's colours, tooltips, message boxes and
// opening web pages in the system's browser.

#include <functional>
#include <string>
#include <vector>

#include "host/graphics/graphics_types.h"
#include "host/windows/window.h"

// The theme's colours by number. Unknown numbers answer black.
enum ColorManagerColor : int {
  kColorBackground = 0,
  kColorText = 1,
  kColorWindow = 2,
  kColorWindowText = 3,
  kColorPressedButton = 4,   // the highlight of checked buttons
  kColorHilight = 5,
  kColorShadow = 6,
  kColorDisabledText = 7,
  kColorFocus = 8,
  kColorToolTipBackground = 9,
  kColorToolTipText = 10,
  kColorRollupTitle = 11,
  kColorListText = 12,
  kColorListBackground = 13,
  kColorCount = 14,
};

class IColorManager {
 public:
  IColorManager();
  COLORREF GetColor(int id) const;
  // The colour as three floats in 0..1.
  Color GetColorAsFloat(int id) const;
  // Changes one colour of the theme; unknown numbers are ignored.
  void SetColor(int id, COLORREF c);
  // Back to the host's theme.
  void ResetColors();

 private:
  std::vector<COLORREF> colors_;
};

IColorManager* GetColorManager();

// Tooltips of windows. An extender owns the tooltips it set: RemoveToolTips takes away all
// of them (and no one else's), and so does its destruction. A window has one tooltip; a
// later one replaces it, whoever set it.
class ToolTipExtender {
 public:
  ToolTipExtender() = default;
  ~ToolTipExtender();
  ToolTipExtender(const ToolTipExtender&) = delete;
  ToolTipExtender& operator=(const ToolTipExtender&) = delete;

  void SetToolTip(HWND hwnd, const std::wstring& text);
  void RemoveToolTip(HWND hwnd);
  void RemoveToolTips();

 private:
  std::vector<HWND> windows_;
};

// The tooltip a window shows; empty for none.
std::wstring GetWindowToolTip(HWND hwnd);

// Message boxes: styles (a button set, optionally with an icon) and answers.
inline constexpr UINT MB_OK = 0x0000;
inline constexpr UINT MB_OKCANCEL = 0x0001;
inline constexpr UINT MB_YESNOCANCEL = 0x0002;
inline constexpr UINT MB_YESNO = 0x0003;
inline constexpr UINT MB_ICONERROR = 0x0100;
inline constexpr UINT MB_ICONWARNING = 0x0200;
inline constexpr UINT MB_ICONINFORMATION = 0x0300;
inline constexpr UINT MB_ICONQUESTION = 0x0400;
inline constexpr UINT MB_ICONHAND = MB_ICONERROR;
inline constexpr UINT MB_ICONEXCLAMATION = MB_ICONWARNING;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 3;
inline constexpr int IDNO = 4;

struct ShownMessage {
  HWND owner = nullptr;
  std::wstring title;
  std::wstring text;
  UINT flags = 0;
  int answer = 0;
};

// Nobody sits at this host's screen: a message box is recorded and answered at once, with
// the next queued answer when one is queued and the style offers it, else with the style's
// first button (OK or Yes).
int MessageBoxW(HWND owner, const wchar_t* text, const wchar_t* title, UINT flags);
// Every message box since the last call (or since the start), oldest first; the record is
// emptied.
std::vector<ShownMessage> TakeShownMessages();
// The message boxes recorded and not yet taken.
const std::vector<ShownMessage>& ShownMessages();
void QueueMessageBoxAnswer(int answer);
// Forgets the record and the queued answers.
void ResetMessageBoxes();

// Opening documents. Only the verb "open" on a web address (host/base/web_address.h) is carried
// out: the launcher is given the address as UTF-8. Anything else — another verb, another
// scheme, an address with blanks or control characters, a null address — is refused without
// running anything. The default launcher starts `xdg-open` with the address as its one argument,
// without a shell, and does not wait for it.
inline constexpr INT_PTR SE_ERR_FNF = 2;            // the launcher could not be started
inline constexpr INT_PTR SE_ERR_ACCESSDENIED = 5;   // the request was refused
inline constexpr INT_PTR SE_ERR_NOASSOC = 31;       // an unknown verb or scheme
inline constexpr INT_PTR SHELL_EXECUTE_OK = 42;     // results above 32 are successes

INT_PTR ShellExecuteW(HWND hwnd, const wchar_t* verb, const wchar_t* file, const wchar_t* parameters,
                      const wchar_t* directory, int showCommand);
// Starts the browser on `url`; true when it could be started.
using UrlLauncher = std::function<bool(const std::string& url)>;
// Replaces the launcher (an empty one restores the default) and returns the previous one.
UrlLauncher SetUrlLauncher(UrlLauncher launcher);
// The default launcher: fork and exec of `xdg-open URL`, reaped at once.
bool LaunchUrlWithXdgOpen(const std::string& url);
