#include "app/scene_builder.h"

#include <algorithm>
#include <cassert>
#include <filesystem>
#include <iostream>
#include <map>
#include <unordered_map>
#include <numbers>
#include <string>
#include <vector>

#include "app/input_error.h"
#include "app/match_knots.h"
#include "app/object_report.h"
#include "app/param_values.h"
#include "app/scene_art.h"
#include "app/svg/svg_import.h"
#include "host/base/utf8.h"
#include "host/interface/core_interface.h"
#include "host/paramblock/param_block.h"
#include "host/registry/plugin_registry.h"
#include "host/scene/node.h"
#include "host/scene/scene.h"
#include "params/append_batch.h"
#include "params/param_ids.h"
#include "plugin/class_desc.h"
#include "plugin/exports.h"
#include "plugin/tressor.h"

namespace tressor {

namespace {

WStr Wide(const std::string& s) { return WStr(WideFromUtf8(s)); }

// The object of a node. An SVG source whose elements are not all imported adds the line
// that says so to `warnings`; with `art`, an SVG source's presentation goes there.
Object* MakeObject(const NodeDesc& n, const std::string& folder, std::vector<std::string>& warnings,
                   NodeArtwork* art) {
  if (n.kind == NodeDesc::Mesh) return new MeshObject();
  auto* shape = new SplineShape();
  if (n.kind == NodeDesc::Shape) {
    for (const SplineDesc& sd : n.splines) {
      auto* s = new Spline3D(KTYPE_CORNER, KTYPE_BEZIER, PARAM_SIMPLE);
      for (const KnotDesc& k : sd.knots) s->AddKnot(SplineKnot(k.type, LTYPE_CURVE, k.point, k.in, k.out));
      s->SetClosed(sd.closed ? 1 : 0);
      s->ComputeBezPoints();
      shape->shape.AddSpline(s);
    }
    shape->shape.UpdateSels();
    return shape;
  }
  std::filesystem::path file(n.svgFile);
  if (file.is_relative() && !folder.empty()) file = std::filesystem::path(folder) / file;
  svg::SvgOptions options;
  options.id = n.svgId;
  options.scale = n.svgScale;
  std::string error;
  svg::SkippedElements skipped;
  if (!svg::ImportSvgFile(file.string(), options, shape->shape, &error, &skipped, art ? &art->file : nullptr)) {
    delete shape;
    // The importer's message is "FILE: WHERE: WHAT"; a file that cannot be read has no WHERE
    // inside it, so the scene's pointer to the node stands there.
    const std::string prefix = file.string() + ": ";
    if (error.rfind(prefix, 0) == 0) error.erase(0, prefix.size());
    const size_t split = error.find(": ");
    if (error.rfind("cannot ", 0) == 0 || split == std::string::npos)
      throw InputError(file.string(), n.pointer + "/svg/file", error);
    throw InputError(file.string(), error.substr(0, split), error.substr(split + 2));
  }
  if (!skipped.Empty()) {
    // "tressor: FILE: warning: ...", or "tressor: FILE: #ID: warning: ..." for one element of it.
    const std::string where = n.svgId.empty() ? "" : "#" + n.svgId + ": ";
    const std::string line = "tressor: " + file.string() + ": " + where + "warning: " + skipped.Sentence();
    if (std::find(warnings.begin(), warnings.end(), line) == warnings.end()) warnings.push_back(line);
  }
  if (art) {
    art->svg = true;
    art->scale = n.svgScale;
  }
  return shape;
}

void Apply(IParamBlock2& block, const ParamSetting& s, int tabIndex) {
  SetParamValue(block, s.id, s.value, 0, tabIndex);
}

}  // namespace

void LoadPlugin() {
  // The plug-in is linked in: only a fault of its own could make it refuse to load.
  static const bool loaded = ThePluginRegistry().Load(TressorExports());
  assert(loaded);
  (void)loaded;
}

Matrix3 NodeTransform(const TransformDesc& t) {
  const double k = std::numbers::pi / 180.0;
  const float angles[3] = {static_cast<float>(t.rotation.x * k), static_cast<float>(t.rotation.y * k),
                           static_cast<float>(t.rotation.z * k)};
  Matrix3 r;
  EulerToMatrix(angles, r, EULER_XYZ);
  Matrix3 m = ScaleMatrix(t.scale) * r;
  m.Translate(t.position);
  return m;
}

namespace {

// The sources of every Tressor that asks for it, prepared for clean in-betweens before the
// scene is made (app/match_knots.h). A source two such Tressors share is prepared by both,
// the first one first.
void PrepareSources(const SceneDesc& desc, const std::vector<Object*>& objects) {
  std::map<std::string, Object*> byName;
  for (size_t i = 0; i < desc.nodes.size(); ++i) byName[desc.nodes[i].name] = objects[i];
  for (const TressorDesc& t : desc.tressors) {
    if (!t.matchKnots) continue;
    std::vector<BezierShape*> shapes;
    for (const std::string& source : t.sources)
      if (auto* spline = dynamic_cast<SplineShape*>(byName.at(source))) shapes.push_back(&spline->shape);
    MatchKnots(shapes);
  }
}

}  // namespace

void BuildHostScene(const SceneDesc& desc) {
  LoadPlugin();
  // Build aside first: SVG files may fail, and the open scene must not change then.
  std::vector<Object*> objects;
  std::vector<std::string> warnings;
  std::vector<NodeArtwork> art(desc.nodes.size());
  try {
    for (size_t i = 0; i < desc.nodes.size(); ++i)
      objects.push_back(MakeObject(desc.nodes[i], desc.folder, warnings, desc.artwork ? &art[i] : nullptr));
  } catch (...) {
    for (Object* o : objects) delete o;
    throw;
  }
  for (const std::string& w : warnings) std::cerr << w << "\n";
  PrepareSources(desc, objects);

  ResetCOREInterface();
  Interface& core = *GetCOREInterface();
  core.SetSystemUnitScale(desc.unitScale);
  core.SetFrameRate(desc.frameRate);
  Scene& scene = core.GetScene();
  std::map<std::string, INode*> byName;
  std::unordered_map<const INode*, NodeArtwork> artwork;
  for (size_t i = 0; i < desc.nodes.size(); ++i) {
    const NodeDesc& n = desc.nodes[i];
    INode* node = scene.CreateNode(Wide(n.name), objects[i]);
    node->SetNodeTM(0, NodeTransform(n.transform));
    node->SetObjOffsetPos(n.pivotOffset);
    byName[n.name] = node;
    art[i].style = n.style;
    artwork.emplace(node, std::move(art[i]));
  }
  for (const TressorDesc& t : desc.tressors) {
    auto* obj = static_cast<Tressor*>(ThePluginRegistry().Create(SHAPE_CLASS_ID, TRESSOR_CLASS_ID));
    assert(obj != nullptr && obj->pblock2 != nullptr);
    INode* node = scene.CreateNode(Wide(t.name), obj);
    node->SetNodeTM(0, NodeTransform(t.transform));
    artwork[node].style = t.style;
    obj->iconSize = 5.0f;
    obj->readyForDisplay = true;
    IParamBlock2& block = *obj->pblock2;
    block.SetValue(pb_IconSize, 0, obj->iconSize);
    const ParamSetting* selected = nullptr;
    for (const ParamSetting& s : t.params) {
      if (s.id == pb_SelectedNodeIndex) selected = &s;
      else Apply(block, s, 0);
    }
    if (t.path) block.SetValue(pb_path, 0, byName.at(*t.path));
    {
      // One source at a time, as a person adds them, with the table synchronised once.
      const TR_AppendBatch batch(*obj->reader);
      for (const std::string& source : t.sources) {
        INode* n = byName.at(source);
        block.Append(pb_NodeList, 1, &n);
      }
    }
    for (size_t k = 0; k < t.nodeSettings.size(); ++k)
      for (const ParamSetting& s : t.nodeSettings[k]) Apply(block, s, static_cast<int>(k));
    if (selected != nullptr) Apply(block, *selected, 0);
    obj->FindOwnNode();
  }
  core.SetTime(desc.time);
  SetSceneArtwork(std::move(artwork));
}

std::vector<INode*> TressorNodes() {
  std::vector<INode*> out;
  Scene& scene = GetCOREInterface()->GetScene();
  for (int i = 0; i < scene.NodeCount(); ++i)
    if (dynamic_cast<Tressor*>(scene.GetNode(i)->GetObjectRef()) != nullptr) out.push_back(scene.GetNode(i));
  return out;
}

BuildResult EvaluateScene(TimeValue t) {
  GetCOREInterface()->SetTime(t);
  BuildResult result;
  result.time = t;
  int index = 0;
  for (INode* node : TressorNodes()) {
    node->EvalWorldState(t);
    auto* obj = static_cast<Tressor*>(node->GetObjectRef());
    ObjectResult r;
    r.name = Utf8FromWide(node->GetName().str());
    r.transform = node->GetNodeTM(t);
    r.shape = &obj->shape;
    r.path = nullptr;
    if (obj->reader != nullptr)
      if (auto* p = dynamic_cast<SplineShape*>(obj->reader->current.path.shape)) r.path = &p->shape;
    if (r.path == nullptr && obj->pathShape != nullptr) r.path = &obj->pathShape->shape;
    r.keyCopies = &obj->keyCopies;
    r.selectedCopies = &obj->selectedCopies;
    for (const ZR_Shape_Orders& e : obj->shapeOrders)
      r.copies.push_back(CopyRecord{e.copyIndex, e.sectionIndex, e.order, e.shapeIndex, e.splineIndex, e.placement});
    r.interp = obj->shape.interp;
    const std::string where = "/tressors/" + std::to_string(index++);
    r.refusal = BuildRefusal(*obj, where);
    r.warnings = BuildWarnings(*obj, where, t);
    result.objects.push_back(std::move(r));
  }
  return result;
}

}  // namespace tressor
