#pragma once
// Module resources: the string tables of loaded libraries. A library hands its table to the
// host when it is attached and gets a module handle back; strings are then loaded by that
// handle and an ID, as UTF-16 text.
//
// String table text format (UTF-8), one string a line: `ID<TAB>text`. Empty lines and lines
// starting with '#' are skipped; in the text, \n, \t and \\ stand for a line break, a tab
// and a backslash.

#include <cstdint>
#include <string>
#include <string_view>

class HostModule;
using HINSTANCE = HostModule*;

// Registers a library's string table; the handle stays valid for the life of the process.
// A malformed line (no ID, an ID out of range, no tab) is reported in `error` and leaves
// the handle null.
HINSTANCE RegisterModuleResources(std::wstring_view moduleName, std::string_view stringTable, std::string* error = nullptr);

// Copies string `id` into `buffer` (at most `bufferMax` units including the terminating 0,
// longer strings are cut) and returns its length; 0 when the module or the string is
// unknown, or the buffer has no room.
int LoadStringW(HINSTANCE module, int id, char16_t* buffer, int bufferMax);

// UTF-16 text to a wide string and back (wchar_t holds one code point here).
std::wstring WideFromUtf16(const char16_t* s);
std::u16string Utf16FromWide(std::wstring_view s);
