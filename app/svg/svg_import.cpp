#include "app/svg/svg_import.h"

#include <fmt/format.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <pugixml.hpp>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/svg/number.h"
#include "app/svg/path_data.h"
#include "app/svg/transform_list.h"
#include "host/base/input_file.h"

namespace tressor::svg {

namespace {

using detail::NumberStatus;

constexpr double kKappa = 0.55228474983079339840;  // 4/3 (sqrt 2 - 1): quarter circle handles
constexpr const char* kSvgNamespace = "http://www.w3.org/2000/svg";

enum class Kind { kSkip, kContainer, kNestedSvg, kUse, kPath, kRect, kCircle, kEllipse, kLine, kPolyline, kPolygon };

// The size that percentages refer to.
struct Viewport {
  double w = 0.0, h = 0.0;
  bool known = false;
};

enum class Axis { kX, kY, kOther };

// A use's width and height, which replace those of the svg or symbol it draws.
struct UseSize {
  double w = 0.0, h = 0.0;
  bool hasW = false, hasH = false;
};

class Importer {
 public:
  Importer(std::string_view xml, const SvgOptions& options) : xml_(xml), options_(options) {}

  bool Run(BezierShape& out, std::string* error, SkippedElements* skipped, SvgArtwork* artwork) {
    styled_ = artwork != nullptr;
    if (!Import()) {
      if (error) *error = std::move(failure_);
      return false;
    }
    if (skipped) *skipped = skipped_;
    if (artwork) {
      assert(styles_.size() == splines_.size());
      artwork->styles = std::move(styles_);
      artwork->width = root_.attribute("width").value();
      artwork->height = root_.attribute("height").value();
      artwork->viewBox = root_.attribute("viewBox").value();
      artwork->preserveAspectRatio = root_.attribute("preserveAspectRatio").value();
    }
    out.NewShape();
    for (Spline3D& s : splines_) out.AddSpline(new Spline3D(std::move(s)));
    out.UpdateSels();
    return true;
  }

 private:
  bool Fail(std::string message) {
    failure_ = std::move(message);
    return false;
  }

  size_t LineOf(ptrdiff_t offset) const {
    if (offset < 0) return 0;
    const size_t end = std::min(static_cast<size_t>(offset), xml_.size());
    return 1 + static_cast<size_t>(std::count(xml_.begin(), xml_.begin() + static_cast<ptrdiff_t>(end), '\n'));
  }

  // "element <path id="a"> (line 3)"
  std::string Where(pugi::xml_node n) const {
    std::string s = fmt::format("element <{}", n.name());
    if (pugi::xml_attribute id = n.attribute("id")) s += fmt::format(" id=\"{}\"", id.value());
    s += '>';
    if (size_t line = LineOf(n.offset_debug())) s += fmt::format(" (line {})", line);
    return s;
  }

  bool FailAttr(pugi::xml_node n, const char* attr, const PathError& e) {
    return Fail(fmt::format("{}, {} offset {}: {}", Where(n), attr, e.offset, e.what));
  }
  bool FailRange(pugi::xml_node n) { return Fail(Where(n) + ": coordinates out of range"); }

  // The element's name without the SVG namespace prefix; empty for other namespaces.
  std::string_view LocalName(pugi::xml_node n) const {
    std::string_view name = n.name();
    if (prefix_.empty()) return name.find(':') == std::string_view::npos ? name : std::string_view();
    if (name.size() > prefix_.size() && name.substr(0, prefix_.size()) == prefix_) return name.substr(prefix_.size());
    return {};
  }

