// The polylines: every output spline interpolated with its object's settings, in world
// space. Vertices are numbered from 1 across the whole file, as OBJ has it.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "app/export/result_writers.h"
#include "app/export/writer_text.h"
#include "host/poly_shape.h"
#include "host/spline3d.h"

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

constexpr size_t kVertexChars = 4 + 3 * (kMaxFloatChars + 1);

// Writes one polyline of points already in world space.
void WriteLine(OutputBuffer& out, const std::vector<Point3>& points, bool closed, uint64_t firstIndex) {
  for (const Point3& w : points) {
    char* p = out.Reserve(kVertexChars);
    p = Lit(p, "v ");
    p = FormatFloat(p, w.x);
    *p++ = ' ';
    p = FormatFloat(p, w.y);
    *p++ = ' ';
    p = FormatFloat(p, w.z);
    *p++ = '\n';
    out.Commit(p);
  }
  out.Put('l');
  for (size_t i = 0; i < points.size(); ++i) {
    char* p = out.Reserve(kMaxIntChars + 1);
    *p++ = ' ';
    out.Commit(FormatInt(p, static_cast<int64_t>(firstIndex + i)));
  }
  if (closed) {
    out.Put(' ');
    exporttext::WriteInt(out, static_cast<int64_t>(firstIndex));
  }
  out.Put('\n');
}

}  // namespace

void WriteResultObj(OutputBuffer& out, const BuildResult& r) {
  out.Write("# tressor polylines: ");
  exporttext::WriteInt(out, static_cast<int64_t>(r.objects.size()));
  out.Write(r.objects.size() == 1 ? " object at time " : " objects at time ");
  exporttext::WriteInt(out, r.time);
  out.Write("\n# world space, scene axes (z up); one l record per interpolated spline\n");

  uint64_t next = 1;  // the index of the next vertex
  PolyShape poly;
  std::vector<Point3> world;
  for (const ObjectResult& obj : r.objects) {
    out.Write("o ");
    exporttext::WriteObjName(out, obj.name);
    out.Put('\n');
    if (!obj.shape) continue;
    const InterpSettings settings = SettingsOf(obj);
    for (int i = 0; i < obj.shape->SplineCount(); ++i) {
      const Spline3D* s = obj.shape->GetSpline(i);
      if (!s) {
        SkipComment(out, i, "no spline");
        continue;
      }
      if (!ControlPointsFinite(*s)) {
        SkipComment(out, i, "non-finite points");
        continue;
      }
      poly.NewShape();
      InterpolateSpline(*s, settings, poly);
      const PolyLine& line = poly.lines.front();
      world.clear();
      bool finite = true;
      for (const PolyPt& pt : line.pts) {
        world.push_back(obj.transform.PointTransform(pt.p));
        finite = finite && IsFinite(world.back());
      }
      if (!finite) {
        SkipComment(out, i, "non-finite points");
      } else if (world.size() < 2) {
        SkipComment(out, i, "fewer than two points");
      } else {
        WriteLine(out, world, line.closed, next);
        next += world.size();
      }
    }
  }
}

}  // namespace tressor
