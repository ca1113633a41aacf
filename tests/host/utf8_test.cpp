// The program's one UTF-8 decoder: a table of byte sequences, and the readers of UTF-8 text
// (string resources, dialog tables) that decode through it.

#include "host/utf8.h"

#include <gtest/gtest.h>

#include <string>

#include "host/dialog_template.h"
#include "host/resources.h"

namespace {

// Also the mark of a malformed row: the first test takes a row as well formed when its expected
// text has no R. So no row may hold the valid encoding of U+FFFD, EF BF BD.
constexpr wchar_t R = 0xFFFD;

struct Utf8Case {
  const char* what;
  std::string bytes;
  std::wstring chars;
};

// Rows that expect several R pin down how far the decoder advances after an error, not only that
// it notices one. E2 C3 A9 must give R and then U+00E9: the byte that breaks a sequence is read
// again as a new start.
const Utf8Case kCases[] = {
    {"ASCII", "a/Z", L"a/Z"},
    {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", L"\u00E9\u20AC\U0001F600"},
    {"the ends of each length", std::string("\x00\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF", 12),
     std::wstring(L"\0\x7F\x80\x7FF\x800\xFFFF", 6)},
    {"the first and last code points past the BMP", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", L"\U00010000\U0010FFFF"},
    {"overlong '/' in two bytes", "\xC0\xAF", {R, R}},
    {"overlong NUL in two bytes", "\xC1\x80", {R, R}},
    {"overlong in three bytes", "\xE0\x80\xAF", {R, R, R}},
    {"overlong U+07FF in three bytes", "\xE0\x9F\xBF", {R, R, R}},
    {"overlong in four bytes", "\xF0\x80\x80\xAF", {R, R, R, R}},
    {"overlong U+FFFF in four bytes", "\xF0\x8F\xBF\xBF", {R, R, R, R}},
    {"the first surrogate", "\xED\xA0\x80", {R, R, R}},
    {"the last surrogate", "\xED\xBF\xBF", {R, R, R}},
    {"a surrogate pair in six bytes", "\xED\xA0\xBD\xED\xB8\x80", {R, R, R, R, R, R}},
    {"past U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
    {"first bytes that start nothing", "\xF5\x80\xFE\xFF", {R, R, R, R}},
    {"a lone continuation byte", "a\x80z", {L'a', R, L'z'}},
    {"two bytes cut short", "\xC3", {R}},
    {"three bytes cut short, then ASCII", "\xE2\x82" "A", {R, L'A'}},
    {"four bytes cut short twice", "\xF0\x9F\x98\xF0\x9F", {R, R}},
    {"a sequence broken by a new start", "\xE2\xC3\xA9", {R, L'\u00E9'}},
    {"noncharacters are characters", "\xEF\xBF\xBE", {0xFFFE}},
};

// Only well-formed rows are encoded back, since R has lost the bytes it replaced.
TEST(Utf8, DecodesTheTableOfByteSequences) {
  for (const Utf8Case& c : kCases) {
    EXPECT_EQ(WideFromUtf8(c.bytes), c.chars) << c.what;
    const bool wellFormed = c.chars.find(R) == std::wstring::npos;
    EXPECT_EQ(IsUtf8(c.bytes), wellFormed) << c.what;
    if (wellFormed) {
      EXPECT_EQ(Utf8FromWide(c.chars), c.bytes) << c.what;  // and back
    }
  }
}

TEST(Utf8, WideCharactersThatAreNoCodePointsBecomeTheReplacement) {
  // A surrogate, the first value past U+10FFFF and the largest 32-bit pattern. Each must become EF
  // BF BD, and the plain 'a' before them must stay.
  const std::wstring wide = {L'a', static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x110000),
                             static_cast<wchar_t>(-1)};
  EXPECT_EQ(Utf8FromWide(wide), "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

// String resources and dialog tables read their UTF-8 through the same decoder.
TEST(Utf8, TheReadersOfTextTablesDecodeAlike) {
  for (const Utf8Case& c : kCases) {
    // Tab, line ends, backslash and NUL would be read as table syntax or end the text, so such
    // rows are left out; here that is the row with the NUL byte. The length 5 keeps the NUL in the
    // search set.
    if (c.bytes.find_first_of(std::string("\t\n\r\\\0", 5)) != std::string::npos) continue;
    std::string error;
    HINSTANCE module = RegisterModuleResources(L"utf8-test", "7\t" + c.bytes + "\n", &error);
    ASSERT_NE(module, nullptr) << c.what << ": " << error;
    char16_t buffer[64];
    LoadStringW(module, 7, buffer, 64);
    // The buffer holds UTF-16, where U+1F600 takes two units; they have to be joined again before
    // comparing with one wide character per code point.
    EXPECT_EQ(WideFromUtf16(buffer), c.chars) << c.what << " (string table)";

    // The same bytes serve as title and caption, so one parse covers both fields.
    const auto dialogs = ParseDialogTemplates("dialog\t5\t" + c.bytes + "\n1\tstatic\t" + c.bytes + "\n", &error);
    ASSERT_EQ(dialogs.size(), 1u) << c.what << ": " << error;
    EXPECT_EQ(dialogs[0].title, c.chars) << c.what << " (dialog title)";
    EXPECT_EQ(dialogs[0].controls[0].caption, c.chars) << c.what << " (caption)";
  }
}

}  // namespace