  // `named`: the element asked for by id; `instanced`: the element a use draws.
  Kind KindOf(pugi::xml_node n, bool named, bool instanced) const {
    const std::string_view name = LocalName(n);
    if (name == "path") return Kind::kPath;
    if (name == "g" || name == "a") return Kind::kContainer;
    if (name == "svg") return n == root_ ? Kind::kContainer : Kind::kNestedSvg;
    if (name == "rect") return Kind::kRect;
    if (name == "circle") return Kind::kCircle;
    if (name == "ellipse") return Kind::kEllipse;
    if (name == "line") return Kind::kLine;
    if (name == "polyline") return Kind::kPolyline;
    if (name == "polygon") return Kind::kPolygon;
    if (name == "use") return Kind::kUse;
    // A symbol draws only through a use, as a nested svg would.
    if (instanced && name == "symbol") return Kind::kNestedSvg;
    // Never drawn by themselves, but imported when asked for by id.
    if (named && (name == "defs" || name == "symbol" || name == "clipPath" || name == "mask")) return Kind::kContainer;
    return Kind::kSkip;
  }

  // The element's own transform; `singular` when it cannot be inverted (nothing is drawn).
  bool OwnTransform(pugi::xml_node n, Affine& m, bool& singular) {
    m = Affine{};
    singular = false;
    pugi::xml_attribute t = n.attribute("transform");
    if (!t) return true;
    PathError e;
    if (!ParseTransformList(t.value(), m, &e)) return FailAttr(n, "transform", e);
    singular = m.Det() == 0.0;
    return true;
  }

  // A length attribute in user units. Absent: `value` keeps the default, `present` false.
  bool Length(pugi::xml_node n, const char* attr, Axis axis, const Viewport& vp, double& value, bool* present = nullptr) {
    pugi::xml_attribute a = n.attribute(attr);
    if (present) *present = static_cast<bool>(a);
    if (!a) return true;
    const std::string_view s = a.value();
    size_t i = 0;
    detail::SkipWsp(s, i);
    const size_t at = i;
    double v = 0.0;
    switch (detail::ScanNumber(s, i, v)) {
      case NumberStatus::kOk: break;
      case NumberStatus::kRange: return FailAttr(n, attr, PathError{at, "number out of range"});
      case NumberStatus::kNone: return FailAttr(n, attr, PathError{at, "expected a length"});
    }
    size_t end = s.size();
    while (end > i && detail::IsWsp(s[end - 1])) --end;
    const std::string_view unit = s.substr(i, end - i);
    double factor = 1.0;
    if (unit.empty() || unit == "px") factor = 1.0;
    else if (unit == "pt") factor = 96.0 / 72.0;
    else if (unit == "pc") factor = 16.0;
    else if (unit == "mm") factor = 96.0 / 25.4;
    else if (unit == "cm") factor = 96.0 / 2.54;
    else if (unit == "in") factor = 96.0;
    else if (unit == "em") factor = 16.0;
    else if (unit == "ex") factor = 8.0;
    else if (unit == "%") {
      if (!vp.known) return FailAttr(n, attr, PathError{i, "a percentage needs a viewport size"});
      const double ref = axis == Axis::kX   ? vp.w
                         : axis == Axis::kY ? vp.h
                                            : std::sqrt((vp.w * vp.w + vp.h * vp.h) / 2.0);
      factor = ref / 100.0;
    } else {
      return FailAttr(n, attr, PathError{i, "expected a unit (px, pt, pc, mm, cm, in, em, ex or %)"});
    }
    value = v * factor;
    return true;
  }

  // A length that must not be negative.
  bool Size(pugi::xml_node n, const char* attr, Axis axis, const Viewport& vp, double& value, bool* present = nullptr) {
    if (!Length(n, attr, axis, vp, value, present)) return false;
    if (value < 0.0) return FailAttr(n, attr, PathError{0, "negative length"});
    return true;
  }

