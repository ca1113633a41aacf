#pragma once
// The result writers of the tressor program: the result file (JSON), a top-view picture
// (SVG) and polylines (OBJ), each streamed into an OutputBuffer as it goes.
//
// Result file ("format": "tressor-shape", "version": 1):
//   { "format", "version", "time", "objects": [ { "name", "transform", "shape", "path",
//     "keyCopies", "selectedCopies", "copies" } ] }, keys in that order.
//   - "transform" and each copy's "placement" are four rows of three: the X, Y and Z axes,
//     then the translation.
//   - A shape is { "splines": [ { "closed", "knots": [ { "point", "in", "out", "type" } ] } ] }
//     in object space; a missing shape is written as one without splines, a missing
//     (null) spline as an open one without knots. Spline i of "shape" is copy i.
//   - "type" is "auto", "corner", "bezier" or "bezierCorner"; a knot of any other type code
//     has no "type".
//   - "in" and "out" are the handles the curve is drawn with: where a segment is a straight
//     line the handles are ignored by the spline, and the file carries the line's own
//     handles (on the chord, at a third and two thirds), so that every reader draws the
//     segments as cubic Beziers through the knots' handles and gets the same curve.
//   - Numbers: shortest round-trip text (number_format.h); a non-finite number is null.
//
// Picture: the view from above (scene x to the right, scene y up), in world space, fitted
// to options.width with a margin. The output splines are cubic Bezier paths in the group
// "shape"; with options.overlays the groups "path" (cyan), "keyCopies" (green) and
// "selectedCopies" (red) follow, in that order, each present even when empty. A spline
// with any non-finite control point in world space, or a missing one, is left out of the
// picture and of its framing. A picture with nothing to draw shows the square around the
// origin. The grid is left out where the view is too far from the origin for its lines
// to be told apart. With options.view the picture frames that rectangle instead of its own
// drawing (pictures of many frames framed alike: the union of every frame's
// ResultSvgBounds); the background, the grid and the caption each have their own switch.
//
// Polylines: an "o" record per object, then per spline of the output its points ("v", world
// space, scene axes: z up) and one "l" record through them, closed lines ending on their
// first point again. The splines are interpolated with the object's settings (steps -1:
// adaptive; more than 100, the parameter's range, count as 100). A spline with any
// non-finite point, a missing spline, and a polyline of fewer than two points get a comment
// instead of records.

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "app/export/build_result.h"
#include "app/export/output_buffer.h"

namespace tressor {

// A rectangle of the top view in world units (scene x, scene y). The default one is empty,
// and a union with it is the other rectangle.
struct ViewBounds {
  double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
  bool Empty() const { return !(minX <= maxX); }
  void Add(const ViewBounds& b) {
    minX = std::min(minX, b.minX), maxX = std::max(maxX, b.maxX);
    minY = std::min(minY, b.minY), maxY = std::max(maxY, b.maxY);
  }
  bool operator==(const ViewBounds&) const = default;
};

struct SvgOptions {
  bool overlays = true;    // draw the viewport's overlays as layers
  int width = 1024;        // picture width in pixels; the height follows the drawing's shape
  int margin = 32;         // pixels around the drawing, the caption sits in the top one
  bool grid = true;        // a faint grid in world units, with the world axes
  bool background = true;  // the view box filled with a light colour
  bool caption = true;     // the title and the time in the top margin
  std::string title;       // empty: "Tressor" and the objects' names
  std::optional<long long> frame;  // the caption names this frame before the time
  std::optional<ViewBounds> view;  // frame this rectangle rather than the drawing's own bounds
  bool art = false;  // an artwork picture (art_writer.h) rather than the view; its caller draws it
};

void WriteResultJson(OutputBuffer& out, const BuildResult& r);
void WriteResultSvg(OutputBuffer& out, const BuildResult& r, const SvgOptions& o);
// An animation: one picture, framed by options.view, that shows `frames` frames in turn at
// `frameRate` frames a second and loops. The background and the grid are drawn once; each
// frame is a group "frame-N" (N its frame number) holding the curve layers (their ids end in
// "-N") and the caption, visible during its share of the loop (SMIL <animate> of its
// visibility, discrete, keyTimes at multiples of 1/frames); the first frame is also the one
// a viewer without animation shows. AddFrame is called once for each frame, in order, then
// End. An empty title is "Tressor" and the names of the first frame's objects.
class SvgAnimation {
 public:
  SvgAnimation(OutputBuffer& out, const SvgOptions& o, long long frames, double frameRate, std::string title);
  void AddFrame(const BuildResult& r, long long frame);
  void End();

 private:
  OutputBuffer& out_;
  SvgOptions o_;
  long long frames_, at_ = 0;
  double frameRate_;
  std::string title_;
};

// The tight box of every curve WriteResultSvg draws with these options (options.view plays
// no part): empty when it draws none.
ViewBounds ResultSvgBounds(const BuildResult& r, const SvgOptions& o);
void WriteResultObj(OutputBuffer& out, const BuildResult& r);

}  // namespace tressor
