#pragma once
// SVG files as source shapes: the spline shape drawn by a file's shapes, or by one element.
//
// Read: path, rect (rounded corners included), circle, ellipse, line, polyline and polygon,
// inside any nesting of g, a and svg, each element's "transform" composed with its
// ancestors' (and a nested svg's x, y, width, height, viewBox and preserveAspectRatio).
// Not read, with everything inside them: defs, clipPath, mask, symbol, style, title, desc,
// and every other element (text, use, image, switch, foreign elements ...). Styling plays no
// part: hidden or unpainted shapes are imported like the others.
//
// Units: the result is in scene units: SVG user units with y negated (y up), times
// `scale`. Lengths take px, pt, pc, mm, cm, in (96 user units to the inch), em (16), ex (8)
// and percentages of the nearest viewport (the outermost svg's viewBox, or its width and
// height when there is no viewBox; a nested svg's own). The outermost svg's viewBox and size
// do not map anything: its user units are the units imported.
//
// Each subpath or shape is one spline, in document order (see path_data.h for the knots).
//
// Documented results for odd input:
// - Zero width, height or radius (as SVG says) and an element whose own transform cannot be
//   inverted (scale(0)) draw nothing; a negative one of those is an error.
// - rx / ry of a rect: one given alone serves for both; each is clamped to half the side.
// - An ellipse with only rx or ry uses it for both.
// - polyline / polygon with fewer than two points draw nothing; an odd count of numbers is an
//   error at the end of the list.
// - With `id`, the first element in document order with that id is imported, wherever it
//   is (even inside defs), under its ancestors' transforms; if it is a container (g, a,
//   svg, or an explicitly named defs, symbol, clipPath or mask) everything drawable inside
//   it is imported.
// - No shape at all (the whole file, or the element named) is an error.
// - Points or transforms beyond the float range are an error naming the element.
// - The element tree is walked without recursion: any nesting depth is read.
//
// Errors name where: "element <path id=\"a\"> (line 3), d offset 12: expected a number",
// "XML error at offset 40 (line 2): Start-end tags mismatch", "not an SVG file: ...".
// On an error `out` is left unchanged; on success it holds only the imported splines (its
// interpolation settings kept) and its selection sets match them.

#include <string>
#include <string_view>

#include "host/geometry/bezier_shape.h"

namespace tressor::svg {

struct SvgOptions {
  std::string id;      // empty: the whole file
  float scale = 1.0f;  // scene units per SVG user unit; must be finite and non-zero
};

bool ImportSvgText(std::string_view xml, const SvgOptions& options, BezierShape& out, std::string* error);
// Reads the file and imports it; errors start with the path.
bool ImportSvgFile(const std::string& path, const SvgOptions& options, BezierShape& out, std::string* error);

}  // namespace tressor::svg