  // Numbers of a viewBox: min-x, min-y, width, height; false with the failure set.
  bool ViewBox(pugi::xml_node n, double vb[4], bool& present) {
    pugi::xml_attribute a = n.attribute("viewBox");
    present = static_cast<bool>(a);
    if (!a) return true;
    const std::string_view s = a.value();
    size_t i = 0;
    detail::SkipWsp(s, i);
    for (int k = 0; k < 4; ++k) {
      if (k > 0) detail::SkipCommaWsp(s, i);
      switch (detail::ScanNumber(s, i, vb[k])) {
        case NumberStatus::kOk: break;
        case NumberStatus::kRange: return FailAttr(n, "viewBox", PathError{i, "number out of range"});
        case NumberStatus::kNone: return FailAttr(n, "viewBox", PathError{i, "expected a number"});
      }
    }
    detail::SkipWsp(s, i);
    if (i != s.size()) return FailAttr(n, "viewBox", PathError{i, "expected the end after four numbers"});
    if (!(vb[2] > 0.0 && vb[3] > 0.0)) return FailAttr(n, "viewBox", PathError{0, "width and height must be positive"});
    return true;
  }

  // The viewport of the outermost svg, for percentages.
  bool RootViewport(Viewport& vp) {
    double vb[4];
    bool hasViewBox = false;
    if (!ViewBox(root_, vb, hasViewBox)) return false;
    if (hasViewBox) {
      vp = {vb[2], vb[3], true};
      return true;
    }
    // The size only serves percentages: one that does not read as an absolute length
    // (a percentage of the window, "auto", a typo) leaves the viewport unknown.
    double w = 0.0, h = 0.0;
    bool hasW = false, hasH = false;
    const Viewport none;
    const bool read = Length(root_, "width", Axis::kOther, none, w, &hasW) &&
                      Length(root_, "height", Axis::kOther, none, h, &hasH);
    failure_.clear();
    vp = {w, h, read && hasW && hasH && w > 0.0 && h > 0.0};
    return true;
  }

  // What a nested svg (or a symbol a use draws) does to its content: `child` maps it into
  // the parent's user space (`ctm` being the element's own), `childVp` is its viewport; `draw`
  // false when its size is 0. `use` gives the width and height of the use that draws it.
  bool NestedSvg(pugi::xml_node n, const Affine& ctm, const Viewport& vp, const UseSize& use, Affine& child,
                 Viewport& childVp, bool& draw) {
    double x = 0.0, y = 0.0, w = vp.w, h = vp.h;
    bool hasW = false, hasH = false;
    if (!Length(n, "x", Axis::kX, vp, x) || !Length(n, "y", Axis::kY, vp, y) ||
        !Size(n, "width", Axis::kX, vp, w, &hasW) || !Size(n, "height", Axis::kY, vp, h, &hasH))
      return false;
    if (use.hasW) {
      w = use.w;
      hasW = true;
    }
    if (use.hasH) {
      h = use.h;
      hasH = true;
    }
    const bool sized = (hasW || vp.known) && (hasH || vp.known);
    // A zero width or height draws nothing, whether or not the other one is known.
    draw = !((hasW || vp.known) && w == 0.0) && !((hasH || vp.known) && h == 0.0);
    if (!draw) return true;
    double vb[4];
    bool hasViewBox = false;
    if (!ViewBox(n, vb, hasViewBox)) return false;
    Affine place;  // viewBox to viewport, then to (x, y)
    if (hasViewBox) {
      if (!sized) return Fail(Where(n) + ": a viewBox needs the svg's width and height");
      double sx = w / vb[2], sy = h / vb[3];
      double tx = 0.0, ty = 0.0;
      int ax = 1, ay = 1;  // 0 min, 1 mid, 2 max, -1 none
      bool slice = false;
      if (!AspectRatio(n, ax, ay, slice)) return false;
      if (ax >= 0) {
        sx = sy = slice ? std::max(sx, sy) : std::min(sx, sy);
        tx = (w - vb[2] * sx) * ax / 2.0;
        ty = (h - vb[3] * sy) * ay / 2.0;
      }
      place = {sx, 0.0, 0.0, sy, x + tx - vb[0] * sx, y + ty - vb[1] * sy};
      childVp = {vb[2], vb[3], true};
    } else {
      place.e = x;
      place.f = y;
      childVp = {w, h, sized};
    }
    child = place.Then(ctm);
    return true;
  }

