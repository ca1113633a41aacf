#pragma once
// UTF-8 and the host's wide strings.

#include <string>
#include <string_view>

namespace tressor {

std::wstring WideFromUtf8(std::string_view s);
std::string Utf8FromWide(std::wstring_view s);

}  // namespace tressor
