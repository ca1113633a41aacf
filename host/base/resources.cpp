/*
 * Parses string tables into memory and serves their strings by handle and ID. Each line's text is
 * unescaped, decoded from UTF-8 and stored as UTF-16, and the finished module joins a process-wide
 * list. The handle is the module's own address, so a lookup goes straight to its map without
 * searching that list. The wide-string conversions at the end do not touch the tables.
 */
#include "host/base/resources.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "host/base/text_table.h"
#include "host/base/utf8.h"

class HostModule {
 public:
  std::wstring name;
  std::map<int, std::u16string> strings;
};

namespace {

// Modules are held by pointer, so handles stay good when the vector grows and moves its elements.
std::vector<std::unique_ptr<HostModule>>& Modules() {
  static std::vector<std::unique_ptr<HostModule>> modules;
  return modules;
}

// UTF-8 (host/base/utf8.h decodes it) to UTF-16.
std::u16string Utf16FromUtf8(std::string_view s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    const Utf8Char ch = DecodeUtf8(s, i);
    i += ch.length;
    char32_t cp = ch.cp;
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600 here, which splits into D83D and DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

// Runs on the bytes before decoding: a backslash byte never occurs inside a multi-byte UTF-8
// sequence. A backslash before a character other than n or t yields that character; one at the
// very end is kept.
std::string Unescape(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      char n = s[++i];
      out.push_back(n == 'n' ? '\n' : n == 't' ? '\t' : n);
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

}  // namespace

HINSTANCE RegisterModuleResources(std::wstring_view moduleName, std::string_view table, std::string* error) {
  auto module = std::make_unique<HostModule>();
  module->name = moduleName;
  size_t lineNo = 0;
  TableLines lines(table);
  std::string_view line;
  while (lines.Next(line, lineNo)) {
    size_t tab = line.find('\t');
    int id = 0;
    // Six digits at most keep id within 999999, so it cannot overflow before the range check.
    bool ok = tab != std::string_view::npos && tab > 0 && tab <= 6;
    for (size_t i = 0; ok && i < tab; ++i) {
      if (line[i] < '0' || line[i] > '9') ok = false;
      else id = id * 10 + (line[i] - '0');
    }
    if (!ok || id > 65535) {
      if (error) *error = "string table line " + std::to_string(lineNo) + ": expected an ID (0..65535), a tab and the text";
      return nullptr;
    }
    // A repeated ID replaces the earlier text.
    module->strings[id] = Utf16FromUtf8(Unescape(line.substr(tab + 1)));
  }
  // Reached only once every line has parsed, so a malformed table registers nothing.
  Modules().push_back(std::move(module));
  return Modules().back().get();
}

int LoadStringW(HINSTANCE module, int id, char16_t* buffer, int bufferMax) {
  if (module == nullptr || buffer == nullptr || bufferMax <= 0) return 0;
  auto it = module->strings.find(id);
  if (it == module->strings.end()) {
    buffer[0] = 0;
    return 0;
  }
  const std::u16string& s = it->second;
  int n = std::min(static_cast<int>(s.size()), bufferMax - 1);
  for (int i = 0; i < n; ++i) buffer[i] = s[static_cast<size_t>(i)];
  buffer[n] = 0;
  return n;
}

std::wstring WideFromUtf16(const char16_t* s) {
  std::wstring out;
  if (s == nullptr) return out;
  for (; *s; ++s) {
    char32_t c = *s;
    // s[1] is at worst the terminator, so looking ahead stays inside the text. An unpaired
    // surrogate passes through unchanged.
    if (c >= 0xD800 && c < 0xDC00 && s[1] >= 0xDC00 && s[1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(s[1]) - 0xDC00);
      ++s;
    }
    out.push_back(static_cast<wchar_t>(c));
  }
  return out;
}

std::u16string Utf16FromWide(std::wstring_view s) {
  std::u16string out;
  for (wchar_t w : s) {
    char32_t c = static_cast<char32_t>(w);
    if (c >= 0x10000 && c <= 0x10FFFF) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c > 0xFFFF ? 0xFFFD : c));
    }
  }
  return out;
}