  bool AspectRatio(pugi::xml_node n, int& ax, int& ay, bool& slice) {
    pugi::xml_attribute a = n.attribute("preserveAspectRatio");
    if (!a) return true;
    std::string_view s = a.value();
    size_t i = 0;
    auto word = [&]() {
      detail::SkipWsp(s, i);
      const size_t from = i;
      while (i < s.size() && !detail::IsWsp(s[i])) ++i;
      return s.substr(from, i - from);
    };
    std::string_view align = word();
    if (align == "defer") align = word();
    const std::string_view mode = word();
    const std::string_view rest = word();
    static constexpr std::string_view kAligns[] = {"xMinYMin", "xMidYMin", "xMaxYMin", "xMinYMid", "xMidYMid",
                                                   "xMaxYMid", "xMinYMax", "xMidYMax", "xMaxYMax"};
    bool found = false;
    if (align == "none") {
      ax = ay = -1;
      found = true;
    }
    for (int k = 0; k < 9 && !found; ++k) {
      if (align == kAligns[k]) {
        ax = k % 3;
        ay = k / 3;
        found = true;
      }
    }
    if (!found || !(mode.empty() || mode == "meet" || mode == "slice") || !rest.empty())
      return FailAttr(n, "preserveAspectRatio", PathError{0, "expected an alignment and meet or slice"});
    slice = mode == "slice";
    return true;
  }

  // ----- shapes

  bool Rect(pugi::xml_node n, PathBuilder& b, const Viewport& vp) {
    double x = 0.0, y = 0.0, w = 0.0, h = 0.0, rx = 0.0, ry = 0.0;
    bool hasRx = false, hasRy = false;
    if (!Length(n, "x", Axis::kX, vp, x) || !Length(n, "y", Axis::kY, vp, y) || !Size(n, "width", Axis::kX, vp, w) ||
        !Size(n, "height", Axis::kY, vp, h) || !Size(n, "rx", Axis::kX, vp, rx, &hasRx) ||
        !Size(n, "ry", Axis::kY, vp, ry, &hasRy))
      return false;
    if (w == 0.0 || h == 0.0) return true;
    if (hasRx && !hasRy) ry = rx;
    if (hasRy && !hasRx) rx = ry;
    rx = std::min(rx, w / 2.0);
    ry = std::min(ry, h / 2.0);
    bool ok = true;
    if (rx == 0.0 || ry == 0.0) {
      b.MoveTo(x, y);
      ok = b.LineTo(x + w, y) && b.LineTo(x + w, y + h) && b.LineTo(x, y + h);
    } else {
      // Clockwise on screen from the top edge; straight sides only where they have length.
      const double kx = kKappa * rx, ky = kKappa * ry;
      // w - rx is exact when rx is half of w, so r == l (and bt == t) exactly then.
      const double l = x + rx, r = x + (w - rx), t = y + ry, bt = y + (h - ry);
      b.MoveTo(l, y);
      ok = (r == l || b.LineTo(r, y)) && b.CubicTo(r + kx, y, x + w, t - ky, x + w, t) &&
           (bt == t || b.LineTo(x + w, bt)) && b.CubicTo(x + w, bt + ky, r + kx, y + h, r, y + h) &&
           (r == l || b.LineTo(l, y + h)) && b.CubicTo(l - kx, y + h, x, bt + ky, x, bt) &&
           (bt == t || b.LineTo(x, t)) && b.CubicTo(x, t - ky, l - kx, y, l, y);
    }
    b.Close();
    return ok || FailRange(n);
  }

