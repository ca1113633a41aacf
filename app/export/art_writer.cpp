// The artwork picture: the svg element framed in the sources' coordinates or as a top view,
// then each object's copies as paths with their presentation.

#include "app/export/art_writer.h"

#include <algorithm>
#include <cassert>
#include <cfloat>
#include <cmath>
#include <set>
#include <string>
#include <string_view>

#include "app/export/animation_frames.h"
#include "app/export/writer_text.h"
#include "host/geometry/spline3d.h"

namespace tressor {

namespace {

// A name as CSS and XML take it (art_writer.h).
std::string Token(std::string_view name) {
  std::string t;
  for (char c : name) {
    // Plain char may be signed, so without the cast a UTF-8 byte would compare as negative and be
    // replaced. Kept bytes leave non-ASCII names whole; "2 tone" becomes "_2_tone".
    const auto u = static_cast<unsigned char>(c);
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || u >= 0x80;
    t += keep ? c : '_';
  }
  if (t.empty() || (t[0] >= '0' && t[0] <= '9') || t[0] == '-') t.insert(t.begin(), '_');
  return t;
}

// The objects' names made tokens, a repeated one numbered.
std::vector<std::string> ObjectTokens(const BuildResult& r) {
  std::vector<std::string> out;
  std::set<std::string> used;
  for (const ObjectResult& obj : r.objects) {
    std::string t = Token(obj.name);
    // The insert both tests a token and claims it, so numbering goes on until a free one turns up:
    // the names "a", "a", "a-2" give "a", "a-2", "a-2-2".
    for (int n = 2; !used.insert(t).second; ++n) t = Token(obj.name) + "-" + std::to_string(n);
    out.push_back(t);
  }
  return out;
}

// Scene (x, y) to picture coordinates: x / scale, -y / scale; false when either is beyond
// the float range (or not a number).
struct PictureMap {
  double kx = 1.0, ky = -1.0;
  bool operator()(const Point3& p, float* xy) const {
    const double x = p.x * kx, y = p.y * ky;
    // Written as a negated <= so that NaN, which fails every comparison, is refused too. The test
    // comes before the casts because converting a double beyond the float range is undefined. On
    // false, xy is left untouched.
    if (!(std::fabs(x) <= FLT_MAX && std::fabs(y) <= FLT_MAX)) return false;
    xy[0] = static_cast<float>(x);
    xy[1] = static_cast<float>(y);
    return true;
  }
};

PictureMap MapOf(const Artwork& art) {
  // A zero or non-finite scale counts as 1, which keeps the divisions below finite for ordinary
  // scales. With scale 2 in source coordinates, scene point (10, 6) lands at (5, -3); for the top
  // view the scale is ignored.
  const double s = art.sourceCoordinates && std::isfinite(art.scale) && art.scale != 0.0 ? art.scale : 1.0;
  return {1.0 / s, -1.0 / s};
}

// A spline is drawn when it has a segment and every control point of it is finite, in
// picture coordinates.
bool Drawable(const Spline3D* s, const Matrix3& tm, const PictureMap& map) {
  if (s == nullptr || s->Segments() == 0) return false;
  for (int i = 0; i < s->Segments(); ++i) {
    // Tests the same transformed points, handles included, that WritePathData will write, since
    // that function relies on each of them mapping.
    const BezierSegment b = s->GetSegment(i);
    for (const Point3& p : {b.p0, b.p1, b.p2, b.p3}) {
      float xy[2];
      if (!map(tm.PointTransform(p), xy)) return false;
    }
  }
  return true;
}

// Call only for a spline that Drawable accepted with the same matrix and map. One M gives the
// start; each later segment begins where the previous C ended, so its p0 is not written.
void WritePathData(OutputBuffer& out, const Spline3D& s, const Matrix3& tm, const PictureMap& map) {
  const auto point = [&](const Point3& p) {  // the spline is drawable: every point maps
    float xy[2] = {0.0f, 0.0f};
    // The mapping stands outside the assert because it fills xy and must still run when asserts
    // are compiled out.
    [[maybe_unused]] const bool mapped = map(tm.PointTransform(p), xy);
    assert(mapped);
    exporttext::WriteFloat(out, xy[0]);
    out.Put(' ');
    exporttext::WriteFloat(out, xy[1]);
  };
  for (int i = 0; i < s.Segments(); ++i) {
    const BezierSegment b = s.GetSegment(i);
    if (i == 0) {
      out.Write("M ");
      point(b.p0);
    }
    out.Write(" C ");
    point(b.p1);
    out.Put(' ');
    point(b.p2);
    out.Put(' ');
    point(b.p3);
  }
  // Z makes the outline a closed one, so that a stroke gets a join at the start point instead of
  // two line ends.
  if (s.Closed()) out.Write(" Z");
}

void WriteColour(OutputBuffer& out, const svg::Rgba& c) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.Put('#');
  for (double v : {c.r, c.g, c.b}) {
    // Non-finite channels are replaced first, because clamp would pass NaN through. The result
    // stays in 0 to 255, so both hex digits index inside kHex: 0.5 gives 127.5, rounded to 128,
    // written "80".
    const int byte = static_cast<int>(std::lround(std::clamp(std::isfinite(v) ? v : 0.0, 0.0, 1.0) * 255.0));
    out.Put(kHex[byte >> 4]);
    out.Put(kHex[byte & 15]);
  }
}

// An opacity to four decimals, written only below 1.
void WriteOpacity(OutputBuffer& out, std::string_view name, double v) {
  // Rounding comes before the test, so 0.99996 becomes 1 and is left out, while 0.99994 is written
  // as 0.9999. A non-finite value counts as opaque.
  const double rounded = std::round(std::clamp(std::isfinite(v) ? v : 1.0, 0.0, 1.0) * 1e4) / 1e4;
  if (rounded >= 1.0) return;
  out.Put(' ');
  out.Write(name);
  out.Write("=\"");
  exporttext::WriteDouble(out, rounded);
  out.Put('"');
}

void WritePaint(OutputBuffer& out, std::string_view name, const svg::Paint& p, double opacity) {
  out.Put(' ');
  out.Write(name);
  out.Write("=\"");
  if (p.none) out.Write("none");
  else WriteColour(out, p.colour);
  out.Put('"');
  // The "#rrggbb" form has no room for alpha, so it goes into the opacity: alpha 0.5 with opacity
  // 0.5 gives 0.25.
  if (!p.none) WriteOpacity(out, std::string(name) + "-opacity", p.colour.a * opacity);
}

void WritePresentation(OutputBuffer& out, const svg::Style& s) {
  WritePaint(out, "fill", s.fill, s.fillOpacity);
  WritePaint(out, "stroke", s.stroke, s.strokeOpacity);
  if (!s.stroke.none) {
    out.Write(" stroke-width=\"");
    // The cap lies just under the largest float, so the cast below cannot overflow. Negative
    // widths become 0 and non-finite ones 1.
    const double w = std::isfinite(s.strokeWidth) ? std::clamp(s.strokeWidth, 0.0, 3.0e38) : 1.0;
    exporttext::WriteFloat(out, static_cast<float>(w));
    out.Put('"');
  }
  WriteOpacity(out, "opacity", s.opacity);
}

// One object's group: `suffix` ends every id (a frame's "-N" in an animation).
void WriteObject(OutputBuffer& out, const ObjectResult& obj, const std::vector<CopyArt>& copies, const std::string& token,
                 const PictureMap& map, std::string_view suffix) {
  out.Write("<g id=\"");
  exporttext::WriteXmlText(out, token);
  out.Write(suffix);
  out.Write("\">\n");
  const int count = obj.shape ? obj.shape->SplineCount() : 0;
  for (int i = 0; i < count; ++i) {
    const Spline3D* s = obj.shape->GetSpline(i);
    if (!Drawable(s, obj.transform, map)) {
      // Drawable fails for want of segments or for a bad point; only the second leaves a note.
      // Either way i moves on, so later copies keep their index in the ids.
      if (s != nullptr && s->Segments() > 0) {
        out.Write("<!-- copy ");
        exporttext::WriteInt(out, i);
        out.Write(" left out: non-finite points -->\n");
      }
      continue;
    }
    static const CopyArt kNone{};
    // A copy without an entry is drawn with CopyArt's defaults: as a key copy with no source
    // classes.
    const CopyArt& art = static_cast<size_t>(i) < copies.size() ? copies[static_cast<size_t>(i)] : kNone;
    out.Write("<path id=\"");
    exporttext::WriteXmlText(out, token);
    out.Write("-copy-");
    exporttext::WriteInt(out, i);
    out.Write(suffix);
    out.Write("\" class=\"object-");
    exporttext::WriteXmlText(out, token);
    out.Write(" copy-");
    exporttext::WriteInt(out, i);
    out.Write(art.key ? " key" : " morph");
    for (const std::string& source : art.sources) {
      out.Write(" source-");
      // A class list is split at spaces, so the raw name could fall apart into several classes;
      // the token cannot.
      exporttext::WriteXmlText(out, Token(source));
    }
    out.Write("\" d=\"");
    WritePathData(out, *s, obj.transform, map);
    out.Put('"');
    WritePresentation(out, art.style);
    out.Write("/>\n");
  }
  out.Write("</g>\n");
}

void Attr(OutputBuffer& out, std::string_view name, std::string_view value) {
  if (value.empty()) return;
  out.Put(' ');
  out.Write(name);
  out.Write("=\"");
  exporttext::WriteXmlText(out, value);
  out.Put('"');
}

void NumberAttr(OutputBuffer& out, std::string_view name, double v) {
  out.Put(' ');
  out.Write(name);
  out.Write("=\"");
  exporttext::WriteDouble(out, v);
  out.Put('"');
}

// The svg element: framed by the sources' file, or around `bounds` (scene units, the top
// view's box) mapped into the picture.
void WriteSvgStart(OutputBuffer& out, const Artwork& art, ViewBounds bounds, const SvgOptions& o) {
  out.Write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"");
  // One of the three is enough to take over the file's frame, and the bounds then go unused.
  // preserveAspectRatio alone does not count.
  if (art.sourceCoordinates && !(art.width.empty() && art.height.empty() && art.viewBox.empty())) {
    Attr(out, "width", art.width);
    Attr(out, "height", art.height);
    Attr(out, "viewBox", art.viewBox);
    Attr(out, "preserveAspectRatio", art.preserveAspectRatio);
    out.Write(">\n");
    return;
  }
  if (bounds.Empty()) bounds = ViewBounds{-1, -1, 1, 1};
  const PictureMap map = MapOf(art);
  // The box in picture coordinates (a negative scale turns it over).
  double x0 = bounds.minX * map.kx, x1 = bounds.maxX * map.kx, y0 = bounds.minY * map.ky, y1 = bounds.maxY * map.ky;
  // With a positive scale y turns over: minY 0 and maxY 10 at scale 1 give 0 and -10, swapped to
  // run from -10 to 0. A negative scale turns x over instead.
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  double w = x1 - x0, h = y1 - y0;
  // The floor keeps the extent above zero for a drawing that is a single point, and grows with the
  // distance from the origin: at x = 1000 it is 0.001.
  const double e = std::max({w, h, 1e-6 * std::max({1.0, std::fabs(x0), std::fabs(y0)})});
  if (art.sourceCoordinates) {
    // In the sources' user units, which are pixels: a small margin around the drawing.
    const double pad = 0.02 * e;
    x0 -= pad, y0 -= pad, w += 2 * pad, h += 2 * pad;
    NumberAttr(out, "width", w);
    NumberAttr(out, "height", h);
  } else {
    // The margin is held to a quarter of the width, so at least half stays for the drawing and the
    // divisor below is positive. For width 800, margin 20 and a box 380 by 190, a pixel is 0.5
    // units, the pad 10, and the picture 800 by 420 pixels.
    const int widthPx = std::max(o.width, 64), marginPx = std::clamp(o.margin, 0, widthPx / 4);
    const double perPx = e / (widthPx - 2 * marginPx), pad = marginPx * perPx;
    x0 -= pad, y0 -= pad, w += 2 * pad, h += 2 * pad;
    NumberAttr(out, "width", widthPx);
    NumberAttr(out, "height", std::ceil(h / perPx));
  }
  out.Write(" viewBox=\"");
  const double box[4] = {x0, y0, w, h};
  for (int i = 0; i < 4; ++i) {
    if (i > 0) out.Put(' ');
    exporttext::WriteDouble(out, box[i]);
  }
  out.Write("\">\n");
}

