/*
 * Builds the JSON state of the scene at the current time. SceneState evaluates the nodes first,
 * then walks them once to fill two arrays, one entry for each node and one for each Tressor with a
 * parameter block. It then adds the panels, the pick mode, the undo and redo names and the
 * messages. Small helpers turn values into JSON. Json is the ordered type, so keys keep the order
 * in which they are added here.
 */
#include "app/replay/state.h"

#include <nlohmann/json.hpp>

#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/replay/rollouts.h"
#include "host/base/utf8.h"
#include "host/core/hold.h"
#include "host/interface/core_interface.h"
#include "host/paramblock/param_block.h"
#include "host/scene/node.h"
#include "host/windows/rollup.h"
#include "host/windows/window.h"
#include "params/params_block.h"
#include "plugin/tressor.h"

namespace tressor::replay {

namespace {

using Json = nlohmann::ordered_json;

// Floats as the shortest decimal that reads back to the same float.
Json Num(double v) {
  // JSON has no NaN or infinity, so these become null.
  if (!std::isfinite(v)) return nullptr;
  const float f = static_cast<float>(v);
  char buf[32];
  // Nine significant digits are enough to bring back any float, and fewer often do. 0.1f stops at
  // six digits with "0.1", where printing the float widened to double would show 0.10000000149.
  for (int digits = 6; digits <= 9; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(f));
    if (std::strtof(buf, nullptr) == f) break;
  }
  // Read back as a double, not a float, so that the JSON writer sees the short decimal and not the
  // float's longer expansion.
  return std::strtod(buf, nullptr);
}

Json Pt(const Point3& p) { return Json::array({Num(p.x), Num(p.y), Num(p.z)}); }

std::string Name(INode* n) { return Utf8FromWide(n->GetName().str()); }

Json NodeName(INode* n) {
  // A referenced node that is not in the scene reads as null, just like an empty reference.
  if (n == nullptr || !GetCOREInterface()->GetScene().Contains(n)) return nullptr;
  return Name(n);
}

Json Element(IParamBlock2& block, const ParamDef& def, TimeValue t, int i) {
  switch (BaseType(def.type)) {
    case TYPE_FLOAT: return Num(block.GetFloat(def.id, t, i));
    case TYPE_POINT3: return Pt(block.GetPoint3(def.id, t, i));
    case TYPE_INODE: return NodeName(block.GetINode(def.id, t, i));
    // Types other than the three above are read as whole numbers, so a parameter type that GetInt
    // cannot read needs a case of its own.
    default: return block.GetInt(def.id, t, i);
  }
}

Json Params(IParamBlock2& block, TimeValue t) {
  Json out = Json::object();
  for (const ParamDef& def : block.GetDesc()->params) {
    const std::string name = Utf8FromWide(ParamTableName(def.id));
    // A table becomes an array, empty when it has no elements, so a reader can tell it from a
    // single value.
    if (IsTabType(def.type)) {
      Json list = Json::array();
      for (int i = 0; i < block.Count(def.id); ++i) list.push_back(Element(block, def, t, i));
      out[name] = std::move(list);
    } else {
      out[name] = Element(block, def, t, 0);
    }
  }
  return out;
}

Json Output(const BezierShape& shape) {
  int knots = 0;
  for (int i = 0; i < shape.SplineCount(); ++i) knots += shape.GetSpline(i)->KnotCount();
  Box3 box;
  shape.GetBoundingBox(box);
  Json out = Json::object();
  out["splines"] = shape.SplineCount();
  out["knots"] = knots;
  // An empty box has no meaningful corners and is given as null; otherwise the array holds the
  // lowest corner, then the highest.
  out["bbox"] = box.IsEmpty() ? Json(nullptr) : Json::array({Pt(box.pmin), Pt(box.pmax)});
  return out;
}

std::string Utf8(const std::wstring& s) { return Utf8FromWide(s); }

Json Control(const ControlState& c) {
  Json out = Json::object();
  out["kind"] = WindowKindName(c.kind);
  out["enabled"] = c.enabled;
  out["visible"] = c.visible;
  out["caption"] = Utf8(c.caption);
  // The optional fields are written only when the control has them. A missing "checked" means that
  // there is no check state, which is not the same as false.
  if (c.checked) out["checked"] = *c.checked;
  if (c.text) out["text"] = Utf8(*c.text);
  if (c.value) out["value"] = Num(*c.value);
  if (c.items) {
    Json items = Json::array();
    for (const std::wstring& s : *c.items) items.push_back(Utf8(s));
    out["items"] = std::move(items);
  }
  if (c.selected) out["selected"] = *c.selected;
  return out;
}

Json Rollouts() {
  Json out = Json::object();
  IRollupWindow* rollup = GetCommandPanelRollup();
  for (int i = 0; i < rollup->GetNumPanels(); ++i) {
    Json panel = Json::object();
    // A panel counts as visible only when the rollup window that holds it is visible too.
    panel["visible"] = rollup->IsVisible() && rollup->IsPanelVisible(i);
    panel["open"] = rollup->IsPanelOpen(i) != 0;
    Json controls = Json::object();
    // The keys are the control ids as text, the numbers that a script line gives as "control".
    for (const ControlState& c : ReadDialogControls(rollup->GetPanelDlg(i))) controls[std::to_string(c.id)] = Control(c);
    panel["controls"] = std::move(controls);
    out[PanelWord(i)] = std::move(panel);
  }
  return out;
}

// The Shapes list as shown, when this object's rollouts are open.
void List(bool edited, Json& list, int& selected) {
  // Set before the early return, so an object whose list is not shown gets an empty array and -1.
  list = Json::array();
  selected = -1;
  const int panel = edited ? FindPanel("Shapes") : -1;
  if (panel < 0) return;
  // The Shapes rollout always holds its list.
  const auto state = ReadControlState(GetDlgItem(PanelDialog(panel), kShapesListID));
  assert(state);
  if (state->items)
    for (const std::wstring& s : *state->items) list.push_back(Utf8(s));
  if (state->selected) selected = *state->selected;
}

Json Names(const std::vector<WStr>& names) {
  Json out = Json::array();
  for (const WStr& n : names) out.push_back(Utf8(n.str()));
  return out;
}

// What the edited object's pick mode is: "off" (1), which no pick mode is active in, reads
// as none.
int PickMode(const Tressor* edited) {
  if (edited == nullptr || edited->pickMode <= 1) return 0;
  return edited->pickMode;
}

}  // namespace

