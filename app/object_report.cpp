/*
 * Turns the state a Tressor is left in by its last build into remarks, and prints remarks to
 * standard error. BuildRefusal and BuildWarnings make them from an object, so the object must have
 * been evaluated first. ReportBuild prints those already gathered in a BuildResult, while
 * ReportRefusedObjects walks the scene's own nodes and asks BuildRefusal directly. Both printers
 * return whether something was refused, and neither stops at the first refusal.
 */
#include "app/object_report.h"

#include <fmt/format.h>

#include <algorithm>
#include <iostream>

#include "app/scene_builder.h"
#include "host/base/utf8.h"
#include "host/paramblock/param_block.h"
#include "host/scene/node.h"
#include "host/scene/object.h"
#include "params/param_ids.h"
#include "plugin/tressor.h"

namespace tressor {

namespace {

std::string Quoted(const INode& node) { return "\"" + Utf8FromWide(node.GetName().str()) + "\""; }

// The snapshot's element of a source node, in list order; null when it has none.
const ZR_param_values_tab* ElementOf(const TR_ParamReader& reader, const INode* node) {
  // The first match wins. The pointer returned points into reader.nodes, so it holds only while
  // that list is unchanged.
  for (const ZR_param_values_tab& e : reader.nodes)
    if (e.source.node == node) return &e;
  return nullptr;
}

// Tells a shape without splines from a node that is no shape at all, which picks the wording of a
// warning. A node that evaluates to no object counts as not a shape.
bool IsShape(INode& node, TimeValue t) {
  const ObjectState os = node.EvalWorldState(t);
  return os.obj != nullptr && os.obj->IsShapeObject();
}

float TotalLength(const BezierShape& b) {
  float length = 0.0f;
  for (int i = 0; i < b.SplineCount(); ++i) length += b.GetSpline(i)->SplineLength();
  return length;
}

// Why an object with usable sources made no copy.
std::string NoCopiesWithSources(const Tressor& obj) {
  // Goes from the path to the placing of copies: a valid path node is judged by its own length,
  // otherwise the path drawn through the sources is judged. The last return is left for objects
  // whose path has length.
  const ZR_node_shape& path = obj.reader->current.path;
  if (path.valid) {
    const auto* shape = dynamic_cast<const SplineShape*>(path.shape);
    // Written as a negated "greater than" so that a NaN length is reported as no length too.
    if (shape == nullptr || !(TotalLength(shape->shape) > 0.0f))
      return "its path " + Quoted(*path.node) + " has no length; give the path a spline whose knots lie apart";
  } else {
    // The path drawn through the sources is the first spline of pathShape. The knot count is
    // tested before the length, so that a lone source is told to add a path or a second source,
    // not to move sources apart.
    const Spline3D* drawn = obj.pathShape != nullptr && obj.pathShape->shape.SplineCount() > 0
                                ? obj.pathShape->shape.GetSpline(0) : nullptr;
    if (drawn == nullptr || drawn->KnotCount() < 2)
      return "it has no path and only one source gives a shape, so no path runs through the sources; "
             "give it a path or a second source";
    if (!(drawn->SplineLength() > 0.0f))
      return "it has no path and its sources all stand at one place, so the path drawn through them has no "
             "length; move the sources apart or give it a path";
  }
  return "none of its copies could be placed on the path; check the path and the parameters";
}

}  // namespace

std::optional<Remark> BuildRefusal(const Tressor& obj, const std::string& where) {
  if (!obj.buildRefusal) return std::nullopt;
  const ZR_Build_refusal& r = *obj.buildRefusal;
  std::string what;
  switch (r.stage) {
    case ZR_Build_refusal::Inputs:
      what = fmt::format("evaluating its path and sources would need about {}", ByteText(r.needed.Bytes()));
      break;
    case ZR_Build_refusal::Sections:
      what = fmt::format("its sections along the path would need about {}", ByteText(r.needed.Bytes()));
      break;
    case ZR_Build_refusal::Output:
      what = fmt::format("its output would need about {} ({:.0f} copies, {:.0f} knots in all)",
                         ByteText(r.needed.Bytes()), r.needed.copies, r.needed.knots);
      break;
  }
  // Common ending of all three stages, so each text above must stop right after its amount and
  // bracket.
  what += fmt::format(", more than the {} left of the memory budget; lower Density or simplify the path or the "
                      "sources, or raise the budget with --max-memory",
                      ByteText(r.available));
  return Remark{where, what};
}

std::vector<Remark> BuildWarnings(Tressor& obj, const std::string& where, TimeValue t) {
  std::vector<Remark> out;
  // A refused build evaluated nothing: its sources and path were not looked at.
  if (obj.pblock2 == nullptr || obj.reader == nullptr || obj.buildRefusal) return out;
  IParamBlock2& block = *obj.pblock2;
  const TR_ParamReader& reader = *obj.reader;

  // Sources that give nothing. Disabled ones are left out on purpose and are not warned of.
  const int count = block.Count(pb_NodeList);
  // The disabled count only chooses the wording of the last remark, when no source is usable.
  int usable = 0, disabled = 0;
  for (int k = 0; k < count; ++k) {
    INode* node = block.GetINode(pb_NodeList, t, k);
    if (node == nullptr) continue;
    const ZR_param_values_tab* e = ElementOf(reader, node);
    // Tested before validity, so a disabled source is neither counted as usable nor warned of,
    // whatever shape it has.
    if (e != nullptr && e->disabled) {
      ++disabled;
      continue;
    }
    if (e != nullptr && e->source.valid) {
      ++usable;
      continue;
    }
    // Reached when the snapshot has no element for the node or its source is not valid. Empty
    // slots are skipped but still advance k, so the number stays the place in the list: with slot
    // 0 empty, a bad node after it is reported at /sources/1.
    out.push_back({where + "/sources/" + std::to_string(k),
                   Quoted(*node) + (IsShape(*node, t) ? " has no splines" : " is not a shape") + " and gives no copies"});
  }
  INode* pathNode = block.GetINode(pb_path, t);
  if (pathNode != nullptr && !reader.current.path.valid)
    out.push_back({where + "/path", Quoted(*pathNode) + (IsShape(*pathNode, t) ? " has no splines" : " is not a shape") +
                                        " and gives no path; the copies follow the sources instead"});

  // Output, or Flow_Off, makes an empty result need no explaining; the source and path warnings
  // gathered so far are still returned.
  if (obj.shape.SplineCount() > 0 || reader.current.flowOff) return out;
  std::string why;
  // Ordered from the plainest cause to the subtlest, and only one is given. With three sources,
  // one disabled and two that are not shapes, usable is 0 and disabled is 1, so the second text is
  // chosen and the two bad sources have warnings of their own.
  if (count == 0) why = "it has no sources; name the source shapes in its \"sources\"";
  else if (usable == 0 && disabled > 0)
    why = "its sources are disabled or give no shape; enable one that has splines (NodeDisabled)";
  else if (usable == 0) why = "none of its sources gives a shape; use nodes with splines as sources";
  else why = NoCopiesWithSources(obj);
  out.push_back({where, "no copies: " + why});
  return out;
}

std::string ByteText(uint64_t bytes) {
  constexpr uint64_t kKiB = 1024, kMiB = kKiB << 10, kGiB = kMiB << 10;
  const double b = static_cast<double>(bytes);
  // The largest unit that fits is tried first: 1536 bytes fails the GiB and MiB tests and prints
  // as "1.5 KiB". Below 1024 the exact count is printed without a decimal.
  if (bytes >= kGiB) return fmt::format("{:.1f} GiB", b / static_cast<double>(kGiB));
  if (bytes >= kMiB) return fmt::format("{:.1f} MiB", b / static_cast<double>(kMiB));
  if (bytes >= kKiB) return fmt::format("{:.1f} KiB", b / static_cast<double>(kKiB));
  return fmt::format("{} bytes", bytes);
}

namespace {

void PrintRefusal(const std::string& file, const Remark& r) {
  std::cerr << "tressor: " << file << ": " << r.where << ": " << r.what << "\n";
}

}  // namespace

bool ReportRefusedObjects(const std::string& file) {
  bool refused = false;
  const std::vector<INode*> nodes = TressorNodes();
  // The cast is unchecked and relies on TressorNodes giving only nodes that hold a Tressor. The
  // index in that list becomes the N of "/tressors/N", so its order decides which object a message
  // points to.
  for (size_t i = 0; i < nodes.size(); ++i)
    if (auto refusal = BuildRefusal(*static_cast<Tressor*>(nodes[i]->GetObjectRef()), "/tressors/" + std::to_string(i))) {
      PrintRefusal(file, *refusal);
      refused = true;
    }
  return refused;
}

bool ReportBuild(const BuildResult& result, const std::string& file, std::vector<Remark>* seen) {
  bool refused = false;
  // Says whether a warning is still to be printed, and records it as it says so. Without a `seen`
  // list every warning prints; with one, a warning repeated in each frame of a run prints only the
  // first time, provided its place and text are the same.
  auto once = [&](const Remark& r) {
    if (seen == nullptr) return true;
    if (std::find(seen->begin(), seen->end(), r) != seen->end()) return false;
    seen->push_back(r);
    return true;
  };
  for (const ObjectResult& o : result.objects) {
    if (o.refusal) {
      refused = true;
      PrintRefusal(file, *o.refusal);
    }
    for (const Remark& w : o.warnings)
      if (once(w)) std::cerr << "tressor: " << file << ": " << w.where << ": warning: " << w.what << "\n";
  }
  return refused;
}

}  // namespace tressor
