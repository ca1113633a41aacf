// The artwork of a build: the sections of each object's last build made again by the flow's
// own stages (no copy of them: only their ends and counts are wanted), then each copy's
// sources and share, and the presentation blended from them.

#include "app/scene_art.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/scene_builder.h"
#include "flow/flow_builder.h"
#include "flow/morph_weight.h"
#include "host/base/utf8.h"
#include "host/scene/node.h"
#include "host/scene/object.h"
#include "params/param_reader.h"
#include "plugin/tressor.h"

namespace tressor {

namespace {

std::unordered_map<const INode*, NodeArtwork>& Registry() {
  static std::unordered_map<const INode*, NodeArtwork> nodes;
  return nodes;
}

const NodeArtwork* ArtOf(const INode* node) {
  const auto it = Registry().find(node);
  return it == Registry().end() ? nullptr : &it->second;
}

// Where a copy comes from: elements of the object's source list and their splines, and the
// share of the end one (0 for a key copy, which has one source).
struct CopySource {
  int start = -1, startSpline = 0;
  int end = -1, endSpline = 0;
  double share = 0.0;
  bool key = true;
};

// The sources of every copy of the object's last build, by copy index.
std::vector<CopySource> CopySources(Tressor& obj, const ObjectResult& result, TimeValue t) {
  std::vector<CopySource> out(result.shape ? static_cast<size_t>(result.shape->SplineCount()) : 0);
  if (out.empty() || obj.reader == nullptr) return out;
  TR_ParamReader& reader = *obj.reader;
  // Shape records name elements of the list, except with exactly one enabled element, which
  // stands at both ends as records 0 and 1 (the shape stage's single mode).
  int enabled = 0, single = -1;
  for (int i = 0; i < reader.nodes.Count(); ++i)
    if (!reader.nodes[i].disabled) ++enabled, single = i;
  const auto element = [&](int shapeIndex) { return enabled == 1 ? single : shapeIndex; };

  // The build's sections again: its path (borrowed from the path node, or the generated one
  // the object keeps), its shape records and sections, from the snapshot the build left.
  ZR_Flow_builder flow;
  flow.snapshot = &reader;
  flow.time = t;
  if (auto* path = dynamic_cast<SplineShape*>(reader.current.path.shape)) flow.flowPath = &path->shape;
  else if (obj.pathShape != nullptr) flow.flowPath = &obj.pathShape->shape;
  if (flow.flowPath != nullptr) {
    flow.ShapeStage();
    flow.SectionStage();
  }
  const ZR_Morph_profile profile = MorphProfileOf(reader.current);
  for (const CopyRecord& c : result.copies) {
    if (c.copy < 0 || static_cast<size_t>(c.copy) >= out.size()) continue;
    CopySource& s = out[static_cast<size_t>(c.copy)];
    if (c.order < 0) {
      s.start = s.end = element(c.shape);
      s.startSpline = s.endSpline = c.spline;
      continue;
    }
    s.key = false;
    if (c.section < 0 || c.section >= flow.sections.Count()) continue;
    const ZR_Flow_section& sec = flow.sections[c.section];
    const BezierShape* a = SectionEndShape(sec.start);
    const BezierShape* b = SectionEndShape(sec.end);
    if (a == nullptr || b == nullptr || a->SplineCount() == 0 || b->SplineCount() == 0) continue;
    s.start = element(sec.start->shapeIndex);
    s.end = element(sec.end->shapeIndex);
    s.startSpline = std::min(c.spline, a->SplineCount() - 1);
    s.endSpline = std::min(c.spline, b->SplineCount() - 1);
    const int n = MorphCount(sec.count);
    if (c.order < n)
      s.share = MorphEndShare(profile, *a->GetSpline(s.startSpline), *b->GetSpline(s.endSpline), c.order, n);
  }
  return out;
}

// The presentation of spline `spline` of element `e` of the object's list, its stroke width
// in the picture's units.
svg::Style SourceStyle(const TR_ParamReader& reader, const NodeArtwork* tressor, int e, int spline,
                       bool sourceCoordinates) {
  const INode* node = e >= 0 && e < reader.nodes.Count() ? reader.nodes[e].source.node : nullptr;
  const NodeArtwork* art = node ? ArtOf(node) : nullptr;
  if (art && spline >= 0 && static_cast<size_t>(spline) < art->file.styles.size() &&
      art->file.styles[static_cast<size_t>(spline)].specified) {
    svg::Style s = art->file.styles[static_cast<size_t>(spline)];
    if (!sourceCoordinates) s.strokeWidth *= std::fabs(static_cast<double>(art->scale));
    return s;
  }
  svg::Style fallback;
  fallback.fill = svg::Paint{true, {}};
  fallback.stroke = svg::Paint{false, {0.0, 0.0, 0.0, 1.0}};
  std::vector<svg::Declaration> defaults;
  if (tressor) defaults = tressor->style;
  if (art) defaults.insert(defaults.end(), art->style.begin(), art->style.end());
  return svg::CascadeStyle(fallback, defaults, {}, {}, svg::StyleContext{});
}

std::string NodeName(const INode* node) { return node ? Utf8FromWide(node->GetName().str()) : std::string(); }

}  // namespace

void SetSceneArtwork(std::unordered_map<const INode*, NodeArtwork> nodes) { Registry() = std::move(nodes); }

void ClearSceneArtwork() { Registry().clear(); }

Artwork ArtworkOf(const BuildResult& r) {
  Artwork art;
  const std::vector<INode*> nodes = TressorNodes();
  // The sources' coordinates when every source of every object came from SVG at one scale.
  const NodeArtwork* first = nullptr;
  bool allSvg = true;
  for (INode* node : nodes) {
    const auto* obj = static_cast<const Tressor*>(node->GetObjectRef());
    if (obj->reader == nullptr) continue;
    for (int i = 0; i < obj->reader->nodes.Count(); ++i) {
      const NodeArtwork* a = ArtOf(obj->reader->nodes[i].source.node);
      if (a == nullptr || !a->svg || (first && a->scale != first->scale)) allSvg = false;
      else if (!first) first = a;
    }
  }
  if (allSvg && first) {
    art.sourceCoordinates = true;
    art.scale = first->scale;
    art.width = first->file.width;
    art.height = first->file.height;
    art.viewBox = first->file.viewBox;
    art.preserveAspectRatio = first->file.preserveAspectRatio;
  }
  for (size_t o = 0; o < r.objects.size() && o < nodes.size(); ++o) {
    auto* obj = static_cast<Tressor*>(nodes[o]->GetObjectRef());
    std::vector<CopyArt>& copies = art.objects.emplace_back();
    if (obj->reader == nullptr) continue;
    const TR_ParamReader& reader = *obj->reader;
    const NodeArtwork* own = ArtOf(nodes[o]);
    const auto nameOf = [&](int e) { return e >= 0 && e < reader.nodes.Count() ? NodeName(reader.nodes[e].source.node) : std::string(); };
    for (const CopySource& s : CopySources(*obj, r.objects[o], r.time)) {
      CopyArt c;
      c.key = s.key;
      const svg::Style from = SourceStyle(reader, own, s.start, s.startSpline, art.sourceCoordinates);
      if (s.key) {
        c.style = from;
        if (s.start >= 0) c.sources = {nameOf(s.start)};
      } else {
        c.style = svg::BlendStyles(from, SourceStyle(reader, own, s.end, s.endSpline, art.sourceCoordinates), s.share);
        if (s.start >= 0) c.sources = {nameOf(s.start), nameOf(s.end)};
        if (c.sources.size() == 2 && c.sources[0] == c.sources[1]) c.sources.pop_back();
      }
      copies.push_back(std::move(c));
    }
  }
  return art;
}

}  // namespace tressor
