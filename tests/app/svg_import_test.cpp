// SVG import: the basic shapes, transforms and nested viewports, selection by id, units and
// scale, and the errors (which leave the shape as it was).

#include "app/svg/svg_import.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "svg_test_util.h"

using svgtest::Bez;
using svgtest::Doc;
using svgtest::End;
using svgtest::ExpectImport;
using svgtest::ImportError;
using svgtest::K;
using svgtest::kKappa;
using svgtest::Line;
using svgtest::S;
using svgtest::SplineIs;
using svgtest::UnitLine;
using svgtest::kUnitLine;
using tressor::svg::ImportSvgFile;
using tressor::svg::ImportSvgText;
using tressor::svg::SvgOptions;

namespace {

// ---------------------------------------------------------------------------------------------
// Shapes

TEST(SvgImportShapes, BasicShapes) {
  const float k = kKappa;
  // A rect 10 by 4 at the origin with corners of radius 1: straight sides between them, each
  // corner knot holding its curve's handle on one side and the line's on the other.
  const S rounded = {true,
                     {Bez(1, 0, 1 - k, 0, 1, 0, LTYPE_LINE), Bez(9, 0, 9, 0, 9 + k, 0), Bez(10, -1, 10, -1 + k, 10, -1, LTYPE_LINE),
                      Bez(10, -3, 10, -3, 10, -3 - k), Bez(9, -4, 9 + k, -4, 9, -4, LTYPE_LINE), Bez(1, -4, 1, -4, 1 - k, -4),
                      Bez(0, -3, 0, -3 - k, 0, -3, LTYPE_LINE), Bez(0, -1, 0, -1, 0, -1 + k)}};
  // Radii of half the width and half the height: no straight sides at all.
  auto pill = [k](float x, float y, float w, float h) {
    const float rx = w / 2, ry = h / 2, mx = x + rx, my = -y - ry, r = x + w, b = -y - h;
    return S{true,
             {Bez(mx, -y, mx - rx * k, -y, mx + rx * k, -y), Bez(r, my, r, my + ry * k, r, my - ry * k),
              Bez(mx, b, mx + rx * k, b, mx - rx * k, b), Bez(x, my, x, my - ry * k, x, my + ry * k)}};
  };
  // From (cx + rx, cy) towards (cx, cy + ry) in user units, which is downwards after the flip.
  auto ellipse = [k](float cx, float cy, float rx, float ry) {
    cy = -cy;
    const float kx = k * rx, ky = k * ry;
    return S{true,
             {Bez(cx + rx, cy, cx + rx, cy + ky, cx + rx, cy - ky), Bez(cx, cy - ry, cx + kx, cy - ry, cx - kx, cy - ry),
              Bez(cx - rx, cy, cx - rx, cy - ky, cx - rx, cy + ky), Bez(cx, cy + ry, cx - kx, cy + ry, cx + kx, cy + ry)}};
  };
  const S square = {true, {Line(1, -2), Line(4, -2), Line(4, -6), Line(1, -6)}};
  const S triangle = {true, {Line(0, 0), Line(1, -1), Line(2, 0)}};
  struct Case {
    const char* body;
    std::vector<S> splines;
  };
  const Case cases[] = {
      {"<rect x=\"1\" y=\"2\" width=\"3\" height=\"4\"/>", {square}},
      // A zero rx or ry leaves the corners square.
      {"<rect x=\"1\" y=\"2\" width=\"3\" height=\"4\" rx=\"1\" ry=\"0\"/>", {square}},
      {"<rect width=\"10\" height=\"4\" rx=\"1\"/>", {rounded}},
      {"<rect width=\"10\" height=\"4\" ry=\"1\"/>", {rounded}},
      {"<rect width=\"10\" height=\"4\" rx=\"1\" ry=\"1\"/>", {rounded}},
      // rx alone serves for ry too, then each is clamped to half its side.
      {"<rect width=\"10\" height=\"4\" rx=\"30\"/>", {pill(0, 0, 10, 4)}},
      {"<rect width=\"10\" height=\"4\" rx=\"7\" ry=\"2.5\"/>", {pill(0, 0, 10, 4)}},
      // Where x + w - rx rounds away from x + rx: still no straight side of zero length.
      {"<rect x=\"6.46\" width=\"8.56\" height=\"2\" rx=\"4.28\" ry=\"1\"/>", {pill(6.46f, 0, 8.56f, 2)}},
      {"<circle cx=\"1\" cy=\"2\" r=\"3\"/>", {ellipse(1, 2, 3, 3)}},
      {"<ellipse cx=\"1\" cy=\"2\" rx=\"3\" ry=\"2\"/>", {ellipse(1, 2, 3, 2)}},
      {"<ellipse rx=\"3\"/>", {ellipse(0, 0, 3, 3)}},
      {"<ellipse ry=\"2\"/>", {ellipse(0, 0, 2, 2)}},
      {"<line x1=\"1\" y1=\"2\" x2=\"3\" y2=\"4\"/>", {{false, {Line(1, -2), End(3, -4)}}}},
      {"<polyline points=\"0,0 1,1 2,0\"/>", {{false, {Line(0, 0), Line(1, -1), End(2, 0)}}}},
      {"<polygon points=\"0,0 1,1 2,0\"/>", {triangle}},
      // A last point back on the first merges into it, as Z does in path data.
      {"<polygon points=\" 0 0,1 1 2-0 0 0 \"/>", {triangle}},
      // Shapes come out in document order, whatever the nesting.
      {"<g><line x2=\"1\"/><g><polyline points=\"0 0 0 1\"/></g></g><path d=\"M0 0 h2 M5 5 v1\"/>",
       {{false, {Line(0, 0), End(1, 0)}},
        {false, {Line(0, 0), End(0, -1)}},
        {false, {Line(0, 0), End(2, 0)}},
        {false, {Line(5, -5), End(5, -6)}}}},
  };
  for (const Case& c : cases) ExpectImport(Doc(c.body), c.splines, 1e-5f);
}

TEST(SvgImportShapes, ZeroSizesDrawNothing) {
  const char* const empty[] = {
      "<rect width=\"0\" height=\"5\"/>", "<rect width=\"5\"/>", "<circle r=\"0\"/>",      "<circle cx=\"3\"/>",
      "<ellipse rx=\"0\" ry=\"3\"/>",      "<ellipse/>",          "<polyline points=\"1 1\"/>", "<polygon points=\"\"/>",
      "<path/>",                           "<path d=\"M1 1 Z\"/>",
  };
  for (const char* body : empty) {
    EXPECT_EQ(ImportError(Doc(body)), "the file holds no shapes") << body;
    // Beside a shape, they add nothing.
    ExpectImport(Doc(std::string(body) + "<line x2=\"1\"/>"), {{false, {Line(0, 0), End(1, 0)}}}, 0.0f);
  }
}

TEST(SvgImportShapes, OnlyShapesInRenderedContainersAreRead) {
  // Everything but the last line is inside something that is not drawn, broken path data
  // included; styling plays no part.
  const std::string body =
      "<defs><path d=\"M0 0 L9 9\"/></defs><clipPath><rect width=\"1\" height=\"1\"/></clipPath>"
      "<mask><circle r=\"1\"/></mask><symbol><line x2=\"1\"/></symbol><style>path {}</style><title>t</title>"
      "<desc>d</desc><text><path d=\"L bad\"/></text><use/><switch><line x2=\"2\"/></switch>"
      "<foreign:g xmlns:foreign=\"urn:other\"><line x2=\"3\"/></foreign:g>"
      "<a><line x1=\"1\" x2=\"2\" style=\"display:none\" visibility=\"hidden\" stroke=\"none\"/></a>";
  ExpectImport(Doc(body), {{false, {Line(1, 0), End(2, 0)}}}, 0.0f);
  // SVG elements named with a prefix are read, others not.
  ExpectImport(
      "<s:svg xmlns:s=\"http://www.w3.org/2000/svg\"><s:g transform=\"translate(1 0)\"><s:line x2=\"1\"/></s:g>"
      "<line x2=\"5\"/><o:line xmlns:o=\"urn:other\" x2=\"6\"/></s:svg>",
      {{false, {Line(1, 0), End(2, 0)}}}, 0.0f);
}

TEST(SvgImportShapes, DeepNestingIsRead) {
  const int depth = 100000;
  std::string body;
  for (int i = 0; i < depth; ++i) body += "<g transform=\"translate(1 0)\">";
  body += "<line id=\"deep\" x2=\"1\"/>";
  for (int i = 0; i < depth; ++i) body += "</g>";
  const std::vector<S> expected = {{false, {Line(depth, 0), End(depth + 1, 0)}}};
  ExpectImport(Doc(body), expected, 0.0f);
  SvgOptions byId;
  byId.id = "deep";
  ExpectImport(Doc(body), expected, 0.0f, byId);
}

// ---------------------------------------------------------------------------------------------
// Transforms and nested viewports

TEST(SvgImportTransforms, ComposeAsSvgDoes) {
  struct Case {
    std::string body;
    float ax, ay, cx, cy;  // where (1, 0) and (0, 1) go, in user units
  };
  const std::string line = kUnitLine;
  auto on = [&](const char* transform) { return "<path transform=\"" + std::string(transform) + "\" d=\"M1 0 L0 1\"/>"; };
  const Case cases[] = {
      {line, 1, 0, 0, 1},
      {on("translate(10 20)"), 11, 20, 10, 21},
      {on("translate(10)"), 11, 0, 10, 1},
      {on("scale(2 3)"), 2, 0, 0, 3},
      {on("scale(2)"), 2, 0, 0, 2},
      // Right angles are exact.
      {on("rotate(90)"), 0, 1, -1, 0},
      {on("rotate(-90)"), 0, -1, 1, 0},
      {on("rotate(450)"), 0, 1, -1, 0},
      {on("rotate(90 5 5)"), 10, 1, 9, 0},
      {on("matrix(1 2 3 4 5 6)"), 6, 8, 8, 10},
      {on("skewX(45)"), 1, 0, 1, 1},
      {on("skewY(45)"), 1, 1, 0, 1},
      // In a list the rightmost applies first, as does the innermost of nested elements.
      {on("translate(10 0) scale(2)"), 12, 0, 10, 2},
      {on("scale(2),translate(10 0)"), 22, 0, 20, 2},
      {"<g transform=\"translate(10 0)\"><g transform=\"scale(2)\">" + line + "</g></g>", 12, 0, 10, 2},
      {"<g transform=\"scale(2)\"><a transform=\"translate(10 0)\">" + line + "</a></g>", 22, 0, 20, 2},
      {"<g transform=\"scale(2)\">" + on("translate(10 0)") + "</g>", 22, 0, 20, 2},
      {on(" none "), 1, 0, 0, 1},
      // A nested svg maps its viewBox onto its viewport at (x, y).
      {"<svg x=\"10\" y=\"20\" width=\"20\" height=\"20\" viewBox=\"0 0 10 10\">" + line + "</svg>", 12, 20, 10, 22},
      {"<svg y=\"20\" width=\"20\" height=\"20\" viewBox=\"5 5 10 10\">" + line + "</svg>", -8, 10, -10, 12},
      {"<svg x=\"3\" y=\"4\">" + line + "</svg>", 4, 4, 3, 5},
      // ... keeping the aspect ratio unless told not to: centred by default, or at an edge.
      {"<svg width=\"20\" height=\"10\" viewBox=\"0 0 10 10\">" + line + "</svg>", 6, 0, 5, 1},
      {"<svg width=\"20\" height=\"10\" viewBox=\"0 0 10 10\" preserveAspectRatio=\"xMinYMin\">" + line + "</svg>", 1, 0, 0, 1},
      {"<svg width=\"20\" height=\"10\" viewBox=\"0 0 10 10\" preserveAspectRatio=\"xMaxYMax meet\">" + line + "</svg>", 11, 0, 10, 1},
      {"<svg width=\"20\" height=\"10\" viewBox=\"0 0 10 10\" preserveAspectRatio=\"none\">" + line + "</svg>", 2, 0, 0, 1},
      {"<svg width=\"20\" height=\"10\" viewBox=\"0 0 10 10\" preserveAspectRatio=\"xMidYMid slice\">" + line + "</svg>", 2, -5, 0, -3},
      // Its own transform applies outside its viewport.
      {"<svg x=\"10\" transform=\"scale(2)\">" + line + "</svg>", 22, 0, 20, 2},
  };
  for (const Case& c : cases) ExpectImport(Doc(c.body), UnitLine(c.ax, c.ay, c.cx, c.cy), 0.0f);
}

TEST(SvgImportTransforms, SingularTransformsDrawNothing) {
  for (const char* body : {"<path transform=\"scale(0)\" d=\"M0 0 L1 1\"/>", "<g transform=\"scale(1 0)\"><line x2=\"1\"/></g>",
                           "<g transform=\"matrix(1 2 2 4 0 0)\"><line x2=\"1\"/></g>",
                           "<svg width=\"0\" height=\"10\"><line x2=\"1\"/></svg>"}) {
    ExpectImport(Doc(std::string(body) + "<line x1=\"2\" x2=\"3\"/>"), {{false, {Line(2, 0), End(3, 0)}}}, 0.0f);
  }
}

// ---------------------------------------------------------------------------------------------
// Selection by id

TEST(SvgImportId, ImportsTheElementOrContainerUnderItsAncestors) {
  const std::string xml = Doc(
      "<g transform=\"translate(100 0)\">"
      "<path id=\"p\" d=\"M1 0 L0 1\"/>"
      "<g id=\"grp\" transform=\"scale(2)\"><path d=\"M1 0 L0 1\"/><line x2=\"1\"/></g>"
      "</g>"
      "<defs><path id=\"inDefs\" d=\"M0 0 L3 0\"/></defs>"
      "<defs id=\"d\"><line x2=\"4\"/></defs>"
      "<svg x=\"5\"><line id=\"nested\" x2=\"5\"/></svg>"
      "<line id=\"dup\" x2=\"6\"/><line id=\"dup\" x2=\"7\"/>");
  struct Case {
    const char* id;
    std::vector<S> splines;
  };
  const Case cases[] = {
      {"p", UnitLine(101, 0, 100, 1)},
      {"grp", {UnitLine(102, 0, 100, 2)[0], {false, {Line(100, 0), End(102, 0)}}}},
      // Wherever it is: inside defs, and a named defs brings what it holds.
      {"inDefs", {{false, {Line(0, 0), End(3, 0)}}}},
      {"d", {{false, {Line(0, 0), End(4, 0)}}}},
      {"nested", {{false, {Line(5, 0), End(10, 0)}}}},
      // The first of two with the same id.
      {"dup", {{false, {Line(0, 0), End(6, 0)}}}},
  };
  for (const Case& c : cases) {
    SvgOptions options;
    options.id = c.id;
    ExpectImport(xml, c.splines, 0.0f, options);
  }
  // Without an id, defs stay out.
  BezierShape all;
  ASSERT_TRUE(ImportSvgText(xml, {}, all, nullptr));
  EXPECT_EQ(all.SplineCount(), 6);
}

TEST(SvgImportId, MissingOrEmptyIsAnError) {
  const std::string xml = Doc("<line x2=\"1\"/>\n<g id=\"empty\"><text>no shapes</text></g>");
  SvgOptions options;
  options.id = "nope";
  EXPECT_EQ(ImportError(xml, options), "no element with id \"nope\"");
  options.id = "empty";
  EXPECT_EQ(ImportError(xml, options), "element <g id=\"empty\"> (line 2) holds no shapes");
}

// ---------------------------------------------------------------------------------------------
// Units and scale

TEST(SvgImportUnits, LengthsInUserUnits) {
  struct Case {
    const char* root;  // attributes of the outermost svg
    const char* attr;  // on a line from the origin
    float x, y;        // the end, in user units
  };
  const Case cases[] = {
      {"", "x2=\"2\"", 2, 0},
      {"", "x2=\"2px\"", 2, 0},
      {"", "x2=\"72pt\"", 96, 0},
      {"", "x2=\"1pc\"", 16, 0},
      {"", "x2=\"25.4mm\"", 96, 0},
      {"", "x2=\"2.54cm\"", 96, 0},
      {"", "x2=\"1in\"", 96, 0},
      {"", "x2=\"1em\"", 16, 0},
      {"", "x2=\"1ex\"", 8, 0},
      {"", "x2=\" 1e1 \"", 10, 0},
      // Percentages are of the viewBox, or of the size without one; the viewBox and size
      // themselves map nothing.
      {" viewBox=\"0 0 200 100\" width=\"400\" height=\"50\"", "x2=\"50%\" y2=\"50%\"", 100, 50},
      {" viewBox=\"0 0 200 100\" width=\"400\" height=\"50\"", "x2=\"10\" y2=\"10\"", 10, 10},
      {" width=\"300\" height=\"1in\"", "x2=\"10%\" y2=\"10%\"", 30, 9.6f},
      {" viewBox=\"0 0 100 100\"", "x2=\"10\"", 10, 0},
  };
  for (const Case& c : cases)
    ExpectImport(Doc("<line " + std::string(c.attr) + "/>", c.root), {{false, {Line(0, 0), End(c.x, -c.y)}}}, 1e-4f);
  // A radius percentage is of the viewport's diagonal over the square root of 2.
  BezierShape shape;
  ASSERT_TRUE(ImportSvgText(Doc("<circle r=\"10%\"/>", " viewBox=\"0 0 200 100\""), {}, shape, nullptr));
  EXPECT_NEAR(shape.GetSpline(0)->GetKnotPoint(0).x, 0.1f * std::sqrt(25000.0f), 1e-4f);
  // A nested svg's percentages are of its own viewport.
  ExpectImport(Doc("<svg width=\"50\" height=\"20\"><line x2=\"10%\" y2=\"50%\"/></svg>", " viewBox=\"0 0 100 100\""),
               {{false, {Line(0, 0), End(5, -10)}}}, 1e-5f);
}

TEST(SvgImportUnits, YPointsUpTimesTheScale) {
  struct Case {
    float scale;
    float ax, ay, cx, cy;  // where (1, 0) and (0, 1) go
  };
  const Case cases[] = {{1.0f, 1, 0, 0, -1}, {2.5f, 2.5f, 0, 0, -2.5f}, {-1.0f, -1, 0, 0, 1}};
  for (const Case& c : cases) {
    SvgOptions options;
    options.scale = c.scale;
    ExpectImport(Doc(kUnitLine), {{false, {Line(c.ax, c.ay), End(c.cx, c.cy)}}}, 0.0f, options);
  }
  for (float bad : {0.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    SvgOptions options;
    options.scale = bad;
    EXPECT_EQ(ImportError(Doc(kUnitLine), options).rfind("scale must be a finite number other than zero, not ", 0), 0u) << bad;
  }
}

// ---------------------------------------------------------------------------------------------
// Errors

TEST(SvgImportErrors, SayWhereAndLeaveTheShapeAlone) {
  struct Case {
    std::string xml;
    const char* error;
  };
  const Case cases[] = {
      {"", "XML error at offset 0 (line 1): No document element found"},
      {"<svg>\n<g>\n</svg>", "XML error at offset 12 (line 3): Start-end tags mismatch"},
      {"<html/>", "not an SVG file: the root element is <html>, not <svg>"},
      {"<x:svg xmlns:x=\"urn:other\"/>", "not an SVG file: the root element is <x:svg>, not <svg>"},
      {Doc(""), "the file holds no shapes"},
      {Doc("\n<g>\n<path id=\"a\" d=\"M0 0 L1\"/></g>"), "element <path id=\"a\"> (line 3), d offset 7: expected a number"},
      {Doc("<line x2=\"1\"/><path d=\"M0 0 L3e38 0\" transform=\"scale(10)\"/>"),
       "element <path> (line 1), d offset 6: coordinate out of range"},
      {Doc("<rect width=\"3e38\" height=\"1\" transform=\"scale(10)\"/>"), "element <rect> (line 1): coordinates out of range"},
      {Doc("<circle r=\"-1\"/>"), "element <circle> (line 1), r offset 0: negative length"},
      {Doc("<ellipse rx=\"1\" ry=\"-1\"/>"), "element <ellipse> (line 1), ry offset 0: negative length"},
      {Doc("<rect width=\"-1\" height=\"1\"/>"), "element <rect> (line 1), width offset 0: negative length"},
      {Doc("<rect width=\"1\" height=\"1\" rx=\"-1\"/>"), "element <rect> (line 1), rx offset 0: negative length"},
      {Doc("<polygon points=\"1 2 3\"/>"), "element <polygon> (line 1), points offset 5: expected a number"},
      {Doc("<polyline points=\"1 2,\"/>"), "element <polyline> (line 1), points offset 4: expected a number"},
      {Doc("<line x2=\"5 px\"/>"), "element <line> (line 1), x2 offset 1: expected a unit (px, pt, pc, mm, cm, in, em, ex or %)"},
      {Doc("<line x2=\"1e39\"/>"), "element <line> (line 1), x2 offset 0: number out of range"},
      {Doc("<line x2=\"50%\"/>"), "element <line> (line 1), x2 offset 2: a percentage needs a viewport size"},
      {Doc("<g transform=\"rotate(1 2)\"><line x2=\"1\"/></g>"), "element <g> (line 1), transform offset 10: expected a number"},
      {Doc("<line x2=\"1\"/>", " viewBox=\"0 0 0 10\""), "element <svg> (line 1), viewBox offset 0: width and height must be positive"},
      {Doc("<svg viewBox=\"0 0 1 1\"><line x2=\"1\"/></svg>"), "element <svg> (line 1): a viewBox needs the svg's width and height"},
  };
  for (const Case& c : cases) {
    BezierShape shape;
    Spline3D* before = shape.NewSpline();
    before->AddKnot(SplineKnot(KTYPE_CORNER, LTYPE_CURVE, Point3(1, 2, 3), Point3(1, 2, 3), Point3(1, 2, 3)));
    shape.interp.steps = 3;
    shape.UpdateSels();
    const BezierShape copy = shape;
    std::string error;
    EXPECT_FALSE(ImportSvgText(c.xml, {}, shape, &error)) << c.xml;
    EXPECT_EQ(error, c.error) << c.xml;
    ASSERT_EQ(shape.SplineCount(), 1) << c.xml;
    EXPECT_TRUE(*shape.GetSpline(0) == *copy.GetSpline(0)) << c.xml;
    EXPECT_EQ(shape.interp, copy.interp);
    EXPECT_EQ(shape.vertSel, copy.vertSel);
  }
  // Without a place for the message, it still fails cleanly.
  BezierShape shape;
  EXPECT_FALSE(ImportSvgText("<svg/>", {}, shape, nullptr));
}

TEST(SvgImportErrors, SuccessReplacesTheSplinesAndKeepsTheSettings) {
  BezierShape shape;
  for (int i = 0; i < 3; ++i) shape.NewSpline()->AddKnot(SplineKnot(KTYPE_CORNER, LTYPE_CURVE, Point3(), Point3(), Point3()));
  shape.interp.steps = 2;
  shape.interp.adaptive = true;
  shape.UpdateSels();
  shape.polySel[2] = true;
  ASSERT_TRUE(ImportSvgText(Doc("<polygon points=\"0 0 1 0 1 1\"/>"), {}, shape, nullptr));
  ASSERT_EQ(shape.SplineCount(), 1);
  EXPECT_EQ(shape.GetSpline(0)->KnotCount(), 3);
  EXPECT_EQ(shape.interp.steps, 2);
  EXPECT_TRUE(shape.interp.adaptive);
  EXPECT_EQ(shape.polySel, std::vector<bool>{false});
  EXPECT_EQ(shape.vertSel, std::vector<std::vector<bool>>{std::vector<bool>(9, false)});
  EXPECT_EQ(shape.segSel, std::vector<std::vector<bool>>{std::vector<bool>(3, false)});
}

// ---------------------------------------------------------------------------------------------
// Files

TEST(SvgImportFile, ReadsTheFileAndNamesItInErrors) {
  const std::string dir = ::testing::TempDir();
  const std::string good = dir + "svg_import_test_good.svg", empty = dir + "svg_import_test_empty.svg";
  std::ofstream(good, std::ios::binary) << Doc("\n<line x2=\"1\"/>\n");
  std::ofstream(empty, std::ios::binary) << Doc("");
  BezierShape shape;
  std::string error;
  ASSERT_TRUE(ImportSvgFile(good, {}, shape, &error)) << error;
  EXPECT_TRUE(SplineIs(*shape.GetSpline(0), {false, {Line(0, 0), End(1, 0)}}, 0.0f));
  EXPECT_FALSE(ImportSvgFile(empty, {}, shape, &error));
  EXPECT_EQ(error, empty + ": the file holds no shapes");
  const std::string missing = dir + "svg_import_test_missing.svg";
  EXPECT_FALSE(ImportSvgFile(missing, {}, shape, &error));
  EXPECT_EQ(error.rfind(missing + ": cannot open: ", 0), 0u) << error;
  EXPECT_FALSE(ImportSvgFile(dir, {}, shape, &error));
  EXPECT_EQ(error.rfind(dir + ": ", 0), 0u) << error;
  EXPECT_EQ(shape.SplineCount(), 1);  // what the good file gave
  std::remove(good.c_str());
  std::remove(empty.c_str());
}

}  // namespace
