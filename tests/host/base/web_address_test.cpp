// The one web-address check: what may be handed to the browser.

#include "host/base/web_address.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(WebAddress, OnlyHttpAndHttpsAddressesWithAHostAndNoControlCharacters) {
  struct Case {
    std::wstring url;
    bool ok;
  };
  // The scheme matches in either case, and a host must follow the two slashes before any path,
  // query or fragment. The address with a NUL gives its length, 20 characters plus the NUL and the
  // x, since the literal alone would end at the NUL. The last two hold a lone surrogate and a
  // value past U+10FFFF, neither of them a character.
  const Case cases[] = {
      {L"https://tressor.example/", true},
      {L"http://tressor.example", true},
      {L"HTTPS://Tressor.Example/Manual?page=2#top", true},
      {L"https://example.org/a?b=c&d=$(x);e", true},
      {L"https://b\u00FCcher.example/caf\u00E9", true},
      {L"https://example.org/\U0001F600", true},
      {L"https://user@example.org:8080/", true},
      {L"", false},
      {L"https", false},
      {L"https://", false},
      {L"http:///path", false},
      {L"https://?q", false},
      {L"https://#x", false},
      {L"https:example.org", false},
      {L"ftp://example.org", false},
      {L"file:///etc/passwd", false},
      {L"javascript:alert(1)", false},
      {L"-https://example.org", false},
      {L" https://example.org", false},
      {L"https://example.org/a b", false},
      {L"https://example.org/\t", false},
      {L"https://example.org/\n--flag", false},
      {std::wstring(L"https://example.org/\0x", 22), false},
      {L"https://example.org/\x7F", false},
      {L"https://example.org/\x85", false},
      {L"https://example.org/\x9F", false},
      {std::wstring(L"https://example.org/") + static_cast<wchar_t>(0xDC00), false},
      {std::wstring(L"https://example.org/") + static_cast<wchar_t>(0x110000), false},
  };
  for (const Case& c : cases) {
    std::string shown;
    // Puts printable ASCII in the failure message and a question mark for the rest, so control
    // characters stay out of the test output.
    for (wchar_t w : c.url) shown += w >= 0x20 && w < 0x7F ? static_cast<char>(w) : '?';
    EXPECT_EQ(IsWebAddress(c.url), c.ok) << shown;
  }
  // This looser check accepts one slash and no host.
  EXPECT_TRUE(LooksLikeWebAddress(L"HTTP:/x"));
  EXPECT_FALSE(LooksLikeWebAddress(L"ftp://x"));
}

}  // namespace