  bool Ellipse(pugi::xml_node n, PathBuilder& b, const Viewport& vp, bool circle) {
    double cx = 0.0, cy = 0.0, rx = 0.0, ry = 0.0;
    bool hasRx = false, hasRy = false;
    if (!Length(n, "cx", Axis::kX, vp, cx) || !Length(n, "cy", Axis::kY, vp, cy)) return false;
    if (circle) {
      if (!Size(n, "r", Axis::kOther, vp, rx)) return false;
      ry = rx;
    } else {
      if (!Size(n, "rx", Axis::kX, vp, rx, &hasRx) || !Size(n, "ry", Axis::kY, vp, ry, &hasRy)) return false;
      if (hasRx && !hasRy) ry = rx;
      if (hasRy && !hasRx) rx = ry;
    }
    if (rx == 0.0 || ry == 0.0) return true;
    // From (cx + rx, cy) through (cx, cy + ry): the direction SVG draws circles in.
    const double kx = kKappa * rx, ky = kKappa * ry;
    b.MoveTo(cx + rx, cy);
    const bool ok = b.CubicTo(cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry) &&
                    b.CubicTo(cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy) &&
                    b.CubicTo(cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry) &&
                    b.CubicTo(cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy);
    b.Close();
    return ok || FailRange(n);
  }

  bool Line(pugi::xml_node n, PathBuilder& b, const Viewport& vp) {
    double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
    if (!Length(n, "x1", Axis::kX, vp, x1) || !Length(n, "y1", Axis::kY, vp, y1) ||
        !Length(n, "x2", Axis::kX, vp, x2) || !Length(n, "y2", Axis::kY, vp, y2))
      return false;
    b.MoveTo(x1, y1);
    return b.LineTo(x2, y2) || FailRange(n);
  }

  bool Poly(pugi::xml_node n, PathBuilder& b, bool closed) {
    const std::string_view s = n.attribute("points").value();
    size_t i = 0, count = 0;
    double x = 0.0;
    bool ok = true;
    detail::SkipWsp(s, i);
    while (i < s.size()) {
      double v = 0.0;
      switch (detail::ScanNumber(s, i, v)) {
        case NumberStatus::kOk: break;
        case NumberStatus::kRange: return FailAttr(n, "points", PathError{i, "number out of range"});
        case NumberStatus::kNone: return FailAttr(n, "points", PathError{i, "expected a number"});
      }
      if (count % 2 == 0) {
        x = v;
      } else if (count == 1) {
        b.MoveTo(x, v);
      } else {
        ok = ok && b.LineTo(x, v);
      }
      ++count;
      if (detail::SkipCommaWsp(s, i) && i == s.size()) return FailAttr(n, "points", PathError{i, "expected a number"});
    }
    if (count % 2 != 0) return FailAttr(n, "points", PathError{i, "expected a number"});
    if (closed) b.Close();
    return ok || FailRange(n);
  }

  bool Shape(pugi::xml_node n, Kind kind, const Affine& ctm, const Viewport& vp) {
    if (kind == Kind::kPath) {
      PathError e;
      return ParsePathData(n.attribute("d").value(), ctm, splines_, &e) || FailAttr(n, "d", e);
    }
    PathBuilder b(splines_, ctm);
    bool ok = false;
    switch (kind) {
      case Kind::kRect: ok = Rect(n, b, vp); break;
      case Kind::kCircle: ok = Ellipse(n, b, vp, true); break;
      case Kind::kEllipse: ok = Ellipse(n, b, vp, false); break;
      case Kind::kLine: ok = Line(n, b, vp); break;
      case Kind::kPolyline: ok = Poly(n, b, false); break;
      case Kind::kPolygon: ok = Poly(n, b, true); break;
      default: break;
    }
    if (ok) b.Finish();
    return ok;
  }

  // An element to import, under the map and viewport its parent gives.
  struct Frame {
    pugi::xml_node node;
    Affine ctm;  // the parent's content map
    Viewport vp;
    size_t uses = 0;         // how many use copies hold it
    bool instanced = false;  // the element a use draws, with the use's size
    UseSize useSize;
    Style style;  // the parent's, when the import keeps styles
  };

  // A use being drawn, and the element it draws.
  struct Copy {
    pugi::xml_node use, target;
  };

