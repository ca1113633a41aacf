/*
 * Keeps the controls of a rollout dialog and the values of a parameter block in step. Dialog
 * messages enter through ParamMapDialogProc, which finds the map and calls Dispatch; that runs the
 * user procedure first, then has Write put a changed control's value into the block. Changes of
 * the block come back through ParamMapBlockWatch and Invalidate to Show. The list of live maps is
 * shared by all of this: a map joins it before its dialog is made and leaves it after the dialog
 * is gone, and IsLive tells whether a map has survived a call to outside code.
 */
#include "host/windows/param_map.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "host/core/hold.h"
#include "host/interface/core_interface.h"
#include "host/windows/controls.h"
#include "host/windows/custom_controls.h"

namespace {

std::vector<IParamMap2*>& LiveMaps() {
  static std::vector<IParamMap2*> maps;
  return maps;
}

// Compares addresses without reading through the pointer, so it can be asked about a map that may
// be gone.
bool IsLive(const IParamMap2* m) {
  return m != nullptr && std::find(LiveMaps().begin(), LiveMaps().end(), m) != LiveMaps().end();
}

TimeValue Now() { return GetCOREInterface()->GetTime(); }

std::wstring LoadText(HINSTANCE module, int id) {
  char16_t buffer[256];
  if (module == nullptr || id <= 0 || LoadStringW(module, id, buffer, 256) == 0) return std::wstring();
  return WideFromUtf16(buffer);
}

bool IsIntType(const ParamDef& d) { return BaseType(d.type) == TYPE_INT || BaseType(d.type) == TYPE_BOOL; }

float Shown(const ParamDef& d, float stored) { return d.dim != nullptr ? d.dim->Convert(stored) : stored; }
float Stored(const ParamDef& d, float shown) { return d.dim != nullptr ? d.dim->UnConvert(shown) : shown; }

// The negated tests also catch NaN, which fails every comparison and gives INT32_MIN. Floats near
// the int limits lie 128 apart, so the bounds stop one step inside them and the cast cannot
// overflow: 2147483520 gives INT32_MAX, 2.5 rounds to 3 and -2.5 to -3.
int ToInt(float v) {
  if (!(v > -2147483520.0f)) return INT32_MIN;
  if (!(v < 2147483520.0f)) return INT32_MAX;
  return static_cast<int>(std::lround(v));
}

// The control a binding names: the spinner of a spinner binding, the one control otherwise.
int ControlID(const ParamDef& d) {
  // A spinner binding lists its edit field first and itself second: {1001, 1002} gives 1002. A
  // list that is too short gives 0, which Bound takes as no control.
  const std::vector<int>& ids = d.ui.controlIDs;
  if (d.ui.kind == CTRL_SPINNER) return ids.size() >= 2 ? ids[1] : 0;
  return ids.empty() ? 0 : ids[0];
}

}  // namespace

// Follows the block: a change of a bound parameter shows at once, and a deleted block
// leaves the map unbound.
class ParamMapBlockWatch : public ReferenceMaker {
 public:
  ParamMapBlockWatch(IParamMap2* map, IParamBlock2* block) : map_(map) { ReplaceReference(0, block); }
  ~ParamMapBlockWatch() override { DeleteAllRefsFromMe(); }
  RefResult NotifyRefChanged(const Interval&, ReferenceTarget* target, PartID&, RefMessage message, bool) override {
    // Only the held block gets past this test, which makes the cast to IParamBlock2 below valid.
    if (target != HeldReference(0) || target == nullptr) return REF_SUCCEED;
    if (message == REFMSG_TARGET_DELETED) map_->block_ = nullptr;
    else if (message == REFMSG_CHANGE) map_->Invalidate(static_cast<IParamBlock2*>(target)->LastNotifyParamID());
    return REF_SUCCEED;
  }

 private:
  IParamMap2* map_;
};

