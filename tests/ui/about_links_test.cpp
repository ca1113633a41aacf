// The About rollout's configured web addresses: read as UTF-8 and checked as web addresses.

#include "ui/about_links.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

TEST(AboutLinks, AConfiguredAddressIsTakenOnlyWhenItIsAWebAddress) {
  struct Case {
    const char* value;  // null: unset
    std::optional<std::wstring> address;
  };
  const Case cases[] = {
      {nullptr, kDefaultManualUrl},
      {"", kDefaultManualUrl},
      {"http://docs.tressor.example/manual", L"http://docs.tressor.example/manual"},
      {"https://b\xC3\xBC" "cher.example/", L"https://b\u00FCcher.example/"},
      {"https://x.example/\xF0\x9F\x98\x80", L"https://x.example/\U0001F600"},
      {"https://x.example/\xC0\xAF", std::nullopt},       // not UTF-8
      {"https://x.example/\xFF", std::nullopt},           // not UTF-8
      {"https://x.example/\xC2\x85", std::nullopt},       // a C1 control
      {"https://x.example/a b", std::nullopt},
      {"https://x.example/\x7F", std::nullopt},
      {"https:///manual", std::nullopt},                   // no host
      {"file:///etc/passwd", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
  };
  for (const Case& c : cases) {
    // The environment outlives the iteration, so each case sets or clears the variable itself;
    // otherwise the previous value would carry over.
    if (c.value == nullptr) unsetenv(kManualUrlVariable);
    else setenv(kManualUrlVariable, c.value, 1);
    EXPECT_EQ(AboutLinkAddress(AboutLink::Manual), c.address) << (c.value ? c.value : "unset");
    // The manual's variable must have no effect on the product link.
    EXPECT_EQ(AboutLinkAddress(AboutLink::ProductPage), std::wstring(kDefaultProductUrl));
  }
  // Later tests in the same process would otherwise read the last case's value.
  unsetenv(kManualUrlVariable);
}

}  // namespace