  // Imports `start` (under the map and viewport its parent gives) and what it holds, in
  // document order, with an explicit stack. A use pushes the element it refers to, so its
  // copy is read where the use stands; `copies_` holds the uses around the element being read.
  bool Walk(pugi::xml_node start, const Affine& parentCtm, const Viewport& parentVp, bool named,
            const Style& parentStyle) {
    std::vector<Frame> stack{{start, parentCtm, parentVp, 0, false, UseSize{}, parentStyle}};
    while (!stack.empty()) {
      const Frame f = stack.back();
      stack.pop_back();
      // The copies that held the frames read before this one and do not hold it are done.
      while (copies_.size() > f.uses) {
        drawing_.erase(copies_.back().target.internal_object());
        copies_.pop_back();
      }
      if (f.uses > 0 && ++copiedElements_ > kMaxUseCopies)
        return Fail(fmt::format("{}: its copy and the uses inside it repeat more than {} elements", Where(copies_[0].use),
                                kMaxUseCopies));
      const Kind kind = KindOf(f.node, named && f.uses == 0 && f.node == start, f.instanced);
      if (kind == Kind::kSkip) {
        skipped_.Add(LocalName(f.node));
        continue;
      }
      Affine own;
      bool singular = false;
      if (!OwnTransform(f.node, own, singular)) return false;
      if (singular) continue;
      const Affine ctm = own.Then(f.ctm);
      const Style style = styled_ ? StyleOf(f.node, f.style, f.vp) : Style{};
      if (kind == Kind::kUse) {
        if (!Use(f, ctm, style, stack)) return false;
        continue;
      }
      if (kind != Kind::kContainer && kind != Kind::kNestedSvg) {
        if (f.uses > 0) {
          const char* data = kind == Kind::kPath ? "d" : "points";
          copiedBytes_ += std::strlen(f.node.attribute(data).value());
          if (copiedBytes_ > kMaxUseCopyBytes)
            return Fail(fmt::format("{}: its copy and the uses inside it repeat more than {} bytes of path data and points",
                                    Where(copies_[0].use), kMaxUseCopyBytes));
        }
        const size_t before = splines_.size();
        if (!Shape(f.node, kind, ctm, f.vp)) {
          splines_.resize(before);
          return false;
        }
        if (styled_) {
          // The width in the root's user units: scaled as the element's transforms scale it.
          Style drawn = style;
          drawn.strokeWidth *= std::sqrt(std::fabs(ctm.Det())) / std::fabs(static_cast<double>(options_.scale));
          if (!std::isfinite(drawn.strokeWidth)) drawn.strokeWidth = style.strokeWidth;
          styles_.resize(splines_.size(), drawn);
        }
        continue;
      }
      Affine child = ctm;
      Viewport childVp = f.vp;
      bool draw = true;
      if (kind == Kind::kNestedSvg && !NestedSvg(f.node, ctm, f.vp, f.useSize, child, childVp, draw)) return false;
      if (!draw) continue;
      for (pugi::xml_node c = f.node.last_child(); c; c = c.previous_sibling())
        if (c.type() == pugi::node_element) stack.push_back({c, child, childVp, f.uses, false, UseSize{}, style});
    }
    return true;
  }

  // A use (its own transform in `ctm`): pushes the element it refers to, moved by x, y.
  bool Use(const Frame& f, const Affine& ctm, const Style& style, std::vector<Frame>& stack) {
    pugi::xml_node target;
    if (!UseTarget(f.node, target)) return false;
    if (!target) return true;
    if (drawing_.count(target.internal_object()) != 0)
      return Fail(fmt::format("{}: href \"#{}\" names this use or an element around it, so its copy would never end",
                              Where(f.node), target.attribute("id").value()));
    double x = 0.0, y = 0.0;
    UseSize size;
    if (!Length(f.node, "x", Axis::kX, f.vp, x) || !Length(f.node, "y", Axis::kY, f.vp, y) ||
        !Size(f.node, "width", Axis::kX, f.vp, size.w, &size.hasW) ||
        !Size(f.node, "height", Axis::kY, f.vp, size.h, &size.hasH))
      return false;
    copies_.push_back({f.node, target});
    drawing_.insert(target.internal_object());
    const Affine moved{1.0, 0.0, 0.0, 1.0, x, y};
    stack.push_back({target, moved.Then(ctm), f.vp, f.uses + 1, true, size, style});
    return true;
  }

