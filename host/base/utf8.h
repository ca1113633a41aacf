#pragma once
// UTF-8 and the host's wide strings: the one UTF-8 decoder of the program.
//
// Decoding is strict. A sequence is well-formed only in its shortest form and for a code
// point up to U+10FFFF that is not a surrogate. Everything else becomes U+FFFD: overlong
// forms (C0 AF is not '/'), encoded surrogates (ED A0 80), values past U+10FFFF
// (F4 90 80 80, F5 ..), bytes that start nothing (80 .. C1, F5 .. FF) and sequences cut
// short. Each maximal start of a sequence that could still have been well-formed gives one
// U+FFFD and the decoding goes on after it (the Unicode practice): E2 82 41 gives U+FFFD
// 'A', C0 AF gives U+FFFD U+FFFD.

#include <cstddef>
#include <string>
#include <string_view>

// One character read from UTF-8.
struct Utf8Char {
  char32_t cp = 0xFFFD;  // U+FFFD when the bytes are not well-formed
  size_t length = 1;     // bytes taken, 1 to 4 (at least 1 even when not well-formed)
  bool valid = false;
};

// The character that starts at s[at]; `at` is inside s.
Utf8Char DecodeUtf8(std::string_view s, size_t at);
// True when every byte of s belongs to a well-formed sequence.
bool IsUtf8(std::string_view s);

std::wstring WideFromUtf8(std::string_view s);
// Wide characters that are surrogates or past U+10FFFF become U+FFFD.
std::string Utf8FromWide(std::wstring_view s);
// Appends the UTF-8 form of code point c (U+FFFD for a surrogate or a value past U+10FFFF).
void AppendUtf8(std::string& out, char32_t c);
