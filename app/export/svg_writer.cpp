// The picture: a top view in world space. Scene x runs to the right and scene y up, so the
// SVG y of a point is minus its scene y, and z plays no part.
//
// The picture is its layers, bottom to top: the background, the grid with the world axes,
// the curve layers (the output, then the overlays: path, key copies, selected copies) and
// the caption; each is written by its own function, in that order, by WriteResultSvg.
//
// Two passes over the result: the first frames the drawing (the tight box of every curve
// that will be drawn) and notes which splines are drawn, the second writes them. Both run
// on a PiecePool when the result is large.

#include <algorithm>
#include <cassert>
#include <cfloat>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/export/parallel_pieces.h"
#include "app/export/result_writers.h"
#include "app/export/animation_frames.h"
#include "app/export/writer_text.h"
#include "host/geometry/spline3d.h"

namespace tressor {

namespace {

using exporttext::Lit;

struct CurveLayer {
  const char* id;
  const BezierShape* ObjectResult::*shape;
  const char* stroke;
  double widthPx;
  double dashPx;  // 0: solid
};

constexpr CurveLayer kOutputLayer{"shape", &ObjectResult::shape, "#1f2d4d", 1.5, 0};
constexpr CurveLayer kOverlayLayers[] = {
    {"path", &ObjectResult::path, "#00a6c8", 1.25, 6},
    {"keyCopies", &ObjectResult::keyCopies, "#22a046", 1.25, 0},
    {"selectedCopies", &ObjectResult::selectedCopies, "#e0362c", 1.5, 0},
};

constexpr const char* kBackground = "#fafaf7";
constexpr const char* kGridStroke = "#e6e8ec";
constexpr const char* kAxisStroke = "#c3c9d3";
constexpr const char* kCaptionFill = "#4a5568";

// Four floats in a vector register (GCC's vector extension: the lanes are added and
// multiplied one by one, a float operand standing for four of itself).
typedef float Floats4 __attribute__((vector_size(16)));

using Frame = ViewBounds;

// Grows [lo, hi], which already holds a and d, to hold one coordinate of a cubic Bezier
// with control values a, b, c, d. The curve lies within its control values, so only a
// handle outside [lo, hi] needs the derivative's roots.
void AddHandleSpan(double a, double b, double c, double d, double& lo, double& hi) {
  // Roots of the derivative qa u^2 + qb u + qc on (0, 1).
  double qa = 3 * (-a + 3 * b - 3 * c + d), qb = 6 * (a - 2 * b + c), qc = 3 * (b - a);
  double roots[2];
  int count = 0;
  if (std::fabs(qa) < 1e-12 * (std::fabs(qb) + std::fabs(qc) + 1e-30)) {
    if (qb != 0) roots[count++] = -qc / qb;
  } else {
    double disc = qb * qb - 4 * qa * qc;
    if (disc >= 0) {
      double r = std::sqrt(disc);
      roots[count++] = (-qb + r) / (2 * qa);
      roots[count++] = (-qb - r) / (2 * qa);
    }
  }
  for (int i = 0; i < count; ++i) {
    double u = roots[i];
    if (!(u > 0 && u < 1)) continue;
    double v = 1 - u;
    double x = v * v * v * a + 3 * v * v * u * b + 3 * v * u * u * c + u * u * u * d;
    lo = std::min(lo, x), hi = std::max(hi, x);
  }
}

// p x tm for many points: the matrix's rows in vector registers, the same products and sums
// in the same order as Matrix3::PointTransform, so the same results.
class PointMap {
 public:
  explicit PointMap(const Matrix3& tm)
      : r0_(Row(tm.GetRow(0))), r1_(Row(tm.GetRow(1))), r2_(Row(tm.GetRow(2))), r3_(Row(tm.GetRow(3))) {}
  // x, y, z (and a fourth lane of no use) of p x tm.
  [[gnu::always_inline]] Floats4 operator()(const Point3& p) const { return p.x * r0_ + p.y * r1_ + p.z * r2_ + r3_; }