  // The element named by a use's href (or xlink:href) "#id"; none when it names nothing.
  bool UseTarget(pugi::xml_node use, pugi::xml_node& target) {
    pugi::xml_attribute a = use.attribute("href");
    if (!a) a = use.attribute("xlink:href");
    std::string_view ref = a.value();
    while (!ref.empty() && detail::IsWsp(ref.front())) ref.remove_prefix(1);
    while (!ref.empty() && detail::IsWsp(ref.back())) ref.remove_suffix(1);
    target = {};
    if (ref.empty()) return true;
    if (ref.front() != '#')
      return Fail(fmt::format("{}: href \"{}\" is not a reference to an element of this file (\"#id\")", Where(use), ref));
    target = ElementById(ref.substr(1));
    if (!target) return Fail(fmt::format("{}: href \"{}\": no element with id \"{}\"", Where(use), ref, ref.substr(1)));
    return true;
  }

  // The first element with the id, in document order.
  pugi::xml_node ElementById(std::string_view id) {
    if (!idsRead_) {
      idsRead_ = true;
      pugi::xml_node n = root_;
      while (n) {
        if (n.type() == pugi::node_element)
          if (pugi::xml_attribute a = n.attribute("id")) ids_.emplace(a.value(), n);
        if (pugi::xml_node c = n.first_child()) {
          n = c;
          continue;
        }
        while (n && n != root_ && !n.next_sibling()) n = n.parent();
        if (!n || n == root_) break;
        n = n.next_sibling();
      }
    }
    const auto it = ids_.find(id);
    return it == ids_.end() ? pugi::xml_node() : it->second;
  }

  // The map and viewport that the ancestors of `target` give to their content.
  bool AncestorFrame(pugi::xml_node target, Affine& ctm, Viewport& vp, bool& draw, Style& style) {
    std::vector<pugi::xml_node> chain;
    for (pugi::xml_node p = target.parent(); p && p.type() == pugi::node_element; p = p.parent()) chain.push_back(p);
    draw = true;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      Affine own;
      bool singular = false;
      if (!OwnTransform(*it, own, singular)) return false;
      if (singular) {
        draw = false;
        return true;
      }
      const Affine elementCtm = own.Then(ctm);
      ctm = elementCtm;
      if (styled_) style = StyleOf(*it, style, vp);
      if (*it != root_ && LocalName(*it) == "svg") {
        const Viewport outer = vp;
        if (!NestedSvg(*it, elementCtm, outer, UseSize{}, ctm, vp, draw)) return false;
        if (!draw) return true;
      }
    }
    return true;
  }

  // ----- presentation

  // The rules of every <style> element of the file (CSS, the default type), in document
  // order, wherever they stand.
  void ReadStyleSheets() {
    for (pugi::xml_node n = root_; n;) {
      if (n.type() == pugi::node_element && LocalName(n) == "style") {
        const std::string_view type = n.attribute("type").value();
        if (type.empty() || type == "text/css") {
          std::string text;
          for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) text += c.value();
          sheet_.Add(text);
        }
      } else if (pugi::xml_node c = n.first_child()) {
        n = c;
        continue;
      }
      while (n && n != root_ && !n.next_sibling()) n = n.parent();
      if (!n || n == root_) break;
      n = n.next_sibling();
    }
  }

  // The element's style under its parent's (svg_style.h).
  Style StyleOf(pugi::xml_node n, const Style& parent, const Viewport& vp) const {
    std::vector<Declaration> attributes;
    for (std::string_view property : kStyleProperties)
      if (pugi::xml_attribute a = n.attribute(std::string(property).c_str()))
        attributes.push_back({std::string(property), a.value(), false});
    std::vector<const Declaration*> sheet;
    sheet_.Matching(LocalName(n), n.attribute("id").value(), n.attribute("class").value(), sheet);
    const std::vector<Declaration> inlineStyle = ParseDeclarations(n.attribute("style").value());
    StyleContext context;
    if (vp.known) context.percentBase = std::sqrt((vp.w * vp.w + vp.h * vp.h) / 2.0);
    return CascadeStyle(parent, attributes, sheet, inlineStyle, context);
  }

