#pragma once
// The presentation of an SVG shape: its paints, stroke width and opacities, computed through
// the cascade as SVG renders them, and the blend of two of them.
//
// Properties read: fill, stroke, stroke-width, opacity, fill-opacity, stroke-opacity and
// color (for "currentColor"). Their sources, weakest first: the value inherited from the
// parent (fill, stroke, stroke-width, fill-opacity, stroke-opacity, color), the presentation
// attribute, the rules of the file's style sheets that match (css_sheet.h), the `style`
// attribute, and then the "!important" ones of the sheets and of the `style` attribute.
// A declaration whose value does not read (an unknown colour, a negative or unknown width, a
// number beyond the float range, "nan") is dropped, so the next weaker source counts, as CSS
// has it; "inherit" takes the parent's value.
//
// Values:
// - Paints: "none", a colour (colour.h), "currentColor", or "url(#id)" with an optional
//   fallback colour after it. A paint server (gradient, pattern) cannot be carried into a copy
//   of the shape: the paint is its fallback colour, or black when it gives none.
// - stroke-width: a length (px, pt, pc, mm, cm, in, em, ex, or a percentage of the
//   viewport's diagonal over the square root of 2), not negative, in the user units of the
//   element; the importer turns it into the file's root units.
// - Opacities: numbers or percentages, clamped into 0 .. 1. `opacity` applies to an element
//   and all it holds: a shape's opacity here is its own times that of every group around it.
// - A colour's own alpha ("#ff000080", rgba()) multiplies into its paint's opacity.
// `specified` says whether any of it came from the file (on the shape or a group around it):
// a shape with no presentation at all is drawn with the scene's default style instead.

#include <string_view>
#include <vector>

#include "app/svg/colour.h"
#include "app/svg/css_sheet.h"

namespace tressor::svg {

struct Paint {
  bool none = false;
  Rgba colour;  // when not none
  bool operator==(const Paint&) const = default;
};

struct Style {
  Paint fill;                 // black
  Paint stroke{true, {}};     // none
  double strokeWidth = 1.0;   // user units
  double opacity = 1.0;
  double fillOpacity = 1.0;
  double strokeOpacity = 1.0;
  Rgba color;                 // what currentColor stands for
  bool specified = false;
  bool operator==(const Style&) const = default;
};

// What percentages of stroke-width refer to: the viewport's diagonal over sqrt 2; not
// positive when the viewport is unknown (a percentage is dropped then).
struct StyleContext {
  double percentBase = 0.0;
};

// One element's style from its parent's and its own declarations: the presentation
// attributes (property and value, in any order), the sheets' matching declarations in
// cascade order, and those of its `style` attribute.
Style CascadeStyle(const Style& parent, const std::vector<Declaration>& attributes,
                   const std::vector<const Declaration*>& sheet, const std::vector<Declaration>& inlineStyle,
                   const StyleContext& context);

// The properties CascadeStyle reads, as presentation attribute names.
inline constexpr std::string_view kStyleProperties[] = {"fill",           "stroke",        "stroke-width", "opacity",
                                                       "fill-opacity",   "stroke-opacity", "color"};

// The style `share` of the way from a to b (taken into 0 .. 1; not a number counts as 0).
// Colours are interpolated in linear RGB, alphas, widths and opacities linearly. A paint
// blended with none keeps its colour and fades: its opacity goes with its share.
Style BlendStyles(const Style& a, const Style& b, double share);

}  // namespace tressor::svg
