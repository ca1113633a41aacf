/*
 * Makes names legal inside JSON, XML and OBJ output, and turns knot type codes into words. The
 * three name writers share one loop: DecodeUtf8 reads the character at i, the writer puts out an
 * escape, a replacement or the source bytes, and i advances by the decoded length. That length
 * must be at least 1 even for invalid bytes, or the loops would not end.
 */
#include "app/export/writer_text.h"

#include <cstdint>

#include "host/base/utf8.h"
#include "host/geometry/spline_knot.h"

namespace tressor::exporttext {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

}  // namespace

void WriteJsonString(OutputBuffer& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.Put('"');
  for (size_t i = 0; i < s.size();) {
    const Utf8Char ch = DecodeUtf8(s, i);
    const uint32_t cp = ch.cp;
    const size_t n = ch.length;
    if (!ch.valid) {
      out.Write(kReplacement);
      i += n;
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
    const Utf8Char ch = DecodeUtf8(s, i);
    const uint32_t cp = ch.cp;
    const size_t n = ch.length;
    // U+FFFE and U+FFFF can be encoded in UTF-8, yet XML 1.0 excludes them. 0x7F passes unchanged,
    // unlike in the other two writers.
    const bool allowed = ch.valid && (cp >= 0x20 || cp == '\t' || cp == '\n' || cp == '\r') && cp != 0xFFFE && cp != 0xFFFF;
    if (!allowed) {
      out.Write(kReplacement);
      i += n;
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
    const Utf8Char ch = DecodeUtf8(s, i);
    const size_t n = ch.length;
    if (!ch.valid || ch.cp < 0x20 || ch.cp == 0x7F) {
      // One '_' replaces all n bytes, so "a\r\nb" becomes "a__b", and different names can come out
      // equal.
      out.Put('_');
      i += n;
      continue;
    }
    out.Write(s.substr(i, n));
    i += n;
  }
}

// The names are literals, so the caller frees nothing, but must test for null before building a
// string_view.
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
