#include "app/param_table.h"

#include <cassert>
#include <charconv>
#include <cstdlib>

#include "app/param_values.h"
#include "app/scene_builder.h"
#include "host/base/utf8.h"
#include "host/interface/core_interface.h"
#include "host/paramblock/param_desc.h"
#include "host/registry/plugin_registry.h"
#include "host/scene/scene.h"
#include "host/windows/custom_controls.h"
#include "host/windows/rollup.h"
#include "host/windows/window.h"
#include "params/param_ids.h"
#include "params/params_block.h"
#include "plugin/class_desc.h"
#include "plugin/tressor.h"
#include "ui/node_setting_writer.h"
#include "ui/rollout_controls.h"

namespace tressor {

namespace {

using Json = nlohmann::ordered_json;

// A float as the shortest decimal that reads back as it, so that 0.05f shows as 0.05 and
// the float nearest to 10^30 as 1e+30.
double Decimal(float f) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, f);
  *r.ptr = '\0';
  return std::strtod(buf, nullptr);
}

const char* TypeName(int type) {
  switch (BaseType(type)) {
    case TYPE_FLOAT: return "float";
    case TYPE_INT: return "int";
    case TYPE_BOOL: return "bool";
    case TYPE_POINT3: return "point3";
    default: return "node";
  }
}

// Where a scene file sets the parameter; the scene reader takes node references as the
// Tressor's "sources" and "path" and no others.
std::string SceneKey(const ParamDef& d) {
  if (d.id == pb_NodeList) return "sources";
  if (d.id == pb_path) return "path";
  if (BaseType(d.type) == TYPE_INODE) return "";
  return IsPerNodeParam(d.id) ? "nodeSettings" : "params";
}

Json Default(const ParamDef& d) {
  switch (BaseType(d.type)) {
    case TYPE_FLOAT: return Decimal(d.def.f);
    case TYPE_INT: return d.def.i;
    case TYPE_BOOL: return d.id == pb_shape_axis ? Json(d.def.i) : Json(d.def.i != 0);  // an axis: 0, 1 or 2
    case TYPE_POINT3: return Json::array({Decimal(d.def.p.x), Decimal(d.def.p.y), Decimal(d.def.p.z)});
    default: return nullptr;
  }
}

std::string Text(const std::wstring& s) { return Utf8FromWide(s); }

// The rollouts of a Tressor, open in the host's command panel while it lives: the controls
// are looked up in them as a person sees them.
class OpenRollouts {
 public:
  OpenRollouts() {
    LoadPlugin();
    ResetCOREInterface();
    obj_ = static_cast<Tressor*>(ThePluginRegistry().Create(SHAPE_CLASS_ID, TRESSOR_CLASS_ID));
    assert(obj_ != nullptr);
    GetCOREInterface()->GetScene().CreateNode(WStr(L"Tressor"), obj_);
    obj_->BeginEditParams(GetCOREInterface(), 0, nullptr);
  }
  ~OpenRollouts() {
    obj_->EndEditParams(GetCOREInterface(), 0, nullptr);
    ResetCOREInterface();
  }
  OpenRollouts(const OpenRollouts&) = delete;
  OpenRollouts& operator=(const OpenRollouts&) = delete;

  // The rollout title and the window of control `id`, found in the rollouts in their order.
  std::optional<std::pair<std::string, HWND>> Find(int id) const {
    IRollupWindow* rollup = GetCommandPanelRollup();
    for (int i = 0; i < rollup->GetNumPanels(); ++i)
      if (HWND w = GetDlgItem(rollup->GetPanelDlg(i), id)) return std::make_pair(Text(rollup->GetPanelTitle(i)), w);
    return std::nullopt;
  }

