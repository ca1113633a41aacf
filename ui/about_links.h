#pragma once
// The two web addresses of the About rollout. Each may be set in the environment:
//
//   TRESSOR_PRODUCT_URL   the product information page (default https://tressor.example/)
//   TRESSOR_MANUAL_URL    the online manual (default https://tressor.example/manual/)
//
// An unset or empty variable gives the default. A set address must be UTF-8 and a web address
// as host/base/web_address.h checks it; any other value is refused (no address), so the button
// opens nothing rather than something unexpected.

#include <optional>
#include <string>

enum class AboutLink { ProductPage, Manual };

inline constexpr const char* kProductUrlVariable = "TRESSOR_PRODUCT_URL";
inline constexpr const char* kManualUrlVariable = "TRESSOR_MANUAL_URL";
inline constexpr const wchar_t* kDefaultProductUrl = L"https://tressor.example/";
inline constexpr const wchar_t* kDefaultManualUrl = L"https://tressor.example/manual/";

// The address to open, or nothing when the configured one is refused.
std::optional<std::wstring> AboutLinkAddress(AboutLink link);
