#pragma once
// Text pieces shared by the result writers: names made safe for each format, knot type
// names, and numbers put straight into an OutputBuffer.

#include <cstring>
#include <string_view>

#include "app/export/number_format.h"
#include "app/export/output_buffer.h"
#include "host/geometry/point3.h"

namespace tressor::exporttext {

// A JSON string with its quotes. Control characters are escaped; bytes that are not UTF-8
// become U+FFFD, so that the file stays valid JSON whatever a node is called.
void WriteJsonString(OutputBuffer& out, std::string_view s);
// XML character data or attribute text: markup characters as entities, characters XML does
// not allow (most control characters, bytes that are not UTF-8) as U+FFFD.
void WriteXmlText(OutputBuffer& out, std::string_view s);
// An OBJ name: to the end of the line, so control characters and bytes that are not UTF-8
// become '_'; an empty name becomes "unnamed".
void WriteObjName(OutputBuffer& out, std::string_view s);

// "auto", "corner", "bezier", "bezierCorner"; null for any other code.
const char* KnotTypeName(int ktype);

inline void WriteFloat(OutputBuffer& out, float v) { out.Commit(FormatFloat(out.Reserve(kFloatRoom), v)); }
inline void WriteDouble(OutputBuffer& out, double v) { out.Commit(FormatDouble(out.Reserve(kMaxDoubleChars), v)); }
inline void WriteInt(OutputBuffer& out, int64_t v) { out.Commit(FormatInt(out.Reserve(kMaxIntChars), v)); }

// Copies a string literal's characters (without the terminator) and returns the end.
template <size_t N>
inline char* Lit(char* p, const char (&s)[N]) {
  std::memcpy(p, s, N - 1);
  return p + (N - 1);
}

}  // namespace tressor::exporttext
