// The result file. One knot and one copy per line, so that the file reads well and diffs
// well; everything else is indented by structure.

#include <string_view>
#include <utility>
#include <vector>

#include "app/export/parallel_pieces.h"
#include "app/export/result_writers.h"
#include "app/export/writer_text.h"
#include "host/geometry/spline3d.h"

namespace tressor {

namespace {

using exporttext::Lit;

// [x, y, z]
char* Vec(char* p, const Point3& v) {
  const float xyz[3] = {v.x, v.y, v.z};
  *p++ = '[';
  p = FormatFloats(p, xyz, 3, ", ");
  *p++ = ']';
  return p;
}

// [[X], [Y], [Z], [T]]
constexpr size_t kMatrixChars = 4 * (3 * kFloatRoom + 6) + 8;
char* Rows(char* p, const Matrix3& m) {
  *p++ = '[';
  for (int r = 0; r < 4; ++r) {
    if (r) p = Lit(p, ", ");
    p = Vec(p, m.GetRow(r));
  }
  *p++ = ']';
  return p;
}

constexpr size_t kKnotChars = 10 + 3 * (3 * kFloatRoom + 6) + 64;

// Knots [begin, end) of s.
void WriteKnots(OutputBuffer& out, const Spline3D& s, int begin, int end) {
  const int n = s.KnotCount();
  const int segs = s.Segments();
  for (int k = begin; k < end; ++k) {
    const SplineKnot& knot = s.KnotRef(k);
    // The handles the segments are drawn with: GetSegment puts a line's on its chord.
    Point3 in = knot.InVec(), outVec = knot.OutVec();
    if (k < segs && knot.Ltype() == LTYPE_LINE) outVec = s.GetSegment(k).p1;
    int prev = k > 0 ? k - 1 : (s.Closed() ? n - 1 : -1);
    if (prev >= 0 && prev < segs && s.KnotRef(prev).Ltype() == LTYPE_LINE) in = s.GetSegment(prev).p2;

    char* p = out.Reserve(kKnotChars);
    p = Lit(p, "          {\"point\": ");
    p = Vec(p, knot.Knot());
    p = Lit(p, ", \"in\": ");
    p = Vec(p, in);
    p = Lit(p, ", \"out\": ");
    p = Vec(p, outVec);
    if (const char* type = exporttext::KnotTypeName(knot.Ktype())) {
      p = Lit(p, ", \"type\": \"");
      size_t len = std::char_traits<char>::length(type);
      std::memcpy(p, type, len);
      p += len;
      *p++ = '"';
    }
    *p++ = '}';
    if (k + 1 < n) *p++ = ',';
    *p++ = '\n';
    out.Commit(p);
  }
}

// A knot is nine numbers.
constexpr size_t kKnotNumbers = 9;

// Part of spline `part.item` of a shape: its opening when the part starts it, its knots in
// the part, its closing when the part ends it. A missing spline is written as an empty one,
// so that spline i stays copy i.
void WriteSplinePart(OutputBuffer& out, const BezierShape& shape, const ItemPart& part) {
  const int i = static_cast<int>(part.item);
  const Spline3D* s = shape.GetSpline(i);
  const bool empty = !s || s->KnotCount() == 0;
  if (part.First()) {
    const bool closed = s && s->Closed();
    out.Write(closed ? "        {\"closed\": true, \"knots\": [" : "        {\"closed\": false, \"knots\": [");
    out.Write(empty ? "]}" : "\n");
  }
  if (!empty) WriteKnots(out, *s, static_cast<int>(part.begin), static_cast<int>(part.end));
  if (part.Last()) {
    if (!empty) out.Write("        ]}");
    out.Write(i + 1 < shape.SplineCount() ? ",\n" : "\n");
  }
}

// "key": {"splines": [...]}, with the comma and line break that follow it. Large shapes
// are cut into blocks of knots, formatted on the pool.
void WriteShape(OutputBuffer& out, PiecePool& pool, std::string_view key, const BezierShape* shape, bool last) {
  out.Write("      \"");
  out.Write(key);
  const int count = shape ? shape->SplineCount() : 0;
  if (count == 0) {
    out.Write("\": {\"splines\": []}");
  } else {
    out.Write("\": {\"splines\": [\n");
    std::vector<size_t> knots(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      const Spline3D* s = shape->GetSpline(i);
      knots[static_cast<size_t>(i)] = s ? static_cast<size_t>(s->KnotCount()) : 0;
    }
    const PieceCut cut(std::move(knots), kKnotNumbers, pool.Settings().numbersPerPiece, true);
    WriteParts(pool, out, cut, [&](const ItemPart& part, OutputBuffer& o) { WriteSplinePart(o, *shape, part); });
    out.Write("      ]}");
  }
  out.Write(last ? "\n" : ",\n");
}

constexpr size_t kCopyChars = 8 + 6 * (kMaxIntChars + 14) + kMatrixChars;

void WriteCopies(OutputBuffer& out, const std::vector<CopyRecord>& copies) {
  if (copies.empty()) {
    out.Write("      \"copies\": []\n");
    return;
  }
  out.Write("      \"copies\": [\n");
  for (size_t i = 0; i < copies.size(); ++i) {
    const CopyRecord& c = copies[i];
    char* p = out.Reserve(kCopyChars);
    p = Lit(p, "        {\"copy\": ");
    p = FormatInt(p, c.copy);
    p = Lit(p, ", \"section\": ");
    p = FormatInt(p, c.section);
    p = Lit(p, ", \"order\": ");
    p = FormatInt(p, c.order);
    p = Lit(p, ", \"shape\": ");
    p = FormatInt(p, c.shape);
    p = Lit(p, ", \"spline\": ");
    p = FormatInt(p, c.spline);
    p = Lit(p, ", \"placement\": ");
    p = Rows(p, c.placement);
    *p++ = '}';
    if (i + 1 < copies.size()) *p++ = ',';
    *p++ = '\n';
    out.Commit(p);
  }
  out.Write("      ]\n");
}

void WriteObject(OutputBuffer& out, PiecePool& pool, const ObjectResult& o) {
  out.Write("    {\n      \"name\": ");
  exporttext::WriteJsonString(out, o.name);
  out.Write(",\n      \"transform\": ");
  out.Commit(Rows(out.Reserve(kMatrixChars), o.transform));
  out.Write(",\n");
  WriteShape(out, pool, "shape", o.shape, false);
  WriteShape(out, pool, "path", o.path, false);
  WriteShape(out, pool, "keyCopies", o.keyCopies, false);
  WriteShape(out, pool, "selectedCopies", o.selectedCopies, false);
  WriteCopies(out, o.copies);
  out.Write("    }");
}

}  // namespace

void WriteResultJson(OutputBuffer& out, const BuildResult& r) {
  out.Write("{\n  \"format\": \"tressor-shape\",\n  \"version\": 1,\n  \"time\": ");
  exporttext::WriteInt(out, r.time);
  if (r.objects.empty()) {
    out.Write(",\n  \"objects\": []\n}\n");
    return;
  }
  out.Write(",\n  \"objects\": [\n");
  const PoolLease lease;
  PiecePool& pool = *lease;
  for (size_t i = 0; i < r.objects.size(); ++i) {
    WriteObject(out, pool, r.objects[i]);
    out.Write(i + 1 < r.objects.size() ? ",\n" : "\n");
  }
  out.Write("  ]\n}\n");
}

}  // namespace tressor
