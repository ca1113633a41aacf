#pragma once
// SVG files as source shapes: the spline shape drawn by a file's shapes, or by one element.
//
// Read: path, rect (rounded corners included), circle, ellipse, line, polyline and polygon,
// inside any nesting of g, a and svg, each element's "transform" composed with its
// ancestors' (and a nested svg's x, y, width, height, viewBox and preserveAspectRatio); and
// use, which draws a copy of the element its href (or xlink:href) names as "#id".
// Not read, with everything inside them: defs, clipPath, mask, symbol, style, title, desc,
// and every other element (text, image, switch, foreign elements ...). The elements of
// SkippedElements (text, image, foreignObject, video, switch ...) draw without holding a
// path: the import counts them. Styling plays no part in the shape: hidden or unpainted
// shapes are imported like the others (SvgArtwork gives their presentation).
//
// A use draws the element it names where the use stands: under the use's ancestors (not
// the element's), the use's transform, then translate(x, y), then the element's own
// transform. A symbol (drawn only so) and an svg drawn by a use take the use's width and
// height when it gives them, else their own, else 100%; then they map their viewBox as a
// nested svg does (x, y of the symbol included, its transform applying outside). The use's
// width and height mean nothing for other elements. Percentages in the copy are of the
// use's viewport. What the copy holds is read as where it stands in the file, uses included,
// so that a use of a use draws too; each copy counts its skipped elements again.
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
// - A use without href (or an empty one) draws nothing. An href that is not "#id", or names
//   no element, is an error: the file would draw without that copy and nobody would see it.
// - A use whose copy would hold the use again (it names itself or an element around it,
//   directly or through other uses) is an error naming the use.
// - The copies of all uses together, nested ones multiplied out, may hold kMaxUseCopies
//   elements (every element counts, containers too) and kMaxUseCopyBytes bytes of path data
//   and points; more is an error naming the outermost use, so that a small file cannot ask
//   for billions of shapes or knots.
// - With `id` naming an element inside a symbol, it is read under its ancestors' transforms
//   (the symbol's too) in the symbol's user units: the symbol's viewBox maps nothing then.
//   With `id` naming a use, its copy is imported.
//
// Errors name where: "element <path id=\"a\"> (line 3), d offset 12: expected a number",
// "XML error at offset 40 (line 2): Start-end tags mismatch", "not an SVG file: ...".
// On an error `out` and `skipped` are left unchanged; on success `out` holds only the
// imported splines (its interpolation settings kept) and its selection sets match them, and
// `skipped` (when given) what the import left out of the shape (of the element named by
// `id` only).

#include <cstddef>
#include <string>
#include <string_view>

#include "app/svg/skipped_elements.h"
#include "app/svg/svg_style.h"
#include "host/geometry/bezier_shape.h"

namespace tressor::svg {

// What an artwork made from the file needs besides the shape: the presentation of every
// imported spline (svg_style.h: the cascade of the element that drew it and its groups,
// with the file's <style> sheets; a use's copy inherits from the use), and the outermost
// svg's framing attributes as written (empty when not given), so that a picture in the
// file's own coordinates can frame itself as the file does. A stroke width is in the root's
// user units: the element's width times the scale of its transforms.
struct SvgArtwork {
  std::vector<Style> styles;  // one per spline of the shape, in order
  std::string width, height, viewBox, preserveAspectRatio;
};

struct SvgOptions {
  std::string id;      // empty: the whole file
  float scale = 1.0f;  // scene units per SVG user unit; must be finite and non-zero
};

// The most elements, and bytes of "d" and "points", that the copies of uses hold together
// in one import.
inline constexpr size_t kMaxUseCopies = 100000;
inline constexpr size_t kMaxUseCopyBytes = size_t{16} << 20;

// With `artwork`, also fills it (left unchanged on an error).
bool ImportSvgText(std::string_view xml, const SvgOptions& options, BezierShape& out, std::string* error,
                   SkippedElements* skipped = nullptr, SvgArtwork* artwork = nullptr);
// Reads the file and imports it; errors start with the path.
bool ImportSvgFile(const std::string& path, const SvgOptions& options, BezierShape& out, std::string* error,
                   SkippedElements* skipped = nullptr, SvgArtwork* artwork = nullptr);

}  // namespace tressor::svg
