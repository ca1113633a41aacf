/*
 * Computes an element's presentation from its parent's finished style and its own declarations,
 * and mixes two finished styles. CascadeStyle copies the parent and passes each declaration to
 * Apply, which picks the value reader for the property and reports whether the text was accepted.
 * Parents must be computed before their children, since each result is the next level's input.
 * BlendStyles works on such results alone, and nothing is kept between calls.
 */
#include "app/svg/svg_style.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/svg/number.h"

namespace tressor::svg {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && detail::IsWsp(s.front())) s.remove_prefix(1);
  while (!s.empty() && detail::IsWsp(s.back())) s.remove_suffix(1);
  return s;
}

// Folds ASCII letters only, independent of the locale; other bytes must match exactly.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// A number filling the whole text, with what follows it in `unit`.
bool Number(std::string_view s, double& v, std::string_view& unit) {
  // Only the outer blanks go: what follows the number stays in `unit` as written, so "2 px" leaves
  // " px", which matches no unit.
  s = Trim(s);
  size_t i = 0;
  if (detail::ScanNumber(s, i, v) != detail::NumberStatus::kOk) return false;
  unit = s.substr(i);
  return std::isfinite(v);
}

bool Opacity(std::string_view s, double& out) {
  double v = 0.0;
  std::string_view unit;
  if (!Number(s, v, unit)) return false;
  // "50%" gives 0.5. A number out of range is accepted and clamped, so "1.5" gives 1, while any
  // other suffix rejects the value.
  if (unit == "%") v /= 100.0;
  else if (!unit.empty()) return false;
  out = std::clamp(v, 0.0, 1.0);
  return true;
}

bool Width(std::string_view s, const StyleContext& c, double& out) {
  double v = 0.0;
  std::string_view unit;
  if (!Number(s, v, unit) || v < 0.0) return false;
  // Factors to user units at 96 to the inch: "72pt" gives 96 and "25.4mm" gives 96. Names are
  // compared exactly, case included.
  static constexpr std::pair<std::string_view, double> kUnits[] = {
      {"", 1.0}, {"px", 1.0}, {"pt", 96.0 / 72.0}, {"pc", 16.0}, {"mm", 96.0 / 25.4},
      {"cm", 96.0 / 2.54}, {"in", 96.0}, {"em", 16.0}, {"ex", 8.0}};
  if (unit == "%") {
    // Written as a negation so that a NaN base is refused along with zero and negative ones.
    if (!(c.percentBase > 0.0)) return false;
    out = v / 100.0 * c.percentBase;
    return std::isfinite(out);
  }
  for (const auto& [name, factor] : kUnits)
    if (unit == name) {
      out = v * factor;
      return std::isfinite(out);
    }
  return false;
}

// A paint value; `color` is the element's currentColor.
bool ReadPaint(std::string_view s, const Rgba& color, Paint& out) {
  s = Trim(s);
  if (EqualsIgnoringCase(s, "none")) {
    out = Paint{true, {}};
    return true;
  }
  if (EqualsIgnoringCase(s, "currentcolor")) {
    out = Paint{false, color};
    return true;
  }
  if (s.size() >= 4 && EqualsIgnoringCase(s.substr(0, 4), "url(")) {
    const size_t close = s.find(')');
    if (close == std::string_view::npos) return false;
    // The text after the bracket is read as a paint of its own: "url(#g) none" gives no paint, and
    // "url(#g)" alone keeps the default colour set below.
    const std::string_view fallback = Trim(s.substr(close + 1));
    out = Paint{false, {}};
    if (fallback.empty()) return true;
    return ReadPaint(fallback, color, out);
  }
  Rgba c;
  if (!ParseColour(s, c)) return false;
  out = Paint{false, c};
  return true;
}

bool Inherit(std::string_view v) { return EqualsIgnoringCase(Trim(v), "inherit"); }