INT_PTR ParamMapDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  IParamMap2* map = nullptr;
  if (msg == WM_INITDIALOG) {
    map = reinterpret_cast<IParamMap2*>(lParam);
    if (!IsLive(map)) return FALSE;
    map->hwnd_ = dialog;
    SetWindowLongPtrW(dialog, GWLP_USERDATA, lParam);
  } else {
    // The map is found by its handle in the live list and not through GWLP_USERDATA, so a map that
    // has left the list gets no more messages. Before WM_INITDIALOG has stored the handle nothing
    // matches and the answer is FALSE.
    for (IParamMap2* m : LiveMaps())
      if (m->hwnd_ == dialog) map = m;
  }
  return map != nullptr ? map->Dispatch(dialog, msg, wParam, lParam) : FALSE;
}

// `block` must not be null, as its description is read at once. The description is kept separately
// because destruction still needs it after block_ has become null.
IParamMap2::IParamMap2(MapID map, IParamBlock2* block, HINSTANCE module, IRollupWindow* rollup)
    : mapID_(map), block_(block), desc_(block->GetDesc()), watch_(std::make_unique<ParamMapBlockWatch>(this, block)),
      module_(module), rollup_(rollup) {}

// Defined here because the unique_ptr needs the complete ParamMapBlockWatch to delete it.
IParamMap2::~IParamMap2() = default;

bool IParamMap2::Bound(const ParamDef& d) const {
  return d.ui.map == mapID_ && d.ui.kind != CTRL_NONE && ControlID(d) != 0;
}

