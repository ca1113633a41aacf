// The program's one UTF-8 decoder: a table of byte sequences, and the readers of UTF-8 text
// (string resources here; dialog tables in the window tests) that decode through it.

#include "host/base/utf8.h"

#include <gtest/gtest.h>

#include <string>

#include "host/base/resources.h"
#include "tests/host/utf8_cases.h"

namespace {

using utf8_cases::kCases;
using utf8_cases::R;
using utf8_cases::Utf8Case;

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
  const std::wstring wide = {L'a', static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x110000),
                             static_cast<wchar_t>(-1)};
  EXPECT_EQ(Utf8FromWide(wide), "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

// String resources and dialog tables read their UTF-8 through the same decoder.
TEST(Utf8, StringTablesDecodeThroughIt) {
  for (const Utf8Case& c : kCases) {
    if (c.bytes.find_first_of(std::string("\t\n\r\\\0", 5)) != std::string::npos) continue;
    std::string error;
    HINSTANCE module = RegisterModuleResources(L"utf8-test", "7\t" + c.bytes + "\n", &error);
    ASSERT_NE(module, nullptr) << c.what << ": " << error;
    char16_t buffer[64];
    LoadStringW(module, 7, buffer, 64);
    EXPECT_EQ(WideFromUtf16(buffer), c.chars) << c.what << " (string table)";
  }
}

}  // namespace
