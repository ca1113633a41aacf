#pragma once
// The artwork picture (SVG): only the shapes, one <path> per copy, each drawn with the
// presentation of its source, or blended between its two sources for a morph, so that the
// picture can be pasted back into the drawing it came from.
//
// Layout:
//   <svg ...>                                  framed as below
//   <g id="OBJ">                               one group per object, in the result's order
//   <path id="OBJ-copy-I" class="object-OBJ copy-I key source-A" d="..." fill=... />
//   <path id="OBJ-copy-J" class="object-OBJ copy-J morph source-A source-B" ... />
//   </g> ... </svg>
// OBJ and the source names are the node names made into names CSS and XML take: ASCII
// characters other than letters, digits, "-" and "_" become "_", and "_" goes before one
// that starts with a digit or "-" (or stands for an empty name); a second object of the same
// name gets "-2", "-3" ... after it. I is the copy's index in the object's output (its spline
// in the result file); copies are drawn in that order. A copy that cannot be drawn (no
// segment, a point that is not finite) is left out with a comment. Paints are "#rrggbb" or
// "none"; fill-opacity, stroke-opacity and opacity appear when below 1 (a colour's alpha
// multiplied in), stroke-width when there is a stroke.
//
// Coordinates: with `sourceCoordinates` (every source came from SVG files at one scale) the
// picture is in the sources' own user units, y down as in the files: a point of the scene
// at (x, y) is drawn at (x / scale, -y / scale), so that copies that lie on their sources lie
// on the drawing. The svg element then takes the width, height, viewBox and
// preserveAspectRatio of the first source's file; when that file gives none of width,
// height and viewBox, a viewBox around the drawing (its size as width and height). Without
// `sourceCoordinates` the picture is the top view of the view style (scene x to the right,
// y up drawn down) in scene units, framed around the drawing, or around options.view, at
// options.width pixels with options.margin. No background, grid, caption or overlays.

#include <string>
#include <vector>

#include "app/export/build_result.h"
#include "app/export/output_buffer.h"
#include "app/export/result_writers.h"
#include "app/svg/svg_style.h"

namespace tressor {

// How one copy is drawn: its presentation, with the stroke width in the picture's units,
// and the names of the sources it comes from (one for a key copy, two for a morph).
struct CopyArt {
  svg::Style style;
  bool key = true;
  std::vector<std::string> sources;
};

struct Artwork {
  std::vector<std::vector<CopyArt>> objects;  // per object of the result, per copy of its output
  bool sourceCoordinates = false;
  double scale = 1.0;  // scene units per user unit of the sources
  std::string width, height, viewBox, preserveAspectRatio;  // of the first source's file
};

void WriteArtSvg(OutputBuffer& out, const BuildResult& r, const Artwork& art, const SvgOptions& o);

// An animation of artwork: as SvgAnimation (result_writers.h) with the frames' groups
// "frame-N" shown in turn, each holding the objects' groups of that frame ("OBJ-N", their
// paths "OBJ-copy-I-N"); framed once, as WriteArtSvg frames the first frame, with options.view
// for the top view.
class ArtAnimation {
 public:
  ArtAnimation(OutputBuffer& out, const SvgOptions& o, long long frames, double frameRate);
  void AddFrame(const BuildResult& r, const Artwork& art, long long frame);
  void End();

 private:
  OutputBuffer& out_;
  SvgOptions o_;
  long long frames_, at_ = 0;
  double frameRate_;
};

}  // namespace tressor