Json SceneState(const std::vector<ShownMessage>& messages, const Tressor* edited) {
  Interface* core = GetCOREInterface();
  const TimeValue t = core->GetTime();
  Scene& scene = core->GetScene();
  // The scene's own evaluation of the moment comes first: it may move nodes (a Tressor
  // linked to its path aligns its node), and the state shows the scene after it.
  std::vector<uint32_t> handles;
  // Handles are collected first and looked up again one at a time, because an evaluation may
  // change the node list while the loop runs.
  for (int i = 0; i < scene.NodeCount(); ++i) handles.push_back(scene.GetNode(i)->GetHandle());
  for (uint32_t h : handles)
    if (INode* n = scene.GetINodeByHandle(h)) n->EvalWorldState(t);
  Json state = Json::object();
  state["time"] = t;
  Json nodes = Json::array();
  Json tressors = Json::array();
  for (int i = 0; i < scene.NodeCount(); ++i) {
    INode* n = scene.GetNode(i);
    Json node = Json::object();
    node["name"] = Name(n);
    INode* parent = n->GetParentNode();
    // A node directly below the scene's root shows null, so the root never appears as a parent.
    node["parent"] = parent == nullptr || parent->IsRootNode() ? Json(nullptr) : Json(Name(parent));
    node["selected"] = n->Selected();
    node["position"] = Pt(n->GetNodeTM(t).GetTrans());
    nodes.push_back(std::move(node));
    auto* obj = dynamic_cast<Tressor*>(n->GetObjectRef());
    // The node's own entry is already stored by now; only the Tressor part is skipped.
    if (obj == nullptr || obj->pblock2 == nullptr) continue;
    Json tr = Json::object();
    tr["name"] = Name(n);
    tr["params"] = Params(*obj->pblock2, t);
    Json list;
    int selected = -1;
    // obj is not null here, so with no edited object the comparison fails for each Tressor and
    // none shows a list.
    List(obj == edited, list, selected);
    tr["list"] = std::move(list);
    tr["listSelected"] = selected;
    tr["output"] = Output(obj->shape);
    tressors.push_back(std::move(tr));
  }
  state["nodes"] = std::move(nodes);
  state["tressors"] = std::move(tressors);
  state["rollouts"] = Rollouts();
  state["pickMode"] = PickMode(edited);
  state["undo"] = Names(theHold.UndoNames());
  state["redo"] = Names(theHold.RedoNames());
  Json shown = Json::array();
  for (const ShownMessage& m : messages) {
    Json msg = Json::object();
    msg["title"] = Utf8(m.title);
    msg["text"] = Utf8(m.text);
    shown.push_back(std::move(msg));
  }
  state["messages"] = std::move(shown);
  return state;
}

}  // namespace tressor::replay
