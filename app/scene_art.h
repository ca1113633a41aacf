#pragma once
// What artwork pictures need of the scene beyond a build: the presentation of every source's
// splines (from its SVG file, or the scene file's "style" defaults), and which sources each
// copy of a build comes from, blended at which share.
//
// The presentation of a source spline, in this order:
// - its SVG file's, when the file gives it any (app/svg/svg_style.h);
// - else the scene file's defaults: the Tressor's "style", then the node's over it, property
//   by property, over the fallback: no fill, a black stroke 1 unit wide, fully opaque.
// A key copy shows its source spline's presentation; morph k of a section the blend of the
// two splines it blends (app/svg/svg_style.h BlendStyles), at the share of the end spline
// the flow's own morph weight gives (flow/morph_weight.h). A scene saved by the host keeps
// no presentation: its sources take the fallback.

#include <unordered_map>
#include <vector>

#include "app/export/art_writer.h"
#include "app/svg/css_sheet.h"
#include "app/svg/svg_import.h"

class INode;

namespace tressor {

// What artwork takes of one node.
struct NodeArtwork {
  bool svg = false;              // imported from an SVG file
  float scale = 1.0f;            // the import's scale
  svg::SvgArtwork file;          // the file's presentation of each spline and its framing
  std::vector<svg::Declaration> style;  // the scene file's "style" for the node
};

// The artwork of the host scene as it was built: per node (sources and Tressors, the
// Tressors' "style" in `style`). Replaced by each scene built; ClearSceneArtwork when the
// scene comes from elsewhere (a saved scene).
void SetSceneArtwork(std::unordered_map<const INode*, NodeArtwork> nodes);
void ClearSceneArtwork();

// The artwork of a build of the current scene (EvaluateScene), object by object.
Artwork ArtworkOf(const BuildResult& r);

}  // namespace tressor