void IParamMap2::SetupControls() {
  if (block_ == nullptr) return;
  for (const ParamDef& d : desc_->params) {
    if (!Bound(d)) continue;
    HWND control = GetDlgItem(hwnd_, ControlID(d));
    if (d.ui.kind == CTRL_SPINNER && WindowAs<SpinnerWindow>(control, WindowKind::Spinner)) {
      assert(d.ui.controlIDs.size() >= 2 && "a bound spinner names its edit field and itself");
      ISpinnerControl spinner(control, false);
      spinner.LinkToEdit(GetDlgItem(hwnd_, d.ui.controlIDs[0]), IsIntType(d) ? EDITTYPE_INT : EDITTYPE_FLOAT);
      if (d.ui.scale > 0.0f) spinner.SetScale(d.ui.scale);
      if (d.hasRange) {
        float lo = IsIntType(d) ? static_cast<float>(d.rangeMin.i) : d.rangeMin.f;
        float hi = IsIntType(d) ? static_cast<float>(d.rangeMax.i) : d.rangeMax.f;
        // Limits are in shown units, like the value Show sets: if Convert multiplies by 100, a
        // stored range of 0 to 1 becomes 0 to 100.
        spinner.SetLimits(Shown(d, lo), Shown(d, hi), FALSE);
      }
      spinner.SetResetValue(Shown(d, IsIntType(d) ? static_cast<float>(d.def.i) : d.def.f));
    } else if (d.ui.kind == CTRL_INT_COMBO) {
      SendMessage(control, CB_RESETCONTENT);
      for (int s : d.ui.itemStrings) {
        std::wstring text = LoadText(module_, s);
        // A string that cannot be loaded still gets an item, its ID as text. Skipping it would
        // shift the later items, whose index is the parameter's value.
        if (text.empty()) text = std::to_wstring(s);
        SendMessage(control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
      }
    }
  }
}

void IParamMap2::Show(const ParamDef& d) {
  HWND control = GetDlgItem(hwnd_, ControlID(d));
  if (block_ == nullptr || control == nullptr) return;
  if (IsTabType(d.type) && block_->Count(d.id) == 0) return;
  // The map and the block share one description, and a table shows its element 0 only
  // when it has one: every read below exists.
  const TimeValue t = Now();
  if (d.ui.kind == CTRL_SPINNER) {
    auto* s = WindowAs<SpinnerWindow>(control, WindowKind::Spinner);
    if (s == nullptr) return;
    float v = IsIntType(d) ? static_cast<float>(block_->GetInt(d.id, t)) : block_->GetFloat(d.id, t);
    s->Set(Shown(d, v), false);
    s->keyBrackets = d.Animatable() && block_->KeyFrameAtTime(d.id, t);
  } else if (d.ui.kind == CTRL_CHECKBOX) {
    bool on = block_->GetInt(d.id, t) != 0;
    // The parameter may be bound to either kind of button; the lookup for the other kind gives
    // null.
    if (auto* b = WindowAs<ButtonWindow>(control, WindowKind::CheckBox)) b->checked = on;
    if (auto* b = WindowAs<CustButtonWindow>(control, WindowKind::CustButton)) b->checked = on;
  } else if (d.ui.kind == CTRL_INT_COMBO) {
    SendMessage(control, CB_SETCURSEL, static_cast<WPARAM>(block_->GetInt(d.id, t)));
  }
}

bool IParamMap2::OwnStep() const { return !dragHold_ && !theHold.Replaying(); }

void IParamMap2::BeginStep() {
  if (!theHold.Replaying()) theHold.Begin();
}

void IParamMap2::EndStep(const ParamDef& d, bool accept) {
  // Mirrors BeginStep, which opens nothing during a replay, so there is nothing to close.
  if (theHold.Replaying()) return;
  if (!accept) {
    theHold.Cancel();
    return;
  }
  std::wstring name = LoadText(module_, d.localNameID);
  theHold.Accept(WStr(name.empty() ? std::wstring(L"Parameter change") : name));
}

void IParamMap2::Write(const ParamDef& d, HWND control) {
  if (block_ == nullptr) return;
  const TimeValue t = Now();
  HostWindow* w = WindowFromHandle(control);
  if (w == nullptr) return;
  bool isFloat = false;
  float f = 0.0f;
  int i = 0;
  // The window's actual kind decides how the value is read, not the declared binding, so each
  // static_cast fits its object.
  switch (w->Kind()) {
    case WindowKind::Spinner: {
      float stored = Stored(d, static_cast<SpinnerWindow*>(w)->value);
      if (IsIntType(d)) i = ToInt(stored);
      else isFloat = true, f = stored;
      break;
    }
    case WindowKind::CheckBox: i = static_cast<ButtonWindow*>(w)->checked ? 1 : 0; break;
    case WindowKind::CustButton: i = static_cast<CustButtonWindow*>(w)->checked ? 1 : 0; break;
    case WindowKind::ComboBox:
      i = static_cast<ComboBoxWindow*>(w)->selected;
      // A negative index means no item is selected, and the parameter keeps its value.
      if (i < 0) return;
      break;
    default: return;
  }
  if (IsTabType(d.type) && block_->Count(d.id) == 0) return;  // an empty table has nothing to set
  // Remembered before the set, so that the step is closed exactly when it was opened here, even if
  // the set changes what OwnStep would answer.
  const bool own = OwnStep();
  if (own) BeginStep();
  try {
    if (isFloat) block_->SetValue(d.id, t, f);
    else block_->SetValue(d.id, t, i);
  } catch (...) {
    // A set that fails (an index outside the block, an accessor's fault) is no parameter
    // change: the step it was made in, its own or the drag's, is cancelled, which puts back
    // what it recorded, and the exception goes on to the caller.
    const bool open = own || dragHold_;
    // With the flag cleared, the button-up that follows does not close the same step again.
    dragHold_ = false;
    if (open) EndStep(d, false);
    throw;
  }
  if (own) EndStep(d, true);
  // The set may run outside code that destroys this map. If the map is still live, the control is
  // shown again, since the block may hold something other than what was entered, such as a rounded
  // integer.
  if (IsLive(this)) Show(d);
}

INT_PTR IParamMap2::Dispatch(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    // Combo boxes need their items before ShowAll can select one.
    SetupControls();
    ShowAll();
  }
  INT_PTR result = FALSE;
  if (proc_ != nullptr) result = proc_->DlgProc(Now(), this, dialog, msg, wParam, lParam);
  // The user procedure may have destroyed the map or the block. Its result is returned either way;
  // the handling below never changes it.
  if (!IsLive(this) || block_ == nullptr) return result;
  // In the messages handled below, the low word is the control's ID. The high word is the
  // notification code or, on button-up, nonzero when the drag is to be kept.
  const int id = LOWORD(wParam);
  const unsigned code = HIWORD(wParam);
  for (const ParamDef& d : desc_->params) {
    if (!Bound(d) || ControlID(d) != id) continue;
    HWND control = GetDlgItem(dialog, id);
    switch (msg) {
      case WM_COMMAND:
        if ((d.ui.kind == CTRL_CHECKBOX && code == BN_CLICKED) || (d.ui.kind == CTRL_INT_COMBO && code == CBN_SELCHANGE))
          Write(d, control);
        break;
      case CC_SPINNER_BUTTONDOWN:
        if (d.ui.kind == CTRL_SPINNER && !dragHold_ && !theHold.Replaying()) {
          BeginStep();
          dragHold_ = true;
        }
        break;
      case CC_SPINNER_CHANGE:
        // During a drag OwnStep is false, so the write joins the open step; otherwise it gets a
        // step of its own.
        if (d.ui.kind == CTRL_SPINNER) Write(d, control);
        break;
      case CC_SPINNER_BUTTONUP:
        if (d.ui.kind == CTRL_SPINNER && dragHold_) {
          dragHold_ = false;
          EndStep(d, code != 0);
          // A cancelled drag puts the old value back in the block, so the spinner has to be shown
          // again.
          if (IsLive(this)) Show(d);
        }
        break;
      default: break;
    }
    // The first bound parameter with this ID takes the message; another one sharing the control
    // does not see it.
    break;
  }
  return result;
}

