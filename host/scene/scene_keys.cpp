/*
 * Walks the reference graph of a scene to find its latest animation key. LastKeyTime starts from
 * the scene's nodes with a list of targets still to visit, and gives each parameter block it meets
 * to LatestKeyOf, which raises the running maximum kept in `latest`.
 */
#include "host/scene/scene_keys.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "host/paramblock/param_block.h"
#include "host/scene/node.h"
#include "host/scene/scene.h"

namespace {

void LatestKeyOf(IParamBlock2& block, std::optional<TimeValue>& latest) {
  const ParamBlockDesc2* desc = block.GetDesc();
  if (desc == nullptr) return;
  for (const ParamDef& def : desc->params) {
    const int elements = block.Count(def.id);
    for (int i = 0; i < elements; ++i) {
      const Control* c = block.GetController(def.id, i);
      if (c == nullptr || c->keys.empty()) continue;
      const TimeValue t = c->keys.back().time;  // the keys are sorted by time
      latest = latest ? std::max(*latest, t) : t;
    }
  }
}

}  // namespace

std::optional<TimeValue> LastKeyTime(Scene& scene) {
  std::optional<TimeValue> latest;
  // Every target once: blocks hold nodes, and nodes may be reached from several blocks.
  std::unordered_set<ReferenceMaker*> seen;
  // An explicit list instead of recursion, so a long chain of references cannot exhaust the stack.
  std::vector<ReferenceMaker*> todo;
  for (int i = 0; i < scene.NodeCount(); ++i) todo.push_back(scene.GetNode(i));
  while (!todo.empty()) {
    ReferenceMaker* r = todo.back();
    todo.pop_back();
    // Null references end here. A target met before is skipped, which also makes the walk finish
    // when references form a loop.
    if (r == nullptr || !seen.insert(r).second) continue;
    if (auto* block = dynamic_cast<IParamBlock2*>(r)) LatestKeyOf(*block, latest);
    if (auto* node = dynamic_cast<INode*>(r)) todo.push_back(node->GetObjectRef());
    for (int k = 0; k < r->NumRefs(); ++k) todo.push_back(r->GetReference(k));
  }
  return latest;
}
