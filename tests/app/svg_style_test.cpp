// The presentation of imported shapes: colours as CSS writes them, the cascade of
// attributes, style attributes, groups and style sheets, odd and hostile values, and the blend
// of two styles.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/svg/colour.h"
#include "app/svg/svg_import.h"
#include "app/svg/svg_style.h"

namespace {

using tressor::svg::Rgba;
using tressor::svg::Style;

// Checks how the look of imported shapes is read and mixed, in three stages: colour text through
// ParseColour, the style that ImportSvgText resolves for each spline, and the mix of two styles by
// BlendStyles. Most tests are tables run by one loop, with the case's text or description streamed
// into every expectation so that a failure names its row. The cascade cases go through FirstStyle,
// which wraps a fragment in a whole document and hands back the first style, and PaintText, which
// turns a paint into a short string to compare. Nothing is shared between tests, so a row can be
// added or moved freely.
TEST(SvgColour, ReadsWhatCssWrites) {
  struct Case {
    const char* text;
    bool ok;
    Rgba c;
  };
  // Expected channels run from 0 to 1. An eight-digit colour ends in an alpha byte, 0x80 = 128,
  // hence 128 / 255; a four-digit one doubles each digit, so 8 becomes 0x88 = 136. Half a turn is
  // 180 degrees, which is cyan. Finite numbers out of range are clamped, but nan and the
  // overflowing 1e999 are refused, as is a mix of commas and spaces between the channels.
  const Case cases[] = {
      {"#f00", true, {1, 0, 0, 1}},
      {" #00FF00 ", true, {0, 1, 0, 1}},
      {"#0000ff80", true, {0, 0, 1, 128 / 255.0}},
      {"#f008", true, {1, 0, 0, 136 / 255.0}},
      {"rgb(255, 0, 0)", true, {1, 0, 0, 1}},
      {"rgba(0,0,255,0.5)", true, {0, 0, 1, 0.5}},
      {"rgb(0 255 0 / 25%)", true, {0, 1, 0, 0.25}},
      {"rgb(100%, 50%, 0%)", true, {1, 0.5, 0, 1}},
      {"rgb(300, -20, 0)", true, {1, 0, 0, 1}},  // clamped
      {"hsl(120, 100%, 50%)", true, {0, 1, 0, 1}},
      {"hsl(0.5turn 100% 50%)", true, {0, 1, 1, 1}},
      {"Teal", true, {0, 128 / 255.0, 128 / 255.0, 1}},
      {"transparent", true, {0, 0, 0, 0}},
      {"#ff", false, {}},
      {"#gggggg", false, {}},
      {"reddish", false, {}},
      {"rgb(1, 2)", false, {}},
      {"rgb(1, 2 3)", false, {}},
      {"rgb(nan, 0, 0)", false, {}},
      {"rgb(1e999, 0, 0)", false, {}},
      {"hsl(10%, 1, 1)", false, {}},
      {"red blue", false, {}},
      {"currentColor", false, {}},
      {"", false, {}},
  };
  for (const Case& c : cases) {
    // No valid channel is 9, so this start value shows whether a refused text leaves the caller's
    // colour untouched.
    Rgba got{9, 9, 9, 9};
    EXPECT_EQ(tressor::svg::ParseColour(c.text, got), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_EQ(got, (Rgba{9, 9, 9, 9})) << c.text;
      continue;
    }
    for (double d : {got.r - c.c.r, got.g - c.c.g, got.b - c.c.b, got.a - c.c.a}) EXPECT_NEAR(d, 0.0, 1e-9) << c.text;
  }
}

// The style of the first spline of a document's import.
Style FirstStyle(const std::string& body, const std::string& id = {}) {
  // The root gives a viewBox but no width or height, so one unit stays one unit: a 1in stroke
  // comes out as 96. The viewport of 100 by 100 is also what percentages refer to, which makes a
  // stroke width of 10% equal to 10.
  const std::string doc = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\">" + body + "</svg>";
  tressor::svg::SvgOptions options;
  options.id = id;
  BezierShape shape;
  tressor::svg::SvgArtwork art;
  std::string error;
  // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so compiles
  // only in a void function.
  EXPECT_TRUE(tressor::svg::ImportSvgText(doc, options, shape, &error, nullptr, &art)) << error;
  EXPECT_EQ(art.styles.size(), static_cast<size_t>(shape.SplineCount())) << body;
  // After a failed import the list can be empty; a default style then lets the caller go on and
  // report its row instead of reading past the end.
  return art.styles.empty() ? Style{} : art.styles[0];
}

// "none", or the colour as #rrggbb with the paint's opacity folded in after a slash.
std::string PaintText(const tressor::svg::Paint& p, double opacity) {
  // The colour and opacity beneath a "none" paint are dropped here, so no test notices what they
  // hold.
  if (p.none) return "none";
  char text[40];
  // Channels are rounded to the nearest byte, so 128 / 255 prints as 80. The alpha product is
  // rounded to three decimals to keep floating-point noise out of the string comparison: 0.5 * 0.5
  // prints as 0.25, and a full 1 prints as 1 with no zeros after it.
  std::snprintf(text, sizeof text, "#%02x%02x%02x/%g", static_cast<int>(std::lround(p.colour.r * 255)),
                static_cast<int>(std::lround(p.colour.g * 255)), static_cast<int>(std::lround(p.colour.b * 255)),
                std::round(p.colour.a * opacity * 1000) / 1000);
  return text;
}

// The rows pin down the order of strength on one element, from weak to strong: presentation
// attribute, style sheet rule, style attribute, important rule. Among sheet rules the selector's
// weight decides before their order does.
TEST(SvgStyle, CascadeOfAttributesGroupsAndSheets) {
  // One closed subpath gives one spline, so the first style is the only one in each row.
  const std::string square = "d=\"M 0 0 H 10 V 10 Z\"";
  struct Case {
    const char* what;
    std::string body;
    const char* fill;
    const char* stroke;
    double width, opacity;
  };
  // Worked rows: group opacity 0.5 times 50% gives the 0.25 in the last column, while the fill's
  // own alpha 0.5 times fill-opacity 0.5 gives the 0.25 after the slash; the two are kept apart. A
  // stroke of 2 under scale(3) becomes 6. In the row of bad values, -1 and nan are passed over, so
  // the attribute's width of 2 stands, and an opacity of 2 is clamped to 1.
  const Case cases[] = {
      {"nothing given: SVG's initial values", "<path " + square + "/>", "#000000/1", "none", 1, 1},
      {"presentation attributes", "<path fill=\"red\" stroke=\"#00f\" stroke-width=\"3\" " + square + "/>", "#ff0000/1",
       "#0000ff/1", 3, 1},
      {"style attribute over presentation attribute",
       "<path fill=\"red\" style=\"fill: lime; stroke:blue;stroke-width:2px\" " + square + "/>", "#00ff00/1", "#0000ff/1", 2,
       1},
      {"inherited from groups, nearest first",
       "<g fill=\"red\" stroke=\"blue\"><g fill=\"lime\"><path " + square + "/></g></g>", "#00ff00/1", "#0000ff/1", 1, 1},
      {"opacity multiplies down the groups, paint opacity and alpha too",
       "<g opacity=\"0.5\"><path opacity=\"50%\" fill=\"rgba(255,0,0,0.5)\" fill-opacity=\"0.5\" " + square + "/></g>",
       "#ff0000/0.25", "none", 1, 0.25},
      {"a class rule beats the attribute", "<style>.c { fill: blue }</style><path class=\"x c\" fill=\"red\" " + square + "/>",
       "#0000ff/1", "none", 1, 1},
      {"the style attribute beats the sheet",
       "<style>path { fill: blue }</style><path style=\"fill: lime\" " + square + "/>", "#00ff00/1", "none", 1, 1},
      {"an important rule beats the style attribute",
       "<style>path { fill: blue !important }</style><path style=\"fill: lime\" " + square + "/>", "#0000ff/1", "none", 1, 1},
      {"id over class over type, whatever the order",
       "<style>#p { fill: blue } .c { fill: red; stroke: red } path { fill: lime; stroke: lime; stroke-width: 4 }</style>"
       "<path id=\"p\" class=\"c\" " + square + "/>",
       "#0000ff/1", "#ff0000/1", 4, 1},
      {"the later rule at equal weight", "<style>.a { fill: red } .b { fill: blue }</style><path class=\"b a\" " + square + "/>",
       "#0000ff/1", "none", 1, 1},
      {"compound selectors and lists", "<style>rect.a, path.a.b { fill: blue } path.z { fill: red }</style>"
       "<path class=\"a b\" " + square + "/>", "#0000ff/1", "none", 1, 1},
      {"combinators, attributes and pseudo-classes never match; the rest of the list does",
       "<style>g path, path[d], path:hover, g > path { fill: red } svg path, .k { stroke: blue }</style>"
       "<g><path class=\"k\" " + square + "/></g>", "#000000/1", "#0000ff/1", 1, 1},
      {"a sheet inside defs, in CDATA, with comments and an at-rule",
       "<defs><style><![CDATA[ @import url(x.css); /* .c { fill: red } */ @media print { .c { fill: red } } .c { fill: teal } ]]>"
       "</style></defs><path class=\"c\" " + square + "/>", "#008080/1", "none", 1, 1},
      {"unknown colours and bad widths fall back to the weaker value",
       "<path fill=\"red\" stroke=\"blue\" stroke-width=\"2\" style=\"fill: reddish; stroke: ; stroke-width: -1; "
       "stroke-width: nan; opacity: 2\" " + square + "/>", "#ff0000/1", "#0000ff/1", 2, 1},
      {"inherit and currentColor", "<g color=\"lime\" stroke-width=\"5\"><path fill=\"currentColor\" stroke-width=\"inherit\" "
       "stroke=\"currentcolor\" " + square + "/></g>", "#00ff00/1", "#00ff00/1", 5, 1},
      {"a paint server is its fallback colour, else black",
       "<path fill=\"url(#g) blue\" stroke=\"url(#nothing)\" " + square + "/>", "#0000ff/1", "#000000/1", 1, 1},
      {"lengths with units and percentages of the viewport",
       "<path stroke=\"red\" stroke-width=\"1in\" " + square + "/>", "#000000/1", "#ff0000/1", 96, 1},
      {"percent widths", "<path stroke=\"red\" stroke-width=\"10%\" " + square + "/>", "#000000/1", "#ff0000/1", 10, 1},
      {"a transform scales the width", "<g transform=\"scale(3)\"><path stroke=\"red\" stroke-width=\"2\" " + square + "/></g>",
       "#000000/1", "#ff0000/1", 6, 1},
      {"huge widths stay as given", "<path stroke=\"red\" stroke-width=\"1e38\" " + square + "/>", "#000000/1", "#ff0000/1",
       1e38, 1},
      {"a use's copy inherits from the use, not from where its element stands",
       "<defs><g fill=\"red\"><path id=\"s\" " + square + "/></g></defs><use href=\"#s\" fill=\"blue\"/>", "#0000ff/1", "none",
       1, 1},
      {"broken CSS costs the sheet, never the file",
       "<style>.c { fill: blue } .d { fill: { red } } } .e fill: red; @media { </style><path class=\"c\" " + square + "/>",
       "#0000ff/1", "none", 1, 1},
  };
  for (const Case& c : cases) {
    const Style s = FirstStyle(c.body);
    EXPECT_EQ(PaintText(s.fill, s.fillOpacity), c.fill) << c.what;
    EXPECT_EQ(PaintText(s.stroke, s.strokeOpacity), c.stroke) << c.what;
    // The tolerance grows with the width because the rows reach from 1 to 1e38. A row with width 0
    // would have to match exactly.
    EXPECT_NEAR(s.strokeWidth, c.width, c.width * 1e-6) << c.what;
    EXPECT_NEAR(s.opacity, c.opacity, 1e-9) << c.what;
  }
}

TEST(SvgStyle, EachSplineCarriesItsOwnElementsStyle) {
  // Two subpaths of one element, then a shape of its own: three splines, three styles; a
  // named element is styled under its ancestors; a file with no presentation says so.
  const std::string doc =
      "<svg xmlns=\"http://www.w3.org/2000/svg\"><g fill=\"blue\"><path d=\"M 0 0 H 1 V 1 Z M 5 5 H 6 V 6 Z\"/>"
      "<rect id=\"r\" fill=\"red\" width=\"2\" height=\"2\"/></g></svg>";
  BezierShape shape;
  tressor::svg::SvgArtwork art;
  ASSERT_TRUE(tressor::svg::ImportSvgText(doc, {}, shape, nullptr, nullptr, &art));
  // The counts are fatal checks, since the indexing below would run past the end if a style were
  // missing.
  ASSERT_EQ(shape.SplineCount(), 3);
  ASSERT_EQ(art.styles.size(), 3u);
  EXPECT_EQ(PaintText(art.styles[0].fill, 1), "#0000ff/1");
  EXPECT_EQ(PaintText(art.styles[1].fill, 1), "#0000ff/1");
  EXPECT_EQ(PaintText(art.styles[2].fill, 1), "#ff0000/1");
  EXPECT_TRUE(art.styles[0].specified);
  // The root element has neither attribute, and both come back as empty text.
  EXPECT_TRUE(art.width.empty() && art.viewBox.empty());

  tressor::svg::SvgOptions named;
  named.id = "r";
  // The same shape and art are passed again on purpose: one style and a width of "5" afterwards
  // show that an import replaces what the last one left instead of adding to it.
  ASSERT_TRUE(tressor::svg::ImportSvgText(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"5\"><g stroke=\"lime\"><rect id=\"r\" width=\"2\" height=\"2\"/></g></svg>",
      named, shape, nullptr, nullptr, &art));
  ASSERT_EQ(art.styles.size(), 1u);
  EXPECT_EQ(PaintText(art.styles[0].stroke, 1), "#00ff00/1");
  EXPECT_EQ(art.width, "5");

  // Such a path still fills black by the initial values, so this flag is the way to tell a default
  // look from one the file asked for.
  EXPECT_FALSE(FirstStyle("<path d=\"M 0 0 H 1 V 1 Z\"/>").specified);
}

// The fills are both solid, so their colours mix; the strokes are one "none" and one solid, so the
// solid one fades by its alpha.
TEST(SvgStyle, BlendsColoursInLinearLightAndFadesPaintAgainstNone) {
  Style red, blue;
  // A paint is written as its none flag, then its colour, so false here means that it paints.
  red.fill = {false, {1, 0, 0, 1}};
  red.stroke = {true, {}};
  red.strokeWidth = 2;
  blue.fill = {false, {0, 0, 1, 1}};
  blue.stroke = {false, {0, 0, 0, 1}};
  blue.strokeWidth = 6;
  blue.opacity = 0.5;
  struct Case {
    double share;
    double r, b, strokeAlpha, width, opacity;
  };
  // Halfway in linear light is 0.7354 in sRGB, not 0.5; beyond the ends the style holds.
  const Case cases[] = {{0, 1, 0, 0, 2, 1},           {0.5, 0.7354, 0.7354, 0.5, 4, 0.75},
                        {1, 0, 1, 1, 6, 0.5},         {0.25, 0.8808, 0.5371, 0.25, 3, 0.875},
                        {-3, 1, 0, 0, 2, 1},          {7, 0, 1, 1, 6, 0.5},
                        {std::nan(""), 1, 0, 0, 2, 1}};
  // At a share of 0.25 the linear red is 0.75, or 0.8808 in sRGB, and the linear blue 0.25, or
  // 0.5371. Width and opacity mix plainly: 2 + 0.25 * 4 = 3 and 1 - 0.25 * 0.5 = 0.875. A share of
  // nan counts as 0.
  for (const Case& c : cases) {
    const Style s = tressor::svg::BlendStyles(red, blue, c.share);
    // The expected colours are written to four decimals, hence a wider tolerance than for the
    // values below.
    EXPECT_NEAR(s.fill.colour.r, c.r, 1e-4) << c.share;
    EXPECT_NEAR(s.fill.colour.b, c.b, 1e-4) << c.share;
    // Holds even at share 0, where the stroke is a paint with zero alpha and not "none".
    EXPECT_FALSE(s.stroke.none) << c.share;
    EXPECT_NEAR(s.stroke.colour.a, c.strokeAlpha, 1e-9) << c.share;
    EXPECT_NEAR(s.strokeWidth, c.width, 1e-9) << c.share;
    EXPECT_NEAR(s.opacity, c.opacity, 1e-9) << c.share;
  }
  // With "none" on both sides there is nothing to fade, so it stays "none".
  EXPECT_TRUE(tressor::svg::BlendStyles(red, red, 0.5).stroke.none);
}

}  // namespace
