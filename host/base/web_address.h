#pragma once
// The one check of a web address that the program may hand to the system's browser, used by
// the host's document service (ShellExecuteW) and by whoever configures an address.
//
// An address passes when it starts with "http://" or "https://" (in any case), names a host
// right after the scheme (not "/", "?", "#" or the end), and holds no blank (U+0020 or
// below), no DEL, no C1 control (U+0080 .. U+009F), no surrogate and nothing past U+10FFFF.
// Other characters, those of international names included, pass as they are.

#include <string_view>

bool IsWebAddress(std::wstring_view url);
// True when `url` starts with "http" in any case: an address that was meant to be one.
bool LooksLikeWebAddress(std::wstring_view url);
