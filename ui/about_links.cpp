// The About rollout's web addresses from the environment.

#include "ui/about_links.h"

#include <cctype>
#include <cstdlib>

bool IsWebAddress(const std::string& url) {
  std::string lower;
  for (unsigned char c : url) {
    if (c <= 0x20 || c == 0x7F) return false;
    lower.push_back(static_cast<char>(std::tolower(c)));
  }
  for (const char* scheme : {"http://", "https://"}) {
    const std::string s(scheme);
    if (lower.size() > s.size() && lower.compare(0, s.size(), s) == 0) return true;
  }
  return false;
}

std::optional<std::wstring> AboutLinkAddress(AboutLink link) {
  const bool manual = link == AboutLink::Manual;
  const char* value = std::getenv(manual ? kManualUrlVariable : kProductUrlVariable);
  if (value == nullptr || *value == '\0') return std::wstring(manual ? kDefaultManualUrl : kDefaultProductUrl);
  const std::string url(value);
  if (!IsWebAddress(url)) return std::nullopt;
  return std::wstring(url.begin(), url.end());  // a web address is plain ASCII once checked
}
