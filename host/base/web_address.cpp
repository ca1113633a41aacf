/*
 * Tests whether text is an http or https address by its prefix, the character after it and a scan
 * for refused characters. Nothing is parsed further or looked up.
 */
#include "host/base/web_address.h"

namespace {

// Case is ignored for ASCII letters only, whatever the locale.
bool StartsWithNoCase(std::wstring_view s, std::wstring_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    wchar_t c = s[i];
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    // Only s is lowered, so the prefix must be given in lower case.
    if (c != prefix[i]) return false;
  }
  return true;
}

bool Refused(char32_t c) {
  return c <= 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || (c >= 0xD800 && c < 0xE000) || c > 0x10FFFF;
}

}  // namespace

bool IsWebAddress(std::wstring_view url) {
  size_t rest = 0;
  if (StartsWithNoCase(url, L"https://")) rest = 8;
  else if (StartsWithNoCase(url, L"http://")) rest = 7;
  else return false;
  if (rest >= url.size() || url[rest] == L'/' || url[rest] == L'?' || url[rest] == L'#') return false;
  for (wchar_t w : url)
    if (Refused(static_cast<char32_t>(w))) return false;
  return true;
}

// Much looser than IsWebAddress: "httpfoo" passes too.
bool LooksLikeWebAddress(std::wstring_view url) { return StartsWithNoCase(url, L"http"); }
