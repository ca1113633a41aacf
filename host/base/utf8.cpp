/*
 * Converts between UTF-8 and wide strings one code point at a time. Validation and whole-string
 * decoding both step through the text by the length DecodeUtf8 returns, which is at least 1, so
 * they always advance, even over malformed bytes. Encoding goes through AppendUtf8, which replaces
 * what UTF-8 may not carry.
 */
#include "host/base/utf8.h"

#include <cassert>

Utf8Char DecodeUtf8(std::string_view s, size_t at) {
  assert(at < s.size());
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[at + k]); };
  const unsigned char c = byte(0);
  if (c < 0x80) return Utf8Char{c, 1, true};
  // The length by the first byte, and the range its second byte must lie in: the shortest
  // forms only, no surrogates, nothing past U+10FFFF.
  size_t n = 0;
  char32_t cp = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    cp = c & 0x1Fu;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    cp = c & 0x0Fu;
    if (c == 0xE0) lo = 0xA0;  // below: overlong
    if (c == 0xED) hi = 0x9F;  // above: surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    cp = c & 0x07u;
    if (c == 0xF0) lo = 0x90;  // below: overlong
    if (c == 0xF4) hi = 0x8F;  // above: past U+10FFFF
  } else {
    return Utf8Char{};  // a continuation byte, an overlong start or past U+10FFFF
  }
  for (size_t k = 1; k < n; ++k) {
    // k counts the bytes accepted so far, so the offending byte is left for the next call: E2 82
    // 41 fails at k = 2, and 41 is then read as 'A'.
    if (at + k >= s.size() || byte(k) < lo || byte(k) > hi) return Utf8Char{0xFFFD, k, false};
    cp = (cp << 6) | (byte(k) & 0x3Fu);
    // Only the second byte has a narrowed range; later ones may be any continuation byte.
    lo = 0x80;
    hi = 0xBF;
  }
  return Utf8Char{cp, n, true};
}

bool IsUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const Utf8Char ch = DecodeUtf8(s, i);
    if (!ch.valid) return false;
    i += ch.length;
  }
  return true;
}

std::wstring WideFromUtf8(std::string_view s) {
  std::wstring out;
  // Each character takes at least one byte, so this is always room enough.
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const Utf8Char ch = DecodeUtf8(s, i);
    out.push_back(static_cast<wchar_t>(ch.cp));
    i += ch.length;
  }
  return out;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) c = 0xFFFD;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    // U+20AC becomes E2 82 AC: the top 4 bits, then two groups of 6.
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string Utf8FromWide(std::wstring_view s) {
  std::string out;
  out.reserve(s.size());
  for (wchar_t w : s) AppendUtf8(out, static_cast<char32_t>(w));
  return out;
}