void IParamMap2::ShowAll() {
  if (block_ == nullptr) return;
  for (const ParamDef& d : desc_->params)
    if (Bound(d)) Show(d);
}

void IParamMap2::Invalidate(ParamID id, int) {
  if (block_ == nullptr || GetHWnd() == nullptr) return;
  for (const ParamDef& d : desc_->params)
    if (Bound(d) && (id == -1 || d.id == id)) Show(d);
  if (proc_ != nullptr) {
    Interval valid = FOREVER;
    proc_->Update(Now(), valid, this);
  }
}

void IParamMap2::SetUserDlgProc(ParamMap2UserDlgProc* proc) {
  // Without this return, setting the same procedure again would release it while the map still
  // uses it.
  if (proc == proc_) return;
  ParamMap2UserDlgProc* old = proc_;
  proc_ = proc;
  if (old != nullptr) old->DeleteThis();
  if (proc_ != nullptr && GetHWnd() != nullptr)
    proc_->DlgProc(Now(), this, hwnd_, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(this));
}

void IParamMap2::SetParamBlock(IParamBlock2* block) {
  // The controls were set up from desc_, so a block with another description is refused and
  // nothing changes.
  if (block == nullptr || block->GetDesc() != desc_) return;
  block_ = block;
  // Moves the watch along; otherwise changes of the old block would still drive the controls.
  watch_->ReplaceReference(0, block);
  if (proc_ != nullptr) proc_->SetParamBlock(block);
  Invalidate();
}

void IParamMap2::Enable(ParamID id, BOOL enable) {
  if (block_ == nullptr) return;
  if (const ParamDef* d = desc_->GetParamDefByID(id); d != nullptr && Bound(*d)) {
    HWND control = GetDlgItem(hwnd_, ControlID(*d));
    if (d->ui.kind == CTRL_SPINNER) {
      ISpinnerControl(control, false).Enable(enable);
    } else {
      EnableWindow(control, enable);
    }
  }
}


namespace {

// The maps' directory for the blocks and descriptions below the window model.
class LiveMapDirectory : public ParamMapDirectory {
 public:
  IParamMap2* Find(IParamBlock2* block, MapID map) override { return FindParamMap(block, map); }
  void ProcChanged(ParamBlockDesc2* desc, MapID map, ParamMap2UserDlgProc* proc) override {
    ParamMapsProcChanged(desc, map, proc);
  }
};

void InstallParamMapDirectory() {
  static LiveMapDirectory& directory = *new LiveMapDirectory;  // lives as long as the blocks
  SetParamMapDirectory(&directory);
}

}  // namespace

