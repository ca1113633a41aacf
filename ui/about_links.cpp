// The About rollout's web addresses from the environment.

#include "ui/about_links.h"

#include <cstdlib>

#include "host/base/utf8.h"
#include "host/base/web_address.h"

// Looks up one link's variable and default on every call, so a changed environment takes effect at
// the next click.
std::optional<std::wstring> AboutLinkAddress(AboutLink link) {
  const bool manual = link == AboutLink::Manual;
  const char* value = std::getenv(manual ? kManualUrlVariable : kProductUrlVariable);
  if (value == nullptr || *value == '\0') return std::wstring(manual ? kDefaultManualUrl : kDefaultProductUrl);
  // Tested before widening, so malformed bytes do not reach the conversion.
  if (!IsUtf8(value)) return std::nullopt;
  std::wstring url = WideFromUtf8(value);
  if (!IsWebAddress(url)) return std::nullopt;
  return url;
}