 private:
  static Floats4 Row(const Point3& r) { return Floats4{r.x, r.y, r.z, 0}; }
  Floats4 r0_, r1_, r2_, r3_;
};

// The tight box of segments [begin, end) of a spline's curve in the top view. Returns false,
// leaving `fr` as it was, when a control point of those segments is not finite in world
// space.
//
// The segments are taken in runs: the run's points are transformed (a segment's end is the
// next one's start, so each point once), the box grown to hold the segments' ends, and only
// then each segment's handles looked at. Few handles lie outside the ends' box of a run, so
// few segments need their extremes worked out.
bool FrameSegments(const Spline3D& s, const Matrix3& tm, size_t begin, size_t end, Frame& fr) {
  assert(begin <= end && end <= static_cast<size_t>(s.Segments()));
  if (begin == end) return true;
  constexpr size_t kRun = 128;
  const PointMap map(tm);
  Floats4 p[3 * kRun + 1];  // the run's start, then each segment's two handles and its end
  p[0] = map(s.GetSegment(static_cast<int>(begin)).p0);
  // Zero while every coordinate seen is finite: an infinity or a NaN times zero is NaN.
  Floats4 nonFinite = p[0] * 0;
  Frame f;
  for (size_t at = begin; at < end; at += kRun) {
    const size_t n = std::min(kRun, end - at);
    for (size_t i = 0; i < n; ++i) {
      const BezierSegment b = s.GetSegment(static_cast<int>(at + i));
      Floats4* q = p + 3 * i;
      q[1] = map(b.p1), q[2] = map(b.p2), q[3] = map(b.p3);
      nonFinite += q[1] * 0 + q[2] * 0 + q[3] * 0;
    }
    for (size_t i = 0; i <= n; ++i) {
      const Floats4& q = p[3 * i];
      f.minX = std::min<double>(f.minX, q[0]), f.maxX = std::max<double>(f.maxX, q[0]);
      f.minY = std::min<double>(f.minY, q[1]), f.maxY = std::max<double>(f.maxY, q[1]);
    }
    for (size_t i = 0; i < n; ++i) {
      const Floats4* q = p + 3 * i;
      if (std::min(q[1][0], q[2][0]) < f.minX || std::max(q[1][0], q[2][0]) > f.maxX)
        AddHandleSpan(q[0][0], q[1][0], q[2][0], q[3][0], f.minX, f.maxX);
      if (std::min(q[1][1], q[2][1]) < f.minY || std::max(q[1][1], q[2][1]) > f.maxY)
        AddHandleSpan(q[0][1], q[1][1], q[2][1], q[3][1], f.minY, f.maxY);
    }
    p[0] = p[3 * n];
  }
  if (nonFinite[0] + nonFinite[1] + nonFinite[2] != 0) return false;
  fr.Add(f);
  return true;
}

template <typename F>
void ForEachCurveLayer(const SvgOptions& o, F&& f) {
  f(kOutputLayer);
  if (o.overlays)
    for (const CurveLayer& l : kOverlayLayers) f(l);
}

// Framing a segment costs about as much as formatting a number or two.
constexpr size_t kFrameSegmentNumbers = 2;

// The first pass: the frame of everything drawn, and for each spline (layer by layer,
// object by object) whether it is drawn: it has a segment and every control point of its
// segments is finite in world space. A long spline (the path of a large result) is framed in
// parts on the pool like the rest; each part keeps its own box and finite flag, joined
// into its spline's afterwards.
Frame FrameOf(PiecePool& pool, const BuildResult& r, const SvgOptions& o, std::vector<bool>& drawn) {
  struct Item {
    const Spline3D* spline;
    const Matrix3* tm;
  };
  struct Part {
    size_t item;
    Frame frame;
    bool finite;
  };
  std::vector<Item> items;
  std::vector<size_t> segments;
  ForEachCurveLayer(o, [&](const CurveLayer& layer) {
    for (const ObjectResult& obj : r.objects) {
      const BezierShape* shape = obj.*layer.shape;
      if (!shape) continue;
      for (int i = 0; i < shape->SplineCount(); ++i) {
        const Spline3D* s = shape->GetSpline(i);
        items.push_back({s, &obj.transform});
        segments.push_back(s ? static_cast<size_t>(s->Segments()) : 0);
      }
    }
  });
  const PieceCut cut(segments, kFrameSegmentNumbers, pool.Settings().numbersPerPiece, true);
  std::vector<std::vector<Part>> parts(cut.Pieces());
  pool.ForEach(cut.Pieces(), cut.TotalNumbers(), [&](size_t p) {
    cut.ForEachPart(p, [&](const ItemPart& part) {
      const Item& it = items[part.item];
      Part done{part.item, Frame{}, false};
      if (it.spline) done.finite = FrameSegments(*it.spline, *it.tm, part.begin, part.end, done.frame);
      parts[p].push_back(done);
    });
  });
  std::vector<bool> finite(items.size(), true);
  std::vector<Frame> frames(items.size());
  for (const std::vector<Part>& piece : parts)
    for (const Part& part : piece) {
      finite[part.item] = finite[part.item] && part.finite;
      frames[part.item].Add(part.frame);
    }
  Frame fr;
  drawn.assign(items.size(), false);
  for (size_t i = 0; i < items.size(); ++i) {
    drawn[i] = segments[i] > 0 && finite[i];
    if (drawn[i]) fr.Add(frames[i]);
  }
  return fr;
}

// Where the drawing lands: pixels per world unit and the view box in SVG units.
struct Layout {
  int widthPx = 0, heightPx = 0, marginPx = 0;
  double unit = 1;  // SVG units per pixel
  double vbX = 0, vbY = 0, vbW = 0, vbH = 0;
  double extent = 0;  // world size of the larger side of the drawing
};

Layout LayoutOf(Frame fr, const SvgOptions& o) {
  if (fr.Empty()) fr = Frame{-1, -1, 1, 1};
  double ex = fr.maxX - fr.minX, ey = fr.maxY - fr.minY;
  double cx = 0.5 * (fr.minX + fr.maxX), cy = 0.5 * (fr.minY + fr.maxY);
  double e = std::max(ex, ey);
  if (!(e > 0)) e = std::max({1.0, std::fabs(cx), std::fabs(cy)}) * 1e-3;  // a single point
  Layout l;
  l.widthPx = std::max(o.width, 64);
  l.marginPx = std::clamp(o.margin, 0, l.widthPx / 4);
  double perUnit = (l.widthPx - 2 * l.marginPx) / e;
  l.heightPx = static_cast<int>(std::ceil(ey * perUnit)) + 2 * l.marginPx;
  l.heightPx = std::max(l.heightPx, 2 * l.marginPx + 1);
  l.unit = 1 / perUnit;
  l.vbW = l.widthPx * l.unit;
  l.vbH = l.heightPx * l.unit;
  l.vbX = cx - 0.5 * l.vbW;
  l.vbY = -cy - 0.5 * l.vbH;
  l.extent = e;
  return l;
}

// A layout number (view box, grid, stroke widths) as a float when that is within a 64th of
// a pixel of it, which keeps the common case short; otherwise as a double: a small drawing
// far from the origin needs the view box to more digits than a float has.
void WriteLayoutNumber(OutputBuffer& out, const Layout& l, double v) {
  if (std::fabs(v) <= FLT_MAX) {
    const float f = static_cast<float>(v);
    if (std::fabs(static_cast<double>(f) - v) <= l.unit / 64) return exporttext::WriteFloat(out, f);
  }
  exporttext::WriteDouble(out, v);
}

// " name="value"" with a layout number.
void Attr(OutputBuffer& out, const Layout& l, std::string_view name, double v) {
  out.Put(' ');
  out.Write(name);
  out.Write("=\"");
  WriteLayoutNumber(out, l, v);
  out.Put('"');
}

// The top-view coordinates of a point: x, and y flipped to point down as SVG's does.
void ViewXY(const PointMap& map, const Point3& local, float* xy) {
  const Floats4 w = map(local);
  xy[0] = w[0];
  xy[1] = -w[1];
}

constexpr int kSegmentsPerLine = 4;

// A segment is six numbers.
constexpr size_t kSegmentNumbers = 6;
constexpr size_t kSegmentChars = 4 + kSegmentNumbers * (kFloatRoom + 2);

// "M x y C x1 y1 x2 y2 x y ... Z" for one drawable spline, segments [begin, end) of it: the
// end of the data comes with the last segment.
void WriteSplineData(OutputBuffer& out, const Spline3D& s, const Matrix3& tm, int begin, int end) {
  const PointMap map(tm);
  const int segs = s.Segments();
  assert(0 <= begin && begin <= end && end <= segs);
  for (int i = begin; i < end; ++i) {
    BezierSegment b = s.GetSegment(i);
    char* p = out.Reserve(2 * kSegmentChars);
    float xy[kSegmentNumbers];
    if (i == 0) {
      ViewXY(map, b.p0, xy);
      p = Lit(p, "M ");
      p = FormatFloats(p, xy, 2, " ");
    }
    p = Lit(p, i % kSegmentsPerLine == 0 ? "\nC " : " C ");
    ViewXY(map, b.p1, xy);
    ViewXY(map, b.p2, xy + 2);
    ViewXY(map, b.p3, xy + 4);
    p = FormatFloats(p, xy, kSegmentNumbers, " ");
    out.Commit(p);
  }
  if (end == segs) out.Write(s.Closed() ? " Z\n" : "\n");
}

// The text `f` writes, as a string.
template <typename F>
std::string TextOf(F&& f) {
  std::string text;
  {
    OutputBuffer t(text, OutputBuffer::kMaxReserve);
    f(t);
  }
  return text;
}

void WriteGroupStart(OutputBuffer& out, const CurveLayer& layer, const Layout& l, std::string_view idSuffix) {
  out.Write("<g id=\"");
  out.Write(layer.id);
  if (!idSuffix.empty()) out.Write(idSuffix);
  out.Write("\" fill=\"none\" stroke=\"");
  out.Write(layer.stroke);
  out.Put('"');
  Attr(out, l, "stroke-width", layer.widthPx * l.unit);
  if (layer.dashPx > 0) {
    out.Write(" stroke-dasharray=\"");
    WriteLayoutNumber(out, l, layer.dashPx * l.unit);
    out.Put(' ');
    WriteLayoutNumber(out, l, 0.66 * layer.dashPx * l.unit);
    out.Put('"');
  }
  out.Write(" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n");
}

// The second pass: every curve layer (the output, then the overlays) as a group, each
// object's drawn splines as one path in it; `drawn` holds the first pass's flags in the same
// order. The whole of it is one job on the pool, items of text (a group's start and end, a
// path's) between items of segments (the drawn splines), so that the threads go on from one
// layer to the next rather than wait for the last pieces of each.
void WriteCurveLayers(OutputBuffer& out, PiecePool& pool, const BuildResult& r, const SvgOptions& o, const Layout& l,
                      const std::vector<bool>& drawn, std::string_view idSuffix = {}) {
  struct Item {
    const Spline3D* spline;  // null: the text alone
    const Matrix3* tm;
    std::string text;
  };
  std::vector<Item> items;
  std::vector<size_t> segments;
  const auto addText = [&](std::string text) {
    if (!items.empty() && !items.back().spline) {
      items.back().text += text;
      return;
    }
    items.push_back({nullptr, nullptr, std::move(text)});
    segments.push_back(0);
  };
  size_t at = 0;
  ForEachCurveLayer(o, [&](const CurveLayer& layer) {
    addText(TextOf([&](OutputBuffer& t) { WriteGroupStart(t, layer, l, idSuffix); }));
    for (const ObjectResult& obj : r.objects) {
      const BezierShape* shape = obj.*layer.shape;
      if (!shape) continue;
      bool open = false;
      int skipped = 0;
      for (int i = 0; i < shape->SplineCount(); ++i) {
        const Spline3D* s = shape->GetSpline(i);
        if (drawn[at++]) {
          if (!open) addText("<path d=\"");
          open = true;
          items.push_back({s, &obj.transform, {}});
          segments.push_back(static_cast<size_t>(s->Segments()));
        } else {
          skipped += s && s->Segments() > 0;
        }
      }
      if (open) {
        addText(TextOf([&](OutputBuffer& t) {
          t.Write("\"><title>");
          exporttext::WriteXmlText(t, obj.name);
          t.Write("</title></path>\n");
        }));
      }
      if (skipped > 0) {
        addText(TextOf([&](OutputBuffer& t) {
          t.Write("<!-- ");
          exporttext::WriteInt(t, skipped);
          t.Write(skipped == 1 ? " spline left out: non-finite points -->\n" : " splines left out: non-finite points -->\n");
        }));
      }
    }
    addText("</g>\n");
  });
  const PieceCut cut(std::move(segments), kSegmentNumbers, pool.Settings().numbersPerPiece, true);
  WriteParts(pool, out, cut, [&](const ItemPart& part, OutputBuffer& o) {
    const Item& it = items[part.item];
    if (!it.spline) return o.Write(it.text);
    WriteSplineData(o, *it.spline, *it.tm, static_cast<int>(part.begin), static_cast<int>(part.end));
  });
}

// 1, 2 or 5 times a power of ten, near `approx`.
double NiceStep(double approx) {
  double p = std::pow(10.0, std::floor(std::log10(approx)));
  double f = approx / p;
  return (f < 1.5 ? 1 : f < 3.5 ? 2 : f < 7.5 ? 5 : 10) * p;
}

// Grid lines k x step for k from `first`, `count` of them, or none when the view cannot
// hold a sensible grid.
struct GridLines {
  double first = 0;
  int count = 0;
};
constexpr int kMaxGridLines = 200;

GridLines LinesIn(double lo, double hi, double step) {
  // The grid needs steps that the coordinates there can tell apart, which also keeps k
  // small enough to count exactly.
  const double magnitude = std::max(std::fabs(lo), std::fabs(hi));
  if (!(step > 0) || !std::isfinite(step) || !(step >= magnitude * 1e-6)) return {};
  const double first = std::ceil(lo / step), last = std::floor(hi / step);
  if (!(last >= first) || last - first >= kMaxGridLines) return {};
  return {first, static_cast<int>(last - first) + 1};
}

// The grid's lines, one path: vertical lines, then horizontal ones.
void WriteGridLines(OutputBuffer& out, const Layout& l, double step, const GridLines& gx, const GridLines& gy) {
  const double x0 = l.vbX, x1 = l.vbX + l.vbW, y0 = l.vbY, y1 = l.vbY + l.vbH;  // SVG units
  out.Write("<path id=\"grid\" fill=\"none\" stroke=\"");
  out.Write(kGridStroke);
  out.Put('"');
  Attr(out, l, "stroke-width", l.unit);
  out.Write(" d=\"");
  for (int i = 0; i < gx.count; ++i) {
    out.Write("M ");
    WriteLayoutNumber(out, l, (gx.first + i) * step);
    out.Put(' ');
    WriteLayoutNumber(out, l, y0);
    out.Write(" V ");
    WriteLayoutNumber(out, l, y1);
    out.Put(' ');
  }
  for (int i = 0; i < gy.count; ++i) {
    out.Write("M ");
    WriteLayoutNumber(out, l, x0);
    out.Put(' ');
    WriteLayoutNumber(out, l, (gy.first + i) * step);
    out.Write(" H ");
    WriteLayoutNumber(out, l, x1);
    out.Put(' ');
  }
  out.Write("\"/>\n");
}

// The world axes, where they cross the view.
void WriteAxes(OutputBuffer& out, const Layout& l) {
  const double x0 = l.vbX, x1 = l.vbX + l.vbW, y0 = l.vbY, y1 = l.vbY + l.vbH;  // SVG units
  const bool xAxis = y0 <= 0 && 0 <= y1, yAxis = x0 <= 0 && 0 <= x1;
  if (!xAxis && !yAxis) return;
  out.Write("<path id=\"axes\" fill=\"none\" stroke=\"");
  out.Write(kAxisStroke);
  out.Put('"');
  Attr(out, l, "stroke-width", l.unit);
  out.Write(" d=\"");
  if (xAxis) {
    out.Write("M ");
    WriteLayoutNumber(out, l, x0);
    out.Write(" 0 H ");
    WriteLayoutNumber(out, l, x1);
  }
  if (yAxis) {
    out.Write(xAxis ? " M 0 " : "M 0 ");
    WriteLayoutNumber(out, l, y0);
    out.Write(" V ");
    WriteLayoutNumber(out, l, y1);
  }
  out.Write("\"/>\n");
}

// The grid and the axes, both left out when the view cannot hold a sensible grid.
void WriteGrid(OutputBuffer& out, const Layout& l) {
  const double step = NiceStep(l.extent / 8);
  const GridLines gx = LinesIn(l.vbX, l.vbX + l.vbW, step), gy = LinesIn(l.vbY, l.vbY + l.vbH, step);
  if (gx.count == 0 || gy.count == 0) return;
  WriteGridLines(out, l, step, gx, gy);
  WriteAxes(out, l);
}

std::string DefaultTitle(const BuildResult& r) {
  std::string t = "Tressor";
  constexpr size_t kNamed = 3;
  for (size_t i = 0; i < r.objects.size() && i < kNamed; ++i) t += (i ? ", " : ": ") + r.objects[i].name;
  if (r.objects.size() > kNamed) t += " and " + std::to_string(r.objects.size() - kNamed) + " more";
  return t;
}

// The svg element, sized and framed by the layout, with the picture's title and what it
// shows.
void WriteSvgStart(OutputBuffer& out, const Layout& l, const std::string& title, std::optional<TimeValue> time) {
  out.Write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"");
  exporttext::WriteInt(out, l.widthPx);
  out.Write("\" height=\"");
  exporttext::WriteInt(out, l.heightPx);
  out.Write("\" viewBox=\"");
  WriteLayoutNumber(out, l, l.vbX);
  out.Put(' ');
  WriteLayoutNumber(out, l, l.vbY);
  out.Put(' ');
  WriteLayoutNumber(out, l, l.vbW);
  out.Put(' ');
  WriteLayoutNumber(out, l, l.vbH);
  out.Write("\">\n<title>");
  exporttext::WriteXmlText(out, title);
  if (time) {
    out.Write("</title>\n<desc>Top view at time ");
    exporttext::WriteInt(out, *time);
  } else {
    out.Write("</title>\n<desc>Top view, frame by frame,");
  }
  out.Write(" in world units: scene x to the right, scene y up.</desc>\n");
}

// The whole view box filled.
void WriteBackground(OutputBuffer& out, const Layout& l) {
  out.Write("<rect id=\"background\"");
  Attr(out, l, "x", l.vbX);
  Attr(out, l, "y", l.vbY);
  Attr(out, l, "width", l.vbW);
  Attr(out, l, "height", l.vbH);
  out.Write(" fill=\"");
  out.Write(kBackground);
  out.Write("\"/>\n");
}

// The caption needs a top margin of this many pixels.
constexpr int kCaptionMarginPx = 18;

// The title, the frame when given and the time, in the top margin when there is room for
// them.
void WriteCaption(OutputBuffer& out, const Layout& l, const std::string& title, std::optional<long long> frame,
                  TimeValue time) {
  if (l.marginPx < kCaptionMarginPx) return;
  out.Write("<text");
  Attr(out, l, "x", l.vbX + 0.5 * l.marginPx * l.unit);
  Attr(out, l, "y", l.vbY + 0.5 * l.marginPx * l.unit + 4.5 * l.unit);
  Attr(out, l, "font-size", 13 * l.unit);
  out.Write(" font-family=\"system-ui, sans-serif\" fill=\"");
  out.Write(kCaptionFill);
  out.Write("\">");
  exporttext::WriteXmlText(out, title);
  if (frame) {
    out.Write(" \xC2\xB7 frame ");
    exporttext::WriteInt(out, *frame);
  }
  out.Write(" \xC2\xB7 time ");
  exporttext::WriteInt(out, time);
  out.Write("</text>\n");
}

void WriteSvgEnd(OutputBuffer& out) { out.Write("</svg>\n"); }

}  // namespace