IParamMap2* CreateCPParamMap2(MapID map, IParamBlock2* block, Interface*, HINSTANCE module, int templateID,
                              const wchar_t* title, int flags, ParamMap2UserDlgProc* proc) {
  if (block == nullptr) {
    if (proc != nullptr) proc->DeleteThis();
    return nullptr;
  }
  InstallParamMapDirectory();
  auto* m = new IParamMap2(map, block, module, GetCommandPanelRollup());
  // The procedure and the list entry come before AppendRollup, because ParamMapDialogProc refuses
  // a WM_INITDIALOG whose map is not in the list.
  m->proc_ = proc;
  LiveMaps().push_back(m);
  if (m->rollup_->AppendRollup(module, templateID, ParamMapDialogProc, title, reinterpret_cast<LPARAM>(m), flags) < 0) {
    DestroyCPParamMap2(m);
    return nullptr;
  }
  // The user procedure may have destroyed the map while the panel was being made.
  return IsLive(m) ? m : nullptr;
}

void DestroyCPParamMap2(IParamMap2* map) {
  if (!IsLive(map)) return;
  // A drag still open is accepted, not cancelled, so the values written so far stay and the step
  // does not remain open.
  if (map->dragHold_) {
    map->dragHold_ = false;
    if (!theHold.Replaying()) theHold.Accept(WStr(L"Parameter change"));
  }
  // The dialog goes while the map is still in the list; otherwise its WM_DESTROY would find no map
  // and miss the user procedure.
  if (HWND dialog = map->GetHWnd()) {
    int index = map->rollup_->GetPanelIndex(dialog);
    if (index >= 0) map->rollup_->DeleteRollup(index, 1);
    else DestroyWindow(dialog);
  }
  std::erase(LiveMaps(), map);
  ParamMap2UserDlgProc* proc = map->proc_;
  map->proc_ = nullptr;
  // The description may name the same procedure. It is cleared before the release, so that no
  // later user of the description picks up a dead pointer.
  if (ParamMapDesc* md = map->desc_->GetMap(map->mapID_); md != nullptr && md->dlgProc == proc) md->dlgProc = nullptr;
  if (proc != nullptr) proc->DeleteThis();
  delete map;
}

IParamMap2* FindParamMap(IParamBlock2* block, MapID map) {
  // Maps whose block was deleted hold null, so the null test keeps a search for null from matching
  // them.
  for (IParamMap2* m : LiveMaps())
    if (m->GetParamBlock() == block && block != nullptr && m->GetMapID() == map) return m;
  return nullptr;
}

std::vector<IParamMap2*> ParamMapsOf(const ParamBlockDesc2* desc) {
  std::vector<IParamMap2*> out;
  for (IParamMap2* m : LiveMaps())
    if (m->GetDesc() == desc && desc != nullptr) out.push_back(m);
  return out;
}

void ParamMapsProcChanged(ParamBlockDesc2* desc, MapID map, ParamMap2UserDlgProc* proc) {
  for (IParamMap2* m : ParamMapsOf(desc)) {
    if (m->GetMapID() != map) continue;
    m->SetUserDlgProc(proc);
    return;  // one map owns a procedure
  }
}


namespace {

class ParamMapTimeWatch : public TimeChangeCallback {
 public:
  void TimeChanged(TimeValue) override {
    // Walks a copy, because Invalidate runs user code that may create or destroy maps. IsLive then
    // skips those destroyed on the way.
    std::vector<IParamMap2*> maps = LiveMaps();
    for (IParamMap2* m : maps)
      if (IsLive(m)) m->Invalidate();
  }
};

}  // namespace

void FollowTimeInParamMaps() {
  // Never destroyed: the core interface may still hold it at exit.
  static ParamMapTimeWatch* watch = new ParamMapTimeWatch;
  GetCOREInterface()->RegisterTimeChangeCallback(watch);
}
