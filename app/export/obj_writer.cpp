// The polylines: every output spline interpolated with its object's settings, in world
// space. Vertices are numbered from 1 across the whole file, as OBJ has it. Large objects are
// interpolated and formatted on a PiecePool.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/export/parallel_pieces.h"
#include "app/export/result_writers.h"
#include "app/export/writer_text.h"
#include "host/geometry/poly_shape.h"
#include "host/geometry/spline3d.h"

namespace tressor {

namespace {

using exporttext::Lit;

// The interpolation parameter's range: more steps than this are taken as this many, so that
// a result from elsewhere cannot ask for billions of points per segment.
constexpr int kMaxSteps = 100;

// The settings a spline of this object is interpolated with: steps -1 asks for adaptive.
InterpSettings SettingsOf(const ObjectResult& o) {
  InterpSettings s = o.interp;
  if (s.steps < 0) s.adaptive = true;
  s.steps = std::min(s.steps, kMaxSteps);
  return s;
}

bool ControlPointsFinite(const Spline3D& s) {
  for (int i = 0; i < s.Segments(); ++i) {
    BezierSegment b = s.GetSegment(i);
    if (!IsFinite(b.p0) || !IsFinite(b.p1) || !IsFinite(b.p2) || !IsFinite(b.p3)) return false;
  }
  return s.Segments() > 0 || s.KnotCount() == 0 || IsFinite(s.GetKnotPoint(0));
}

void SkipComment(OutputBuffer& out, int spline, const char* why) {
  out.Write("# spline ");
  exporttext::WriteInt(out, spline);
  out.Write(" left out: ");
  out.Write(why);
  out.Put('\n');
}

constexpr size_t kVertexChars = 4 + 3 * (kFloatRoom + 2);

// The "l" record through `count` vertices numbered from `first`, and back to the first one
// when closed. The numbers are consecutive, so the text of one is counted up from the text
// of the one before.
void WriteLineRecord(OutputBuffer& out, uint64_t first, size_t count, bool closed) {
  char num[kMaxIntChars + 2];  // ' ' and the digits of the index
  num[0] = ' ';
  size_t len = static_cast<size_t>(FormatInt(num + 1, static_cast<int64_t>(first)) - (num + 1));
  out.Put('l');
  for (size_t i = 0; i < count; ++i) {
    char* p = out.Reserve(len + 1);
    std::memcpy(p, num, len + 1);
    out.Commit(p + len + 1);
    size_t d = len;
    while (d > 0 && num[d] == '9') num[d--] = '0';
    if (d > 0) {
      ++num[d];
    } else {  // 9...9 + 1: one digit more
      num[1] = '1';
      num[++len] = '0';
    }
  }
  if (closed) {
    out.Put(' ');
    exporttext::WriteInt(out, static_cast<int64_t>(first));
  }
  out.Put('\n');
}

// A piece of an object's splines: their comments and vertices as text, and where in it each
// "l" record goes. The records are written in order, when the vertex numbers are known.
struct LineMark {
  size_t offset;  // in the piece's text
  size_t points;
  bool closed;
};

struct ObjSlot {
  OutputBuffer out{OutputBuffer::InMemory{}, 1 << 16};
  std::vector<LineMark> lines;
  PolyShape poly;
  std::vector<Point3> world;
};

// Spline i of the object into the slot: its vertices and a mark for its line, or a comment.
void FormatSpline(ObjSlot& slot, uint64_t base, const ObjectResult& obj, const InterpSettings& settings, int i) {
  OutputBuffer& out = slot.out;
  const Spline3D* s = obj.shape->GetSpline(i);
  if (!s) return SkipComment(out, i, "no spline");
  if (!ControlPointsFinite(*s)) return SkipComment(out, i, "non-finite points");
  slot.poly.NewShape();
  InterpolateSpline(*s, settings, slot.poly);
  const PolyLine& line = slot.poly.lines.front();
  std::vector<Point3>& world = slot.world;
  world.clear();
  bool finite = true;
  for (const PolyPt& pt : line.pts) {
    world.push_back(obj.transform.PointTransform(pt.p));
    finite = finite && IsFinite(world.back());
  }
  if (!finite) return SkipComment(out, i, "non-finite points");
  if (world.size() < 2) return SkipComment(out, i, "fewer than two points");
  for (const Point3& w : world) {
    char* p = out.Reserve(kVertexChars);
    const float xyz[3] = {w.x, w.y, w.z};
    p = Lit(p, "v ");
    p = FormatFloats(p, xyz, 3, " ");
    *p++ = '\n';
    out.Commit(p);
  }
  slot.lines.push_back({static_cast<size_t>(out.BytesWritten() - base), world.size(), line.closed});
}

// The points a segment is expected to give, for cutting the work: adaptive interpolation
// gives a few.
size_t PointsPerSegment(const InterpSettings& s) { return s.adaptive ? 4 : static_cast<size_t>(std::max(s.steps, 0)) + 1; }

// The splines of one object, interpolated and formatted on the pool in blocks of whole
// splines, written in order; `next` is the number of the next vertex. The slots are kept
// from object to object.
void WriteObjectLines(OutputBuffer& out, PiecePool& pool, std::vector<std::unique_ptr<ObjSlot>>& slots,
                      const ObjectResult& obj, uint64_t& next) {
  const InterpSettings settings = SettingsOf(obj);
  const int count = obj.shape->SplineCount();
  std::vector<size_t> segments(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const Spline3D* s = obj.shape->GetSpline(i);
    segments[static_cast<size_t>(i)] = s ? static_cast<size_t>(s->Segments()) + 1 : 0;
  }
  const PieceCut cut(std::move(segments), 3 * PointsPerSegment(settings), pool.Settings().numbersPerPiece, false);
  while (slots.size() < pool.SlotsFor(cut.TotalNumbers())) slots.push_back(std::make_unique<ObjSlot>());
  pool.Run(
      cut.Pieces(), cut.TotalNumbers(),
      [&](size_t p, size_t s) {
        ObjSlot& slot = *slots[s];
        const uint64_t base = slot.out.BytesWritten();
        cut.ForEachPart(p, [&](const ItemPart& part) {
          FormatSpline(slot, base, obj, settings, static_cast<int>(part.item));
        });
      },
      [&](size_t, size_t s) {
        ObjSlot& slot = *slots[s];
        const std::string_view text = slot.out.Text();
        size_t at = 0;
        for (const LineMark& m : slot.lines) {
          out.WriteAssembled(text.substr(at, m.offset - at));
          WriteLineRecord(out, next, m.points, m.closed);
          next += m.points;
          at = m.offset;
        }
        out.WriteAssembled(text.substr(at));
        slot.out.Clear();
        slot.lines.clear();
      });
}

}  // namespace

void WriteResultObj(OutputBuffer& out, const BuildResult& r) {
  out.Write("# tressor polylines: ");
  exporttext::WriteInt(out, static_cast<int64_t>(r.objects.size()));
  out.Write(r.objects.size() == 1 ? " object at time " : " objects at time ");
  exporttext::WriteInt(out, r.time);
  out.Write("\n# world space, scene axes (z up); one l record per interpolated spline\n");

  uint64_t next = 1;  // the index of the next vertex
  const PoolLease lease;
  PiecePool& pool = *lease;
  std::vector<std::unique_ptr<ObjSlot>> slots;
  for (const ObjectResult& obj : r.objects) {
    out.Write("o ");
    exporttext::WriteObjName(out, obj.name);
    out.Put('\n');
    if (obj.shape) WriteObjectLines(out, pool, slots, obj, next);
  }
}

}  // namespace tressor
