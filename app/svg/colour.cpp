/*
 * Turns the text of a CSS colour into sRGB channels with alpha, and converts single channels
 * between sRGB and linear light. ParseColour trims the text and picks one of three routes by its
 * form: hex digits after "#", a function with parentheses, or a name looked up in a sorted table.
 * Function arguments are first scanned into numbers with a percent mark, and then scaled according
 * to the colour model. Every route writes the result after its last check, which is how a failed
 * parse leaves the caller's colour untouched. No state is kept between calls.
 */
#include "app/svg/colour.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "app/svg/number.h"

namespace tressor::svg {

namespace {

// One table entry: a lower-case name and its colour packed as 0xRRGGBB.
struct Named {
  const char* name;
  uint32_t rgb;
};

// The named colours of CSS, sorted by name for a binary search.
constexpr Named kNamed[] = {
    {"aliceblue", 0xf0f8ff}, {"antiquewhite", 0xfaebd7}, {"aqua", 0x00ffff}, {"aquamarine", 0x7fffd4},
    {"azure", 0xf0ffff}, {"beige", 0xf5f5dc}, {"bisque", 0xffe4c4}, {"black", 0x000000},
    {"blanchedalmond", 0xffebcd}, {"blue", 0x0000ff}, {"blueviolet", 0x8a2be2}, {"brown", 0xa52a2a},
    {"burlywood", 0xdeb887}, {"cadetblue", 0x5f9ea0}, {"chartreuse", 0x7fff00}, {"chocolate", 0xd2691e},
    {"coral", 0xff7f50}, {"cornflowerblue", 0x6495ed}, {"cornsilk", 0xfff8dc}, {"crimson", 0xdc143c},
    {"cyan", 0x00ffff}, {"darkblue", 0x00008b}, {"darkcyan", 0x008b8b}, {"darkgoldenrod", 0xb8860b},
    {"darkgray", 0xa9a9a9}, {"darkgreen", 0x006400}, {"darkgrey", 0xa9a9a9}, {"darkkhaki", 0xbdb76b},
    {"darkmagenta", 0x8b008b}, {"darkolivegreen", 0x556b2f}, {"darkorange", 0xff8c00}, {"darkorchid", 0x9932cc},
    {"darkred", 0x8b0000}, {"darksalmon", 0xe9967a}, {"darkseagreen", 0x8fbc8f}, {"darkslateblue", 0x483d8b},
    {"darkslategray", 0x2f4f4f}, {"darkslategrey", 0x2f4f4f}, {"darkturquoise", 0x00ced1}, {"darkviolet", 0x9400d3},
    {"deeppink", 0xff1493}, {"deepskyblue", 0x00bfff}, {"dimgray", 0x696969}, {"dimgrey", 0x696969},
    {"dodgerblue", 0x1e90ff}, {"firebrick", 0xb22222}, {"floralwhite", 0xfffaf0}, {"forestgreen", 0x228b22},
    {"fuchsia", 0xff00ff}, {"gainsboro", 0xdcdcdc}, {"ghostwhite", 0xf8f8ff}, {"gold", 0xffd700},
    {"goldenrod", 0xdaa520}, {"gray", 0x808080}, {"green", 0x008000}, {"greenyellow", 0xadff2f},
    {"grey", 0x808080}, {"honeydew", 0xf0fff0}, {"hotpink", 0xff69b4}, {"indianred", 0xcd5c5c},
    {"indigo", 0x4b0082}, {"ivory", 0xfffff0}, {"khaki", 0xf0e68c}, {"lavender", 0xe6e6fa},
    {"lavenderblush", 0xfff0f5}, {"lawngreen", 0x7cfc00}, {"lemonchiffon", 0xfffacd}, {"lightblue", 0xadd8e6},
    {"lightcoral", 0xf08080}, {"lightcyan", 0xe0ffff}, {"lightgoldenrodyellow", 0xfafad2}, {"lightgray", 0xd3d3d3},
    {"lightgreen", 0x90ee90}, {"lightgrey", 0xd3d3d3}, {"lightpink", 0xffb6c1}, {"lightsalmon", 0xffa07a},
    {"lightseagreen", 0x20b2aa}, {"lightskyblue", 0x87cefa}, {"lightslategray", 0x778899}, {"lightslategrey", 0x778899},
    {"lightsteelblue", 0xb0c4de}, {"lightyellow", 0xffffe0}, {"lime", 0x00ff00}, {"limegreen", 0x32cd32},
    {"linen", 0xfaf0e6}, {"magenta", 0xff00ff}, {"maroon", 0x800000}, {"mediumaquamarine", 0x66cdaa},
    {"mediumblue", 0x0000cd}, {"mediumorchid", 0xba55d3}, {"mediumpurple", 0x9370db}, {"mediumseagreen", 0x3cb371},
    {"mediumslateblue", 0x7b68ee}, {"mediumspringgreen", 0x00fa9a}, {"mediumturquoise", 0x48d1cc},
    {"mediumvioletred", 0xc71585}, {"midnightblue", 0x191970}, {"mintcream", 0xf5fffa}, {"mistyrose", 0xffe4e1},
    {"moccasin", 0xffe4b5}, {"navajowhite", 0xffdead}, {"navy", 0x000080}, {"oldlace", 0xfdf5e6},
    {"olive", 0x808000}, {"olivedrab", 0x6b8e23}, {"orange", 0xffa500}, {"orangered", 0xff4500},
    {"orchid", 0xda70d6}, {"palegoldenrod", 0xeee8aa}, {"palegreen", 0x98fb98}, {"paleturquoise", 0xafeeee},
    {"palevioletred", 0xdb7093}, {"papayawhip", 0xffefd5}, {"peachpuff", 0xffdab9}, {"peru", 0xcd853f},
    {"pink", 0xffc0cb}, {"plum", 0xdda0dd}, {"powderblue", 0xb0e0e6}, {"purple", 0x800080},
    {"rebeccapurple", 0x663399}, {"red", 0xff0000}, {"rosybrown", 0xbc8f8f}, {"royalblue", 0x4169e1},
    {"saddlebrown", 0x8b4513}, {"salmon", 0xfa8072}, {"sandybrown", 0xf4a460}, {"seagreen", 0x2e8b57},
    {"seashell", 0xfff5ee}, {"sienna", 0xa0522d}, {"silver", 0xc0c0c0}, {"skyblue", 0x87ceeb},
    {"slateblue", 0x6a5acd}, {"slategray", 0x708090}, {"slategrey", 0x708090}, {"snow", 0xfffafa},
    {"springgreen", 0x00ff7f}, {"steelblue", 0x4682b4}, {"tan", 0xd2b48c}, {"teal", 0x008080},
    {"thistle", 0xd8bfd8}, {"tomato", 0xff6347}, {"turquoise", 0x40e0d0}, {"violet", 0xee82ee},
    {"wheat", 0xf5deb3}, {"white", 0xffffff}, {"whitesmoke", 0xf5f5f5}, {"yellow", 0xffff00},
    {"yellowgreen", 0x9acd32},
};

// Unpacks a table colour, always opaque. Coral, 0xff7f50, gives 255/255 = 1.0, 127/255 = about
// 0.498 and 80/255 = about 0.314.
Rgba FromRgb(uint32_t rgb) {
  return {((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, 1.0};
}

// The value 0 to 15 of a hex digit in either case, or -1 for any other character, which Hex uses
// as its validity test.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Takes the digits without the "#". All of them are checked first, so the two lambdas below never
// compute with -1.
bool Hex(std::string_view h, Rgba& out) {
  for (char c : h)
    if (HexDigit(c) < 0) return false;
  const auto pair = [&](size_t i) { return (HexDigit(h[i]) * 16 + HexDigit(h[i + 1])) / 255.0; };
  // A single digit stands for itself doubled, and d * 16 + d is d * 17. So "8" gives 136/255, the
  // same as "88".
  const auto single = [&](size_t i) { return HexDigit(h[i]) * 17 / 255.0; };
  switch (h.size()) {
    case 3: out = {single(0), single(1), single(2), 1.0}; return true;
    case 4: out = {single(0), single(1), single(2), single(3)}; return true;
    case 6: out = {pair(0), pair(2), pair(4), 1.0}; return true;
    case 8: out = {pair(0), pair(2), pair(4), pair(6)}; return true;
    // Any other length is refused, including 0 for a lone "#".
    default: return false;
  }
}

// A number with an optional "%" (or, for hues, a unit of angle), from the arguments of a
// colour function.
struct Arg {
  double value = 0.0;
  // The value stays as written: "50%" is stored as 50 with this flag set. What 100% means is
  // decided by the caller.
  bool percent = false;
};

// The arguments of "name(...)": 3 or 4 of them, separated by commas, or by white space with
// "/" before the fourth.
bool Args(std::string_view s, std::array<Arg, 4>& args, int& count, bool hue) {
  size_t i = 0;
  count = 0;
  bool commas = false, slash = false;
  detail::SkipWsp(s, i);
  while (i < s.size()) {
    // Refuses a fifth argument before it could be stored past the end of the array.
    if (count == 4) return false;
    Arg a;
    if (detail::ScanNumber(s, i, a.value) != detail::NumberStatus::kOk) return false;
    if (i < s.size() && s[i] == '%') {
      a.percent = true;
      ++i;
    } else if (hue && count == 0) {
      // A hue may carry an angle unit; degrees are the default.
      static constexpr std::pair<std::string_view, double> kUnits[] = {
          {"deg", 1.0}, {"grad", 0.9}, {"rad", 57.29577951308232}, {"turn", 360.0}};
      // Brings the hue to degrees: "0.25turn" becomes 90 and "100grad" also 90. Without a matching
      // unit the number is left alone, and trailing letters then fail as a bad separator or
      // number.
      for (const auto& [unit, factor] : kUnits)
        if (s.substr(i, unit.size()) == unit) {
          a.value *= factor;
          i += unit.size();
          break;
        }
    }
    args[static_cast<size_t>(count++)] = a;
    detail::SkipWsp(s, i);
    if (i == s.size()) break;
    // The first separator settles the style. A comma after the first argument demands commas from
    // then on, and a comma that first turns up later is refused, so neither "1, 2 3" nor "1 2, 3"
    // passes.
    if (s[i] == ',') {
      if (count == 1) commas = true;
      else if (!commas) return false;
      ++i;
    } else if (s[i] == '/') {
      if (commas || count != 3 || slash) return false;
      slash = true;
      ++i;
    } else if (commas) {
      return false;
    }
    detail::SkipWsp(s, i);
    if (i == s.size()) return false;  // a separator with nothing after it
  }
  // Text that is empty or ends after one or two arguments gets here too and is refused.
  return count == 3 || count == 4;
}

double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// Alpha as a fraction: "50%" and "0.5" both give 0.5, and 3 is clamped to 1.
double AlphaOf(const Arg& a) { return Clamp01(a.percent ? a.value / 100.0 : a.value); }

// One channel from a hue in turns. Over a turn the value climbs from m1 to m2 in the first sixth,
// stays at m2 up to one half, falls back by two thirds and stays at m1 for the rest. The floor
// wraps the hue into one turn, so callers may pass values below 0 or above 1.
double HueToRgb(double m1, double m2, double h) {
  h -= std::floor(h);
  if (h * 6 < 1) return m1 + (m2 - m1) * h * 6;
  if (h * 2 < 1) return m2;
  if (h * 3 < 2) return m1 + (m2 - m1) * (2.0 / 3 - h) * 6;
  return m1;
}

// Expects the name already in lower case. The colour is built in a local and copied out at the
// end, so an early return changes nothing.
bool Function(std::string_view name, std::string_view inner, Rgba& out) {
  const bool rgb = name == "rgb" || name == "rgba", hsl = name == "hsl" || name == "hsla";
  if (!rgb && !hsl) return false;
  std::array<Arg, 4> a;
  int count = 0;
  if (!Args(inner, a, count, hsl)) return false;
  Rgba c;
  if (rgb) {
    // Percentages and plain numbers are scaled one channel at a time: "20%" and "51" both give
    // 0.2.
    const auto channel = [](const Arg& x) { return Clamp01(x.percent ? x.value / 100.0 : x.value / 255.0); };
    c = {channel(a[0]), channel(a[1]), channel(a[2]), 1.0};
  } else {
    // The hue must not be a percentage, while saturation and lightness must be.
    if (a[0].percent || !a[1].percent || !a[2].percent) return false;
    const double h = a[0].value / 360.0, s = Clamp01(a[1].value / 100.0), l = Clamp01(a[2].value / 100.0);
    // m2 and m1 are the highest and lowest channel values, with the lightness midway between them.
    // For hsl(120, 100%, 25%), m2 = 0.25 * 2 = 0.5 and m1 = 0.5 - 0.5 = 0. Green, at hue 1/3,
    // takes m2, while red at 2/3 and blue at 0 come out as 0: a dark green.
    const double m2 = l <= 0.5 ? l * (s + 1) : l + s - l * s, m1 = l * 2 - m2;
    c = {HueToRgb(m1, m2, h + 1.0 / 3), HueToRgb(m1, m2, h), HueToRgb(m1, m2, h - 1.0 / 3), 1.0};
  }
  if (count == 4) c.a = AlphaOf(a[3]);
  if (!(std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b))) return false;
  out = c;
  return true;
}

// Changes ASCII letters alone, so the result does not depend on the locale.
std::string Lower(std::string_view s) {
  std::string l(s);
  for (char& c : l)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return l;
}

}  // namespace

bool ParseColour(std::string_view text, Rgba& out) {
  size_t b = 0, e = text.size();
  while (b < e && detail::IsWsp(text[b])) ++b;
  while (e > b && detail::IsWsp(text[e - 1])) --e;
  const std::string_view s = text.substr(b, e - b);
  if (s.empty()) return false;
  if (s[0] == '#') return Hex(s.substr(1), out);
  const size_t open = s.find('(');
  if (open != std::string_view::npos) {
    if (s.back() != ')') return false;
    // The "(" at open and the ")" at the end are two different characters, so the length cannot
    // wrap below zero. In "rgb(1,2,3)" the size is 10 and open is 3, leaving the 5 characters
    // "1,2,3".
    return Function(Lower(s.substr(0, open)), s.substr(open + 1, s.size() - open - 2), out);
  }
  const std::string name = Lower(s);
  // Handled apart from the table, whose colours all get alpha 1.
  if (name == "transparent") {
    out = {0.0, 0.0, 0.0, 0.0};
    return true;
  }
  // The comparison asks whether the entry's name sorts before the key. A new entry must go in its
  // sorted place, or the search can miss it and others.
  const auto it = std::lower_bound(std::begin(kNamed), std::end(kNamed), name,
                                   [](const Named& n, const std::string& key) { return key.compare(n.name) > 0; });
  // lower_bound gives the first name not before the key, which may be a different name or the end
  // of the table.
  if (it == std::end(kNamed) || name != it->name) return false;
  out = FromRgb(it->rgb);
  return true;
}

// Near black the curve is a straight line, above it a power: 0.5 gives (0.555 / 1.055) to the
// power 2.4, about 0.214.
double LinearFromSrgb(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

// The inverse, with its limit at the same point of the curve: 0.04045 / 12.92 is about 0.0031308.
double SrgbFromLinear(double c) { return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055; }

}  // namespace tressor::svg
