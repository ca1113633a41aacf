/*
 * Pairs raw byte strings with the wide text a decoder must return for them, so that a test can
 * loop over the rows and print a row's label when it fails. Malformed input is not dropped: each
 * rejected piece stands in the expected text as one U+FFFD.
 */
#pragma once
// Byte sequences and the characters the host's UTF-8 decoder makes of them, shared by the
// tests of every reader of UTF-8 text.

#include <string>

namespace utf8_cases {

inline constexpr wchar_t R = 0xFFFD;

struct Utf8Case {
  const char* what;
  // A row with a NUL byte needs an explicit length, or the literal would end there.
  std::string bytes;
  // One element per code point: U+1F600 is a single character, which takes a 32-bit wchar_t.
  std::wstring chars;
};

// A valid beginning cut short gives one R, so F0 9F 98 F0 9F gives two. In E0 80 AF the second
// byte cannot follow the first, so each byte gives its own R, three in all.
inline const Utf8Case kCases[] = {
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

}  // namespace utf8_cases