  bool Import() {
    if (!(std::isfinite(options_.scale) && options_.scale != 0.0f))
      return Fail(fmt::format("scale must be a finite number other than zero, not {}", options_.scale));
    pugi::xml_parse_result r = doc_.load_buffer(xml_.data(), xml_.size(), pugi::parse_default, pugi::encoding_auto);
    if (!r)
      return Fail(fmt::format("XML error at offset {} (line {}): {}", r.offset, LineOf(r.offset), r.description()));
    root_ = doc_.document_element();
    const std::string_view rootName = root_.name();
    if (rootName != "svg") {
      const size_t colon = rootName.find(':');
      const std::string prefix(rootName.substr(0, colon == std::string_view::npos ? 0 : colon));
      if (colon == std::string_view::npos || rootName.substr(colon + 1) != "svg" ||
          std::strcmp(root_.attribute(("xmlns:" + prefix).c_str()).value(), kSvgNamespace) != 0)
        return Fail(fmt::format("not an SVG file: the root element is <{}>, not <svg>", rootName));
      prefix_ = prefix + ":";
    }
    Viewport vp;
    if (!RootViewport(vp)) return false;
    const double s = options_.scale;
    Affine ctm{s, 0.0, 0.0, -s, 0.0, 0.0};  // y up, in scene units
    if (styled_) ReadStyleSheets();
    if (options_.id.empty()) {
      if (!Walk(root_, ctm, vp, false, Style{})) return false;
      if (splines_.empty()) return Fail("the file holds no shapes");
      return true;
    }
    pugi::xml_node target = ElementById(options_.id);
    if (!target) return Fail(fmt::format("no element with id \"{}\"", options_.id));
    bool draw = true;
    Style style;
    if (!AncestorFrame(target, ctm, vp, draw, style)) return false;
    if (draw && !Walk(target, ctm, vp, true, style)) return false;
    if (splines_.empty()) return Fail(Where(target) + " holds no shapes");
    return true;
  }

  std::string_view xml_;
  const SvgOptions& options_;
  pugi::xml_document doc_;
  pugi::xml_node root_;
  std::string prefix_;  // "svg:" when the file names SVG elements with a prefix
  std::vector<Spline3D> splines_;
  bool styled_ = false;        // the styles of the splines are kept
  std::vector<Style> styles_;  // one per spline when styled_
  StyleSheet sheet_;
  std::string failure_;
  SkippedElements skipped_;
  std::unordered_map<std::string_view, pugi::xml_node> ids_;  // the first element of each id
  bool idsRead_ = false;
  std::vector<Copy> copies_;                 // the uses around the element being read, outermost first
  std::unordered_set<const void*> drawing_;  // the elements they draw
  size_t copiedElements_ = 0;                // elements read inside use copies
  size_t copiedBytes_ = 0;                   // and the bytes of their d and points
};

}  // namespace

bool ImportSvgText(std::string_view xml, const SvgOptions& options, BezierShape& out, std::string* error,
                   SkippedElements* skipped, SvgArtwork* artwork) {
  return Importer(xml, options).Run(out, error, skipped, artwork);
}

bool ImportSvgFile(const std::string& path, const SvgOptions& options, BezierShape& out, std::string* error,
                   SkippedElements* skipped, SvgArtwork* artwork) {
  std::string text, why;
  if (!ReadInputFile(path, text, &why)) {
    if (error) *error = path + ": " + why;
    return false;
  }
  if (ImportSvgText(text, options, out, error, skipped, artwork)) return true;
  if (error) *error = path + ": " + *error;
  return false;
}

}  // namespace tressor::svg