void WriteObjects(OutputBuffer& out, const BuildResult& r, const Artwork& art, std::string_view suffix) {
  const PictureMap map = MapOf(art);
  const std::vector<std::string> tokens = ObjectTokens(r);
  static const std::vector<CopyArt> kNoCopies;
  for (size_t i = 0; i < r.objects.size(); ++i)
    WriteObject(out, r.objects[i], i < art.objects.size() ? art.objects[i] : kNoCopies, tokens[i], map, suffix);
}

// The shapes alone, for framing.
SvgOptions ShapesOnly(SvgOptions o) {
  o.overlays = false;
  return o;
}

}  // namespace

void WriteArtSvg(OutputBuffer& out, const BuildResult& r, const Artwork& art, const SvgOptions& o) {
  // A view in the options takes precedence over the measured box. Overlays are switched off for
  // measuring because this picture draws none.
  WriteSvgStart(out, art, o.view.value_or(ResultSvgBounds(r, ShapesOnly(o))), o);
  WriteObjects(out, r, art, "");
  out.Write("</svg>\n");
}

ArtAnimation::ArtAnimation(OutputBuffer& out, const SvgOptions& o, long long frames, double frameRate)
    : out_(out), o_(o), frames_(frames), frameRate_(frameRate) {
  // The view is required because AddFrame dereferences it. The buffer is held by reference and
  // must outlive this object; the options are copied.
  assert(o.view && frames >= 1 && frameRate > 0);
}

void ArtAnimation::AddFrame(const BuildResult& r, const Artwork& art, long long frame) {
  assert(at_ < frames_);
  // The svg element waits for the first frame because its attributes come from that frame's
  // artwork; later frames cannot change the framing.
  if (at_ == 0) WriteSvgStart(out_, art, *o_.view, o_);
  // The frame number only names things, while at_ sets the time slot: frames 10 and 15 added in
  // turn fill slots 0 and 1. The suffix keeps ids apart between frames.
  const std::string suffix = "-" + std::to_string(frame);
  WriteFrameGroupStart(out_, at_, frames_, frameRate_, suffix);
  WriteObjects(out_, r, art, suffix);
  out_.Write("</g>\n");
  ++at_;
}

void ArtAnimation::End() {
  // The time slots were worked out from frames_, so exactly that many AddFrame calls must come
  // first, or part of the loop would show nothing.
  assert(at_ == frames_);
  out_.Write("</svg>\n");
}

}  // namespace tressor
