#include "app/export/writer_text.h"

#include <cstdint>

#include "host/spline_knot.h"

namespace tressor::exporttext {

namespace {

// The length of the well-formed UTF-8 sequence at s[i] (1 to 4), with its code point, or 0
// when the bytes there are not UTF-8 (overlong forms, surrogates and values past U+10FFFF
// included).
size_t Utf8At(std::string_view s, size_t i, uint32_t& cp) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
  unsigned char c = b(0);
  size_t left = s.size() - i;
  auto cont = [&](size_t k) { return k < left && (b(k) & 0xC0) == 0x80; };
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  if (c >= 0xC2 && c <= 0xDF && cont(1)) {
    cp = (uint32_t{c} & 0x1F) << 6 | (b(1) & 0x3F);
    return 2;
  }
  if (c >= 0xE0 && c <= 0xEF && cont(1) && cont(2)) {
    cp = (uint32_t{c} & 0x0F) << 12 | uint32_t{b(1) & 0x3Fu} << 6 | (b(2) & 0x3F);
    if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4 && cont(1) && cont(2) && cont(3)) {
    cp = (uint32_t{c} & 0x07) << 18 | uint32_t{b(1) & 0x3Fu} << 12 | uint32_t{b(2) & 0x3Fu} << 6 | (b(3) & 0x3F);
    if (cp < 0x10000 || cp > 0x10FFFF) return 0;
    return 4;
  }
  return 0;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

}  // namespace

void WriteJsonString(OutputBuffer& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.Put('"');
  for (size_t i = 0; i < s.size();) {
    uint32_t cp = 0;
    size_t n = Utf8At(s, i, cp);
    if (n == 0) {
      out.Write(kReplacement);
      ++i;
      continue;
    }
    if (cp == '"' || cp == '\\') {
      out.Put('\\');
      out.Put(static_cast<char>(cp));
    } else if (cp == '\n') {
      out.Write("\\n");
    } else if (cp == '\t') {
      out.Write("\\t");
    } else if (cp < 0x20 || cp == 0x7F) {
      char esc[6] = {'\\', 'u', '0', '0', kHex[cp >> 4], kHex[cp & 0xF]};
      out.Write(std::string_view(esc, 6));
    } else {
      out.Write(s.substr(i, n));
    }
    i += n;
  }
  out.Put('"');
}

void WriteXmlText(OutputBuffer& out, std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    uint32_t cp = 0;
    size_t n = Utf8At(s, i, cp);
    bool allowed = n != 0 && (cp >= 0x20 || cp == '\t' || cp == '\n' || cp == '\r') && cp != 0xFFFE && cp != 0xFFFF;
    if (!allowed) {
      out.Write(kReplacement);
      i += n == 0 ? 1 : n;
      continue;
    }
    switch (cp) {
      case '&': out.Write("&amp;"); break;
      case '<': out.Write("&lt;"); break;
      case '>': out.Write("&gt;"); break;
      case '"': out.Write("&quot;"); break;
      case '\'': out.Write("&apos;"); break;
      // Line breaks in attributes would be normalised to spaces by a reader; keep them.
      case '\n': out.Write("&#10;"); break;
      case '\r': out.Write("&#13;"); break;
      case '\t': out.Write("&#9;"); break;
      default: out.Write(s.substr(i, n));
    }
    i += n;
  }
}

void WriteObjName(OutputBuffer& out, std::string_view s) {
  if (s.empty()) {
    out.Write("unnamed");
    return;
  }
  for (size_t i = 0; i < s.size();) {
    uint32_t cp = 0;
    size_t n = Utf8At(s, i, cp);
    if (n == 0 || cp < 0x20 || cp == 0x7F) {
      out.Put('_');
      i += n == 0 ? 1 : n;
      continue;
    }
    out.Write(s.substr(i, n));
    i += n;
  }
}

const char* KnotTypeName(int ktype) {
  switch (ktype) {
    case KTYPE_AUTO: return "auto";
    case KTYPE_CORNER: return "corner";
    case KTYPE_BEZIER: return "bezier";
    case KTYPE_BEZIER_CORNER: return "bezierCorner";
    default: return nullptr;
  }
}

}  // namespace tressor::exporttext