// Applies one declaration to `s` (being computed from `parent`); false when it is not one of
// ours or does not read.
bool Apply(const std::string_view property, std::string_view value, const Style& parent, const StyleContext& c,
           double& ownOpacity, Style& s) {
  const bool inherit = Inherit(value);
  if (property == "color") {
    if (inherit || EqualsIgnoringCase(Trim(value), "currentcolor")) return s.color = parent.color, true;
    return ParseColour(value, s.color);
  }
  // currentColor is resolved here into a plain colour, so a child inheriting this fill keeps the
  // parent's colour even if it sets another `color` itself.
  if (property == "fill") return inherit ? (s.fill = parent.fill, true) : ReadPaint(value, s.color, s.fill);
  if (property == "stroke") return inherit ? (s.stroke = parent.stroke, true) : ReadPaint(value, s.color, s.stroke);
  if (property == "stroke-width") return inherit ? (s.strokeWidth = parent.strokeWidth, true) : Width(value, c, s.strokeWidth);
  if (property == "fill-opacity") return inherit ? (s.fillOpacity = parent.fillOpacity, true) : Opacity(value, s.fillOpacity);
  if (property == "stroke-opacity")
    return inherit ? (s.strokeOpacity = parent.strokeOpacity, true) : Opacity(value, s.strokeOpacity);
  // Kept apart from `s` because the parent's opacity is already a product over its groups; a
  // stronger declaration must replace only the element's own factor.
  if (property == "opacity") return inherit ? (ownOpacity = 1.0, true) : Opacity(value, ownOpacity);
  return false;
}

double Lerp(double a, double b, double t) { return a + (b - a) * t; }

double LerpLinear(double a, double b, double t) {
  return std::clamp(SrgbFromLinear(Lerp(LinearFromSrgb(a), LinearFromSrgb(b), t)), 0.0, 1.0);
}

Paint BlendPaint(const Paint& a, const Paint& b, double t) {
  if (a.none && b.none) return a;
  if (a.none || b.none) {
    // The painted one fades in or out.
    Paint p = a.none ? b : a;
    // With a none, b's alpha 0.8 and t 0.25, the alpha is 0.2. The result counts as painted even
    // where its alpha reaches 0.
    p.colour.a *= a.none ? t : 1.0 - t;
    return p;
  }
  return Paint{false,
               {LerpLinear(a.colour.r, b.colour.r, t), LerpLinear(a.colour.g, b.colour.g, t),
                LerpLinear(a.colour.b, b.colour.b, t), Lerp(a.colour.a, b.colour.a, t)}};
}

}  // namespace

Style CascadeStyle(const Style& parent, const std::vector<Declaration>& attributes,
                   const std::vector<const Declaration*>& sheet, const std::vector<Declaration>& inlineStyle,
                   const StyleContext& context) {
  // Whatever no declaration replaces is thereby inherited, `specified` included, so one styled
  // group marks everything below it.
  Style s = parent;
  s.opacity = 1.0;  // not inherited: multiplied in below
  double own = 1.0;
  // `color` first, as the paints' currentColor depends on it; then the rest. Each pass goes
  // from the weakest source to the strongest, a declaration that reads replacing the value.
  for (const bool colourPass : {true, false}) {
    const auto apply = [&](const Declaration& d) {
      if ((d.property == "color") != colourPass) return;
      // `color` alone does not mark the style as specified, whereas an accepted "inherit" on
      // another property does.
      if (Apply(d.property, d.value, parent, context, own, s) && !colourPass) s.specified = true;
    };
    for (const Declaration& d : attributes) apply(d);
    // The order of the list decides between sheet rules, as nothing is sorted here. With a red
    // fill attribute, a blue !important rule and a green inline fill, the fill goes red, green,
    // then blue in the later loop.
    for (const Declaration* d : sheet)
      if (!d->important) apply(*d);
    for (const Declaration& d : inlineStyle)
      if (!d.important) apply(d);
    for (const Declaration* d : sheet)
      if (d->important) apply(*d);
    for (const Declaration& d : inlineStyle)
      if (d.important) apply(d);
  }
  // A parent at 0.5 and an own opacity of 0.4 give 0.2.
  s.opacity = parent.opacity * own;
  return s;
}

Style BlendStyles(const Style& a, const Style& b, double share) {
  // A NaN share fails the comparison and becomes 0.
  const double t = share > 0.0 ? std::min(share, 1.0) : 0.0;
  // This choice settles the fields that are not mixed below, `color` and `specified`; at exactly
  // 0.5 they come from b.
  Style s = t < 0.5 ? a : b;
  s.fill = BlendPaint(a.fill, b.fill, t);
  s.stroke = BlendPaint(a.stroke, b.stroke, t);
  s.strokeWidth = Lerp(a.strokeWidth, b.strokeWidth, t);
  s.opacity = Lerp(a.opacity, b.opacity, t);
  s.fillOpacity = Lerp(a.fillOpacity, b.fillOpacity, t);
  s.strokeOpacity = Lerp(a.strokeOpacity, b.strokeOpacity, t);
  return s;
}

}  // namespace tressor::svg
