#pragma once
// CSS colours as SVG files write them: "#rgb", "#rgba", "#rrggbb", "#rrggbbaa", rgb() and
// rgba() (numbers 0 .. 255 or percentages, with commas or in the space form "rgb(r g b / a)"),
// hsl() and hsla(), the named colours of CSS (in any case) and "transparent". Channels
// outside their range are clamped, as CSS does. Anything else (currentColor, system colours,
// a typo, trailing text) is not a colour.

#include <string_view>

namespace tressor::svg {

// sRGB channels and alpha, each 0 .. 1.
struct Rgba {
  double r = 0.0, g = 0.0, b = 0.0, a = 1.0;
  bool operator==(const Rgba&) const = default;
};

// False, leaving `out` as it was, when `text` (white space around it allowed) is no colour.
bool ParseColour(std::string_view text, Rgba& out);

// An sRGB channel in linear light and back (the sRGB transfer curve).
double LinearFromSrgb(double c);
double SrgbFromLinear(double c);

}  // namespace tressor::svg