  // The control `ids` as found: a spinner is named with its edit field, which holds its caption.
  std::optional<ParamControl> Control(std::vector<int> ids) const {
    const auto found = Find(ids.front());
    if (!found) return std::nullopt;
    HostWindow* w = WindowFromHandle(found->second);
    ParamControl c;
    c.rollout = found->first;
    c.kind = WindowKindName(w->Kind());
    c.caption = Text(w->caption);
    if (w->Kind() == WindowKind::Spinner) {
      if (HostWindow* edit = WindowFromHandle(static_cast<SpinnerWindow*>(w)->edit)) {
        if (ids.size() == 1) ids.insert(ids.begin(), edit->ID());
        c.caption = Text(edit->caption);
      }
    } else if (w->Kind() == WindowKind::CustEdit && ids.size() == 2) {
      c.kind = "spinner";
    }
    c.ids = std::move(ids);
    return c;
  }

  // The items of combo box `id` as the rollouts filled it.
  std::vector<ParamChoice> ComboItems(int id) const {
    std::vector<ParamChoice> out;
    const auto found = Find(id);
    if (!found) return out;
    const std::optional<ControlState> state = ReadControlState(found->second);
    if (state && state->items)
      for (const std::wstring& item : *state->items) out.push_back({static_cast<int>(out.size()), Text(item)});
    return out;
  }

 private:
  Tressor* obj_ = nullptr;
};

ParamEntry Entry(const ParamDef& d, const OpenRollouts& rollouts) {
  ParamEntry e;
  e.name = Text(ParamTableName(d.id));
  e.id = d.id;
  e.type = TypeName(d.type);
  e.table = IsTabType(d.type);
  e.scene = SceneKey(d);
  e.animatable = d.Animatable();
  e.def = Default(d);
  if (d.hasRange) {
    if (BaseType(d.type) == TYPE_FLOAT) e.range = std::array<double, 2>{Decimal(d.rangeMin.f), Decimal(d.rangeMax.f)};
    else e.range = std::array<double, 2>{double(d.rangeMin.i), double(d.rangeMax.i)};
  } else if (const int count = ParamChoiceCount(d.id); count > 0) {
    e.range = std::array<double, 2>{0.0, double(count - 1)};
  }

  // The control: the block's binding, else the per-node control that writes the setting.
  std::vector<int> ids = d.ui.controlIDs;
  if (d.ui.kind == CTRL_NONE) {
    ids.clear();
    if (const int c = NodeSettingControl(d.id); c == kFirstAlignmentButton) {
      for (int b = kFirstAlignmentButton; b <= kLastAlignmentButton; ++b) ids.push_back(b);
    } else if (c != 0) {
      ids.push_back(c);
    }
  }
  if (!ids.empty()) e.control = rollouts.Control(ids);
  if (!e.control) return e;

  // Choices: the items of a combo box, or one button each of a group of buttons, which is
  // named by its first and last captions.
  if (e.control->kind == "combobox") {
    e.choices = rollouts.ComboItems(e.control->ids.front());
  } else if (e.control->ids.size() > 2) {
    for (size_t i = 0; i < e.control->ids.size(); ++i) {
      const auto found = rollouts.Find(e.control->ids[i]);
      e.choices.push_back({static_cast<int>(i), found ? Text(WindowFromHandle(found->second)->caption) : ""});
    }
    e.control->caption = e.choices.front().caption + " .. " + e.choices.back().caption;
  }
  // A choice held in a bool table (the axis) has no range of its own: its choices are it.
  if (!e.range && !e.choices.empty()) e.range = std::array<double, 2>{0.0, double(e.choices.size() - 1)};
  return e;
}

}  // namespace

std::vector<ParamEntry> ReadParamTable() {
  const OpenRollouts rollouts;
  auto* desc = dynamic_cast<ClassDesc2*>(ThePluginRegistry().FindClass(SHAPE_CLASS_ID, TRESSOR_CLASS_ID));
  assert(desc != nullptr);
  const ParamBlockDesc2* block = desc->GetParamBlockDescByID(kParamsBlockID);
  assert(block != nullptr);
  std::vector<ParamEntry> table;
  for (const ParamDef& d : block->params) table.push_back(Entry(d, rollouts));
  return table;
}

}  // namespace tressor