void WriteResultSvg(OutputBuffer& out, const BuildResult& r, const SvgOptions& o) {
  const PoolLease lease;
  PiecePool& pool = *lease;
  std::vector<bool> drawn;
  const Frame own = FrameOf(pool, r, o, drawn);
  const Layout l = LayoutOf(o.view.value_or(own), o);
  const std::string title = o.title.empty() ? DefaultTitle(r) : o.title;

  WriteSvgStart(out, l, title, r.time);
  if (o.background) WriteBackground(out, l);
  if (o.grid) WriteGrid(out, l);
  WriteCurveLayers(out, pool, r, o, l, drawn);
  if (o.caption) WriteCaption(out, l, title, o.frame, r.time);
  WriteSvgEnd(out);
}

SvgAnimation::SvgAnimation(OutputBuffer& out, const SvgOptions& o, long long frames, double frameRate, std::string title)
    : out_(out), o_(o), frames_(frames), frameRate_(frameRate), title_(std::move(title)) {
  assert(o.view && frames >= 1 && frameRate > 0);
}

void SvgAnimation::AddFrame(const BuildResult& r, long long frame) {
  assert(at_ < frames_);
  const Layout l = LayoutOf(*o_.view, o_);
  if (at_ == 0) {
    if (title_.empty()) title_ = DefaultTitle(r);
    WriteSvgStart(out_, l, title_, std::nullopt);
    if (o_.background) WriteBackground(out_, l);
    if (o_.grid) WriteGrid(out_, l);
  }
  const PoolLease lease;
  std::vector<bool> drawn;
  FrameOf(*lease, r, o_, drawn);
  const std::string suffix = "-" + std::to_string(frame);
  WriteFrameGroupStart(out_, at_, frames_, frameRate_, suffix);
  WriteCurveLayers(out_, *lease, r, o_, l, drawn, suffix);
  if (o_.caption) WriteCaption(out_, l, title_, frame, r.time);
  out_.Write("</g>\n");
  ++at_;
}

void SvgAnimation::End() {
  assert(at_ == frames_ && !title_.empty());
  WriteSvgEnd(out_);
}

ViewBounds ResultSvgBounds(const BuildResult& r, const SvgOptions& o) {
  const PoolLease lease;
  std::vector<bool> drawn;
  return FrameOf(*lease, r, o, drawn);
}

}  // namespace tressor
