// SVG import of use, symbol and defs: where a copy lands, what draws nothing, selection by
// id, the guards against cycles, missing references and multiplying copies; and the count
// of elements that draw but hold no path.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/svg/svg_import.h"
#include "svg_test_util.h"

using svgtest::Doc;
using svgtest::End;
using svgtest::ExpectImport;
using svgtest::ImportError;
using svgtest::kUnitLine;
using svgtest::Line;
using svgtest::S;
using svgtest::UnitLine;
using tressor::svg::ImportSvgText;
using tressor::svg::kMaxUseCopies;
using tressor::svg::kMaxUseCopyBytes;
using tressor::svg::SkippedElements;
using tressor::svg::SvgOptions;

namespace {

const std::string kXlink = " xmlns:xlink=\"http://www.w3.org/1999/xlink\"";

// `count` copies of `use` side by side.
std::string Times(int count, const std::string& use) {
  std::string s;
  for (int i = 0; i < count; ++i) s += use;
  return s;
}

// ---------------------------------------------------------------------------------------------
// Where a copy lands

TEST(SvgUse, CopiesComposeAsSvgDoes) {
  const std::string line = kUnitLine;
  const std::string defs = "<defs><path id=\"p\" d=\"M1 0 L0 1\"/><path id=\"rot\" transform=\"rotate(90)\" d=\"M1 0 L0 1\"/>"
                           "<g id=\"g\" transform=\"translate(0 5)\">" + line + "</g>"
                           "<use id=\"u\" href=\"#p\" x=\"1\"/></defs>";
  struct Case {
    std::string body;  // after `defs`
    float ax, ay, cx, cy;  // where (1, 0) and (0, 1) go, in user units
    std::string root = "";  // attributes of the outermost svg
  };
  const Case cases[] = {
      {"<use href=\"#p\"/>", 1, 0, 0, 1},
      {"<use xlink:href=\"#p\"/>", 1, 0, 0, 1, kXlink},
      {"<use href=\" #p \"/>", 1, 0, 0, 1},
      // href wins over xlink:href.
      {"<use href=\"#p\" xlink:href=\"#g\"/>", 1, 0, 0, 1, kXlink},
      {"<use href=\"#p\" x=\"10\" y=\"20\"/>", 11, 20, 10, 21},
      {"<use href=\"#p\" x=\"10%\"/>", 11, 0, 10, 1, " width=\"100\" height=\"100\""},
      // The use's transform, then translate(x, y), then the element's own transform.
      {"<use href=\"#p\" transform=\"scale(2)\" x=\"10\"/>", 22, 0, 20, 2},
      {"<use href=\"#rot\" x=\"10\"/>", 10, 1, 9, 0},
      {"<use href=\"#g\" x=\"10\"/>", 11, 5, 10, 6},
      // Under the use's ancestors, not the element's.
      {"<g transform=\"translate(100 0)\"><use href=\"#p\"/></g>", 101, 0, 100, 1},
      // A use of a use.
      {"<use href=\"#u\" x=\"10\"/>", 12, 0, 11, 1},
      // Width and height mean nothing for a path.
      {"<use href=\"#p\" width=\"50\" height=\"20\"/>", 1, 0, 0, 1},
      // A symbol without a viewBox only moves; with one it maps it onto the use's size, or
      // its own, or 100% of the viewport, keeping the aspect ratio unless told not to.
      {"<symbol id=\"s\">" + line + "</symbol><use href=\"#s\" x=\"3\" y=\"4\"/>", 4, 4, 3, 5},
      {"<symbol id=\"s\" viewBox=\"0 0 10 10\">" + line + "</symbol><use href=\"#s\" x=\"10\" y=\"20\" width=\"20\" height=\"20\"/>",
       12, 20, 10, 22},
      {"<symbol id=\"s\" viewBox=\"0 0 10 10\" width=\"30\" height=\"30\">" + line + "</symbol><use href=\"#s\"/>", 3, 0, 0, 3},
      {"<symbol id=\"s\" viewBox=\"0 0 10 10\" width=\"30\" height=\"30\">" + line +
           "</symbol><use href=\"#s\" width=\"10\" height=\"10\"/>",
       1, 0, 0, 1},
      {"<symbol id=\"s\" viewBox=\"0 0 10 10\">" + line + "</symbol><use href=\"#s\"/>", 10, 0, 0, 10, " viewBox=\"0 0 100 100\""},
      {"<symbol id=\"s\" viewBox=\"0 0 10 10\">" + line + "</symbol><use href=\"#s\" width=\"20\" height=\"10\"/>", 6, 0, 5, 1},
      {"<symbol id=\"s\" viewBox=\"0 0 10 10\" preserveAspectRatio=\"none\">" + line +
           "</symbol><use href=\"#s\" width=\"20\" height=\"10\"/>",
       2, 0, 0, 1},
      {"<symbol id=\"s\" viewBox=\"5 5 10 10\" x=\"1\">" + line + "</symbol><use href=\"#s\" width=\"10\" height=\"10\"/>", -3, -5,
       -4, -4},
      // An svg takes the use's size too.
      {"<defs><svg id=\"v\" width=\"10\" height=\"10\" viewBox=\"0 0 10 10\">" + line +
           "</svg></defs><use href=\"#v\" width=\"20\" height=\"20\"/>",
       2, 0, 0, 2},
  };
  for (const Case& c : cases) ExpectImport(Doc(defs + c.body, c.root), UnitLine(c.ax, c.ay, c.cx, c.cy), 1e-5f);
  // The element and its copy both draw, in document order; the copy of a group holds each
  // of its shapes.
  const S original = UnitLine(5, 0, 0, 5)[0], copy = UnitLine(11, 0, 10, 1)[0];
  ExpectImport(Doc("<g transform=\"scale(5)\"><path id=\"r\" d=\"M1 0 L0 1\"/></g><use href=\"#r\" x=\"10\"/>"), {original, copy},
               0.0f);
  ExpectImport(Doc("<use href=\"#r\" x=\"10\"/><g transform=\"scale(5)\"><path id=\"r\" d=\"M1 0 L0 1\"/></g>"), {copy, original},
               0.0f);
  ExpectImport(Doc("<defs><g id=\"two\"><line x2=\"1\"/><line x2=\"2\"/></g></defs><use href=\"#two\" y=\"3\"/>"),
               {{false, {Line(0, -3), End(1, -3)}}, {false, {Line(0, -3), End(2, -3)}}}, 0.0f);
  // A prefixed SVG file.
  ExpectImport("<s:svg xmlns:s=\"http://www.w3.org/2000/svg\"" + kXlink +
                   "><s:defs><s:path id=\"p\" d=\"M1 0 L0 1\"/></s:defs><s:use xlink:href=\"#p\" x=\"10\"/></s:svg>",
               UnitLine(11, 0, 10, 1), 0.0f);
  // Scale and the y flip apply to the copy like to any shape.
  SvgOptions scaled;
  scaled.scale = 2.0f;
  ExpectImport(Doc(defs + "<use href=\"#p\" x=\"10\"/>"), {{false, {Line(22, 0), End(20, -2)}}}, 0.0f, scaled);
}

TEST(SvgUse, DefsSymbolsAndSomeUsesDrawNothing) {
  const std::string defs = "<defs id=\"d\"><path id=\"p\" d=\"M0 0 L9 9\"/></defs><symbol id=\"s\"><line x2=\"9\"/></symbol>";
  const char* const empty[] = {
      "",
      "<use/>",
      "<use href=\"\"/>",
      "<use href=\"#p\" transform=\"scale(0)\"/>",
      "<use href=\"#s\" width=\"0\"/>",
      "<use href=\"#s\" height=\"0\"/>",
      // A copy of defs draws nothing either.
      "<use href=\"#d\"/>",
  };
  for (const char* body : empty) {
    EXPECT_EQ(ImportError(Doc(defs + body)), "the file holds no shapes") << body;
    ExpectImport(Doc(defs + body + "<line x1=\"2\" x2=\"3\"/>"), {{false, {Line(2, 0), End(3, 0)}}}, 0.0f);
  }
}

TEST(SvgUse, ManyAndDeepCopiesAreRead) {
  // 10^4 copies of one path through four levels of ten uses: 22221 elements in copies.
  std::string defs = "<defs><path id=\"l0\" d=\"M0 0 L1 0\"/>";
  for (int level = 1; level <= 4; ++level)
    defs += "<g id=\"l" + std::to_string(level) + "\">" + Times(10, "<use href=\"#l" + std::to_string(level - 1) + "\"/>") + "</g>";
  defs += "</defs>";
  BezierShape shape;
  std::string error;
  ASSERT_TRUE(ImportSvgText(Doc(defs + "<use href=\"#l4\"/>"), {}, shape, &error)) << error;
  EXPECT_EQ(shape.SplineCount(), 10000);
  // A chain of 30000 uses, each moving the next by 1: read without recursion, and each one's
  // check for a cycle does not walk the chain.
  const int depth = 30000;
  std::string chain = "<defs><line id=\"c" + std::to_string(depth) + "\" x2=\"1\"/>";
  for (int i = depth - 1; i >= 0; --i)
    chain += "<g id=\"c" + std::to_string(i) + "\"><use href=\"#c" + std::to_string(i + 1) + "\" x=\"1\"/></g>";
  chain += "</defs><use href=\"#c0\"/>";
  ExpectImport(Doc(chain), {{false, {Line(depth, 0), End(depth + 1, 0)}}}, 0.0f);
}

// ---------------------------------------------------------------------------------------------
// Selection by id

TEST(SvgUse, IdsInsideSymbolsAndOfUses) {
  const std::string xml = Doc(
      "<symbol id=\"s\" viewBox=\"0 0 10 10\" width=\"50\" height=\"50\"><path id=\"in\" d=\"M1 0 L0 1\"/><line x2=\"2\"/></symbol>"
      "<g transform=\"translate(100 0)\"><use id=\"u\" href=\"#s\" x=\"10\" width=\"20\" height=\"20\"/></g>"
      "<use id=\"none\"/>");
  struct Case {
    const char* id;
    std::vector<S> splines;
  };
  const Case cases[] = {
      // Inside a symbol, or the symbol: in its own user units.
      {"in", UnitLine(1, 0, 0, 1)},
      {"s", {UnitLine(1, 0, 0, 1)[0], {false, {Line(0, 0), End(2, 0)}}}},
      // A use: its copy, under the use's ancestors.
      {"u", {UnitLine(112, 0, 110, 2)[0], {false, {Line(110, 0), End(114, 0)}}}},
  };
  for (const Case& c : cases) {
    SvgOptions options;
    options.id = c.id;
    ExpectImport(xml, c.splines, 1e-5f, options);
  }
  SvgOptions options;
  options.id = "none";
  EXPECT_EQ(ImportError(xml, options), "element <use id=\"none\"> (line 1) holds no shapes");
}

// ---------------------------------------------------------------------------------------------
// Guards

TEST(SvgUse, BrokenReferencesCyclesAndBlowUpsAreErrors) {
  // Ten levels of ten uses would ask for 10^10 copies of the path.
  std::string bomb = "<defs><path id=\"l0\" d=\"M0 0 L1 0\"/>";
  for (int level = 1; level <= 10; ++level)
    bomb += "<g id=\"l" + std::to_string(level) + "\">" + Times(10, "<use href=\"#l" + std::to_string(level - 1) + "\"/>") + "</g>";
  bomb += "</defs>\n<use id=\"top\" href=\"#l10\"/>";
  const std::string repeat = ": its copy and the uses inside it repeat more than " + std::to_string(kMaxUseCopies) + " elements";
  // Path data of 1 MiB (mostly spaces) used 17 times: few elements, but more path data to
  // read than the limit allows.
  const std::string d = "M0 0" + std::string((1 << 20) - 6, ' ') + "h1";
  const std::string big = Doc("<defs><path id=\"big\" d=\"" + d + "\"/></defs>\n" + Times(17, "<use href=\"#big\"/>"));
  struct Case {
    std::string xml;
    std::string error;
  };
  const Case cases[] = {
      {Doc("<line x2=\"1\"/>\n<use href=\"#nope\"/>"), "element <use> (line 2): href \"#nope\": no element with id \"nope\""},
      {Doc("<use href=\"#\"/>"), "element <use> (line 1): href \"#\": no element with id \"\""},
      {Doc("<line id=\"a\" x2=\"1\"/><use href=\"other.svg#a\"/>"),
       "element <use> (line 1): href \"other.svg#a\" is not a reference to an element of this file (\"#id\")"},
      {Doc("<line id=\"a\" x2=\"1\"/><use href=\"a\"/>"),
       "element <use> (line 1): href \"a\" is not a reference to an element of this file (\"#id\")"},
      // Itself, an element around it, or one around it through other uses.
      {Doc("<use id=\"u\" href=\"#u\"/>"),
       "element <use id=\"u\"> (line 1): href \"#u\" names this use or an element around it, so its copy would never end"},
      {Doc("<g id=\"g\"><line x2=\"1\"/>\n<use href=\"#g\"/></g>"),
       "element <use> (line 2): href \"#g\" names this use or an element around it, so its copy would never end"},
      {Doc("<defs><g id=\"a\"><use href=\"#b\"/></g>\n<g id=\"b\"><use id=\"back\" href=\"#a\"/></g></defs><use href=\"#a\"/>"),
       "element <use id=\"back\"> (line 2): href \"#a\" names this use or an element around it, so its copy would never end"},
      {Doc(bomb), "element <use id=\"top\"> (line 2)" + repeat},
      {big, "element <use> (line 2): its copy and the uses inside it repeat more than " + std::to_string(kMaxUseCopyBytes) +
                " bytes of path data and points"},
  };
  for (const Case& c : cases) EXPECT_EQ(ImportError(c.xml), c.error) << c.xml;
  // At the limit of path data it is read.
  BezierShape shape;
  ASSERT_TRUE(
      ImportSvgText(Doc("<defs><path id=\"big\" d=\"" + d + "\"/></defs>" + Times(16, "<use href=\"#big\"/>")), {}, shape, nullptr));
  EXPECT_EQ(shape.SplineCount(), 16);
  // A cycle inside the element named by id, and a blow-up named by id.
  SvgOptions options;
  options.id = "g";
  EXPECT_EQ(ImportError(Doc("<g id=\"g\"><use href=\"#g\"/></g>"), options),
            "element <use> (line 1): href \"#g\" names this use or an element around it, so its copy would never end");
  options.id = "top";
  EXPECT_EQ(ImportError(Doc(bomb), options), "element <use id=\"top\"> (line 2)" + repeat);
}

// ---------------------------------------------------------------------------------------------
// Elements left out

TEST(SvgSkipped, SentenceNamesEachKindWithItsCount) {
  struct Case {
    std::vector<const char*> added;
    const char* sentence;
  };
  const Case cases[] = {
      {{}, ""},
      {{"text"}, "1 <text> element is not imported"},
      {{"text", "text", "text"}, "3 <text> elements are not imported"},
      {{"image", "text", "text", "text"}, "3 <text> and 1 <image> elements are not imported"},
      {{"video", "image", "text", "text"}, "2 <text>, 1 <image> and 1 <video> elements are not imported"},
      {{"switch", "foreignObject", "textArea", "animation"},
       "1 <foreignObject>, 1 <switch>, 1 <textArea> and 1 <animation> elements are not imported"},
  };
  for (const Case& c : cases) {
    SkippedElements s;
    for (const char* name : c.added) EXPECT_TRUE(s.Add(name)) << name;
    EXPECT_EQ(s.Sentence(), c.sentence);
    EXPECT_EQ(s.Empty(), c.added.empty());
  }
  SkippedElements s;
  for (const char* name : {"path", "title", "defs", "", "Text", "svg:text"}) EXPECT_FALSE(s.Add(name)) << name;
  EXPECT_TRUE(s.Empty());
}

TEST(SvgSkipped, ImportCountsWhatDrawsWithoutAPath) {
  struct Case {
    std::string body;  // beside a line, so that the import succeeds
    const char* sentence;
    std::string id = "";
  };
  const Case cases[] = {
      {"", ""},
      {"<text>a</text><text/><g><text><tspan>b</tspan></text></g><image href=\"x.png\"/>",
       "3 <text> and 1 <image> elements are not imported"},
      {"<a><foreignObject/></a><video/><switch><text/><line x2=\"1\"/></switch>",
       "1 <foreignObject>, 1 <video> and 1 <switch> elements are not imported"},
      // Only what draws: not inside defs, symbols, clip paths, masks or other namespaces.
      {"<defs><text id=\"t\"/></defs><symbol><image/></symbol><clipPath><text/></clipPath><mask><text/></mask>"
       "<o:text xmlns:o=\"urn:other\"/><title>t</title><desc>d</desc><metadata/><style/>",
       ""},
      // Each copy counts again.
      {"<defs><g id=\"t\"><text/><line x2=\"1\"/></g></defs><use href=\"#t\"/><use href=\"#t\"/>",
       "2 <text> elements are not imported"},
      // With an id, only what the element holds.
      {"<text/><g id=\"g\"><image/><line x2=\"1\"/></g>", "1 <image> element is not imported", "g"},
  };
  for (const Case& c : cases) {
    SvgOptions options;
    options.id = c.id;
    BezierShape shape;
    SkippedElements skipped;
    std::string error;
    ASSERT_TRUE(ImportSvgText(Doc(c.body + "<line x2=\"1\"/>"), options, shape, &error, &skipped)) << c.body << error;
    EXPECT_EQ(skipped.Sentence(), c.sentence) << c.body;
  }
  // A prefixed file counts its prefixed elements; a failed import leaves the count alone.
  BezierShape shape;
  SkippedElements skipped;
  ASSERT_TRUE(ImportSvgText("<s:svg xmlns:s=\"http://www.w3.org/2000/svg\"><s:text/><text/><s:line x2=\"1\"/></s:svg>", {}, shape,
                            nullptr, &skipped));
  EXPECT_EQ(skipped.Sentence(), "1 <text> element is not imported");
  EXPECT_FALSE(ImportSvgText(Doc("<image/>"), {}, shape, nullptr, &skipped));
  EXPECT_EQ(skipped.Sentence(), "1 <text> element is not imported");
}

}  // namespace
