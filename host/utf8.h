#pragma once
// UTF-8 and the host's wide strings. Bytes that are not UTF-8, and code points that are
// not characters, become U+FFFD.

#include <string>
#include <string_view>

std::wstring WideFromUtf8(std::string_view s);
std::string Utf8FromWide(std::wstring_view s);
