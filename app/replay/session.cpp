/*
 * Carries out replay verbs on the host's scene. edited_ is the Tressor whose rollouts are open and
 * editedHandle_ the handle of its node; OpenRollouts and CloseRollouts change them together, and
 * CheckEdited closes the rollouts when that node no longer holds the object. Control verbs find
 * the dialog by its rollout word, act on it and turn a result other than Done into a ReplayError.
 * Selections, creations and moves run between theHold.Begin and Accept, which names the undo step.
 * spinnerDrag_ remembers a pressed spinner until its release.
 */
#include "app/replay/session.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <optional>
#include <string>

#include "app/command_line.h"
#include "app/param_values.h"
#include "app/replay/rollouts.h"
#include "app/replay/state.h"
#include "host/base/input_file.h"
#include "host/base/utf8.h"
#include "host/core/hold.h"
#include "host/interface/core_interface.h"
#include "host/io/scene_file.h"
#include "host/paramblock/param_block.h"
#include "host/registry/plugin_registry.h"
#include "host/scene/node.h"
#include "host/scene/object.h"
#include "host/windows/ui_services.h"
#include "host/windows/user_actions.h"
#include "params/params_block.h"
#include "plugin/class_desc.h"
#include "plugin/create_callback.h"
#include "plugin/tressor.h"

namespace tressor::replay {

namespace {

Interface* Core() { return GetCOREInterface(); }

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// Tells two failures apart: a word outside kRolloutWords is a mistake in the request, while a
// known word without a panel means that the rollout is not shown now. The dialog is looked up for
// each call because panels come and go with the selection.
HWND RolloutDialog(const std::string& rollout) {
  if (!IsRolloutWord(rollout)) throw ReplayError("unknown rollout " + Quoted(rollout));
  const int panel = FindPanel(rollout);
  if (panel < 0) throw ReplayError("the " + rollout + " rollout is not open");
  return PanelDialog(panel);
}

void Require(UserResult r, const std::string& rollout, int control) {
  if (r != UserResult::Done)
    throw ReplayError("control " + std::to_string(control) + " of the " + rollout + " rollout: " + UserResultText(r));
}

// A knot moved with its handles: the knot before and after.
class KnotRestore : public RestoreObj {
 public:
  // All three are positions in the same space; the handles are not offsets from the point.
  struct Knot {
    Point3 point, in, out;
  };
  KnotRestore(uint32_t node, int spline, int knot, Knot before, Knot after)
      : node_(node), spline_(spline), knot_(knot), before_(before), after_(after) {}
  void Restore(int) override { Put(before_); }
  void Redo() override { Put(after_); }
  WStr Description() const override { return WStr(L"Move knot"); }

  // Drops the spline's cached geometry before the shape is notified, so that whatever reacts to
  // the notice works from the new positions. MoveKnot uses this for the first change, Put for undo
  // and redo.
  static void Apply(SplineShape& shape, int spline, int knot, const Knot& k) {
    Spline3D* s = shape.shape.GetSpline(spline);
    s->SetKnotPoint(knot, k.point);
    s->SetInVec(knot, k.in);
    s->SetOutVec(knot, k.out);
    s->InvalidateGeomCache();
    shape.NotifyGeometryChanged();
  }

 private:
  // Does nothing when the node is gone, its object is not a spline shape, or the shape now has too
  // few splines or knots for the stored indices. MoveKnot has already refused negative ones.
  void Put(const Knot& k) const {
    INode* node = Core()->GetINodeByHandle(node_);
    auto* shape = node != nullptr ? dynamic_cast<SplineShape*>(node->GetObjectRef()) : nullptr;
    if (shape == nullptr || spline_ >= shape->shape.SplineCount() || knot_ >= shape->shape.GetSpline(spline_)->KnotCount())
      return;
    Apply(*shape, spline_, knot_, k);
  }
  // A handle rather than a pointer, since the undo record may outlive the node's place in the
  // scene.
  uint32_t node_;
  int spline_, knot_;
  Knot before_, after_;
};

}  // namespace

Session::Session() = default;

Session::~Session() { CloseRollouts(); }

INode* Session::NodeNamed(const std::string& name) const {
  INode* n = Core()->GetScene().FindNode(WStr(WideFromUtf8(name)));
  if (n == nullptr) throw ReplayError("unknown node " + Quoted(name));
  return n;
}

void Session::OpenRollouts(Tressor* obj) {
  // Asking for the object already shown keeps its panels as they are instead of closing and
  // reopening them.
  if (obj == edited_) return;
  CloseRollouts();
  edited_ = obj;
  // The handle lets CheckEdited ask the scene for the node again later; 0 means that the object
  // had no node.
  editedHandle_ = obj->FindOwnNode() != nullptr ? obj->FindOwnNode()->GetHandle() : 0;
  obj->BeginEditParams(Core(), 0, nullptr);
}

void Session::CloseRollouts() {
  // A spinner still pressed is let go first, its value put back.
  if (spinnerDrag_) {
    // The destructor also comes through here, so a refused release must not escape as a
    // ReplayError. The release may re-enter this function through CheckEdited; spinnerDrag_ is
    // empty by then, and the inner call closes the rollouts.
    try {
      ReleaseSpinner(false);
    } catch (const ReplayError&) {
      spinnerDrag_.reset();
    }
  }
  if (edited_ == nullptr) return;
  // The members are cleared before EndEditParams, so a call back into the session from there finds
  // nothing being edited.
  Tressor* obj = edited_;
  edited_ = nullptr;
  editedHandle_ = 0;
  obj->EndEditParams(Core(), 0, nullptr);
}

// Button, Undo and Redo compare this list before and after their action. The order counts too: the
// same nodes in another order are a different list.
std::vector<uint32_t> Session::SelectedHandles() {
  std::vector<uint32_t> handles;
  for (int i = 0; i < Core()->GetSelNodeCount(); ++i) handles.push_back(Core()->GetSelNode(i)->GetHandle());
  return handles;
}

void Session::FollowSelection() {
  // With two Tressors selected this is null, and the rollouts close.
  INode* alone = Core()->GetSelNodeCount() == 1 ? Core()->GetSelNode(0) : nullptr;
  auto* obj = alone != nullptr ? dynamic_cast<Tressor*>(alone->GetObjectRef()) : nullptr;
  if (obj != nullptr) OpenRollouts(obj);
  else CloseRollouts();
}

void Session::CheckEdited() {
  if (edited_ == nullptr) return;
  INode* n = Core()->GetINodeByHandle(editedHandle_);
  // A node that still exists but now holds another object counts as lost too.
  if (n == nullptr || n->GetObjectRef() != edited_) CloseRollouts();
}

void Session::Select(const std::string& name) {
  INode* node = NodeNamed(name);
  auto* obj = dynamic_cast<Tressor*>(node->GetObjectRef());
  // Another object's rollouts close before the selection changes, and the new ones open once the
  // undo step is accepted. Selecting the object already edited leaves its panels alone.
  if (obj != edited_) CloseRollouts();
  theHold.Begin();
  Core()->SelectNode(node, true);
  theHold.Accept(WStr(L"Select"));
  if (obj != nullptr) OpenRollouts(obj);
}

void Session::Deselect() {
  CloseRollouts();
  theHold.Begin();
  Core()->ClearNodeSelection();
  theHold.Accept(WStr(L"Select"));
}

void Session::Create(const std::string& name, Point3 press, Point3 drag, Point3 release) {
  if (name.empty()) throw ReplayError("a new object needs a name");
  // Verbs find their nodes by name, so a second node of the same name would make later lines
  // ambiguous.
  if (Core()->GetScene().FindNode(WStr(WideFromUtf8(name))) != nullptr)
    throw ReplayError("a node named " + Quoted(name) + " exists already");
  auto* obj = static_cast<Tressor*>(ThePluginRegistry().Create(SHAPE_CLASS_ID, TRESSOR_CLASS_ID));
  if (obj == nullptr) throw ReplayError("the Tressor class is not loaded");
  CloseRollouts();
  theHold.Begin();
  INode* node = Core()->CreateObjectNode(obj);
  // No node has taken the object, so it is deleted here. The hold is cancelled first, while the
  // object still exists for anything recorded about it.
  if (node == nullptr) {
    theHold.Cancel();
    delete obj;
    throw ReplayError("the object could not be created");
  }
  node->SetName(WStr(WideFromUtf8(name)));
  ViewExp* vpt = Core()->GetActiveViewExp();
  GraphicsWindow* gw = vpt->getGW();
  CreateMouseCallBack* cb = obj->GetCreateMouseCallBack();
  Matrix3 mat = node->GetNodeTM(Core()->GetTime());
  // Press, drag, release, and the first event after the release.
  const struct {
    int msg, point;
    Point3 at;
  } events[] = {{MOUSE_POINT, 0, press}, {MOUSE_MOVE, 1, drag}, {MOUSE_POINT, 1, release}, {MOUSE_MOVE, 2, release}};
  for (const auto& e : events) {
    // The same matrix goes to each event and is written to the node after it, so the node follows
    // the creation step by step.
    const int r = cb->proc(vpt, e.msg, e.point, 0, gw->worldToScreen(e.at), mat);
    node->SetNodeTM(Core()->GetTime(), mat);
    // Another result ends the creation, so the trailing move is sent only while the callback still
    // wants input.
    if (r != CREATE_CONTINUE) break;
  }
  obj->FindOwnNode();
  theHold.Accept(WStr(L"Create"));
  // Select begins a hold of its own, which is why the creation is accepted first. "Create" and
  // "Select" are then separate undo steps.
  Select(name);
}

void Session::Button(const std::string& rollout, int control) {
  HWND dialog = RolloutDialog(rollout);
  // Taken before the click, because the button itself may select other nodes. If the selection
  // stays the same, FollowSelection is not called and the open rollouts remain.
  const std::vector<uint32_t> before = SelectedHandles();
  Require(UserClick(dialog, control), rollout, control);
  CheckEdited();
  if (SelectedHandles() != before) FollowSelection();
}

void Session::Check(const std::string& rollout, int control, bool value) {
  Require(UserSetCheck(RolloutDialog(rollout), control, value), rollout, control);
  CheckEdited();
}

void Session::Combo(const std::string& rollout, int control, int index) {
  Require(UserSelectCombo(RolloutDialog(rollout), control, index), rollout, control);
  CheckEdited();
}

void Session::Spinner(const std::string& rollout, int control, float value) {
  Require(UserSetSpinner(RolloutDialog(rollout), control, value), rollout, control);
  CheckEdited();
}

void Session::PressSpinner(const std::string& rollout, int control) {
  if (spinnerDrag_) ReleaseSpinner(false);
  Require(UserPressSpinner(RolloutDialog(rollout), control), rollout, control);
  // Recorded only after the press succeeded, so a refused press leaves no drag under way.
  spinnerDrag_ = SpinnerDrag{rollout, control};
}

void Session::DragSpinnerTo(float value) {
  if (!spinnerDrag_) throw ReplayError("no spinner is being dragged");
  const SpinnerDrag d = *spinnerDrag_;
  Require(UserDragSpinnerTo(RolloutDialog(d.rollout), d.control, value), d.rollout, d.control);
  CheckEdited();
}

void Session::ReleaseSpinner(bool accept) {
  if (!spinnerDrag_) throw ReplayError("no spinner is being dragged");
  const SpinnerDrag d = *spinnerDrag_;
  // Cleared before the host call, so the drag is over even when the release is refused, and
  // CloseRollouts does not release it a second time. The values needed below are in the copy d.
  spinnerDrag_.reset();
  Require(UserReleaseSpinner(RolloutDialog(d.rollout), d.control, accept), d.rollout, d.control);
  CheckEdited();
}

void Session::ListSelect(int item) {
  Require(UserClickListItem(RolloutDialog("Shapes"), kShapesListID, item), "Shapes", kShapesListID);
}

void Session::Pick(const std::string& name) {
  INode* node = NodeNamed(name);
  if (Core()->GetActivePickModeID() == 0) throw ReplayError("no pick mode is active");
  Core()->ClickNodeInViewport(node);
  CheckEdited();
}

void Session::RightClick() { Core()->RightClickInViewport(); }

void Session::Set(const std::string& object, const std::string& param, const nlohmann::json& value,
                  std::optional<int> index) {
  INode* node = NodeNamed(object);
  auto* obj = dynamic_cast<Tressor*>(node->GetObjectRef());
  if (obj == nullptr || obj->pblock2 == nullptr) throw ReplayError(Quoted(object) + " is not a Tressor");
  IParamBlock2& block = *obj->pblock2;
  const ParamID id = ParamIDFromTableName(WideFromUtf8(param));
  // Null both for a name outside the table and for an id that this block does not describe; the
  // two give the same message.
  const ParamDef* def = id < 0 ? nullptr : block.GetDesc()->GetParamDefByID(id);
  if (def == nullptr) throw ReplayError("unknown parameter " + Quoted(param));
  // A parameter that is not a table uses element 0. For a table of three elements the indices 0 to
  // 2 are taken and 3 is refused, so a set does not make a table longer.
  int i = 0;
  if (IsTabType(def->type)) {
    if (!index) throw ReplayError("parameter " + param + " is a table: an index is needed");
    if (*index < 0 || *index >= block.Count(def->id))
      throw ReplayError("parameter " + param + ": index " + std::to_string(*index) + " is out of range");
    i = *index;
  } else if (index) {
    throw ReplayError("parameter " + param + " is not a table: no index is taken");
  }
  const TimeValue t = Core()->GetTime();
  // Node references are resolved by name against the scene, with null clearing the reference.
  // Other types go through ReadParamValue first, so a value it refuses never reaches the block.
  if (BaseType(def->type) == TYPE_INODE) {
    if (!value.is_null() && !value.is_string())
      throw ReplayError("parameter " + param + ": the value must be a node name or null");
    INode* target = value.is_null() ? nullptr : NodeNamed(value.get<std::string>());
    block.SetValue(def->id, t, target, i);
  } else {
    // The rules of scene files.
    ParamValue v;
    try {
      v = ReadParamValue(*def, param, value, "");
    } catch (const JsonError& e) {
      throw ReplayError("parameter " + param + (e.where.empty() ? "" : " at " + e.where) + ": " + e.what());
    }
    SetParamValue(block, def->id, v, t, i);
  }
  CheckEdited();
}

TimeValue Session::FrameTicks(double frame) const {
  // Qualified because this member function hides the free function of the same name.
  const std::optional<TimeValue> t = tressor::FrameTicks(frame, Core()->GetFrameRate());
  if (!t) throw ReplayError("frame " + std::to_string(frame) + " lies outside the range of times");
  return *t;
}

void Session::SetTime(TimeValue ticks) { Core()->SetTime(ticks); }

void Session::SetFrame(double frame) { SetTime(FrameTicks(frame)); }

void Session::Undo() {
  const std::vector<uint32_t> before = SelectedHandles();
  theHold.Undo();
  // Closes the rollouts first if the step took the edited node away; the selection is followed
  // only afterwards, and only if it changed.
  CheckEdited();
  if (SelectedHandles() != before) FollowSelection();
}

void Session::Redo() {
  const std::vector<uint32_t> before = SelectedHandles();
  theHold.Redo();
  CheckEdited();
  if (SelectedHandles() != before) FollowSelection();
}

void Session::Delete(const std::vector<std::string>& names) {
  Tab<INode*> nodes;
  for (const std::string& name : names) {
    // All names are resolved before anything is deleted, so one unknown name leaves the scene
    // whole.
    INode* n = NodeNamed(name);
    nodes.Append(1, &n);
  }
  // Closes the panels while the node is still in the scene, so that EndEditParams does not run
  // after the deletion.
  for (INode* n : nodes)
    if (edited_ != nullptr && n->GetHandle() == editedHandle_) CloseRollouts();
  Core()->DeleteNodes(nodes);
  CheckEdited();
}

void Session::MoveKnot(const std::string& name, int spline, int knot, Point3 point) {
  INode* node = NodeNamed(name);
  auto* shape = dynamic_cast<SplineShape*>(node->GetObjectRef());
  if (shape == nullptr) throw ReplayError(Quoted(name) + " is not a spline shape");
  if (spline < 0 || spline >= shape->shape.SplineCount())
    throw ReplayError("spline " + std::to_string(spline) + " of " + Quoted(name) + " is out of range");
  Spline3D* s = shape->shape.GetSpline(spline);
  if (knot < 0 || knot >= s->KnotCount())
    throw ReplayError("knot " + std::to_string(knot) + " of spline " + std::to_string(spline) + " of " + Quoted(name) +
                      " is out of range");
  const KnotRestore::Knot before{s->GetKnotPoint(knot), s->GetInVec(knot), s->GetOutVec(knot)};
  // The handles move by the same offset as the knot. A knot at (10, 0, 0) with its in handle at
  // (8, 0, 0), moved to (10, 5, 0), gives d = (0, 5, 0) and an in handle at (8, 5, 0).
  const Point3 d = point - before.point;
  const KnotRestore::Knot after{point, before.in + d, before.out + d};
  theHold.Begin();
  // Both states are stored whole, so undo and redo write exact positions and gather no rounding
  // from adding and subtracting d.
  theHold.Put(new KnotRestore(node->GetHandle(), spline, knot, before, after));
  KnotRestore::Apply(*shape, spline, knot, after);
  theHold.Accept(WStr(L"Move knot"));
}

void Session::MoveNode(const std::string& name, Point3 position) {
  INode* node = NodeNamed(name);
  Matrix3 tm = node->GetNodeTM(Core()->GetTime());
  // Only the translation is replaced; the node keeps its rotation and scale at the current time.
  tm.SetTrans(position);
  theHold.Begin();
  node->SetNodeTM(Core()->GetTime(), tm);
  theHold.Accept(WStr(L"Move"));
}

void Session::Render(double frame) { Core()->RenderFrame(FrameTicks(frame)); }

void Session::Save(const std::string& file) {
  std::string error;
  if (!SaveSceneFile(file, &error)) throw ReplayError("cannot save " + file + ": " + error);
}

void Session::Load(const std::string& file) {
  std::string data, why;
  if (!ReadInputFile(file, data, &why)) throw ReplayError(file + ": " + why);
  if (!IsSceneFile(data)) throw ReplayError(file + " is not a scene saved by the host");
  // Comes after the file was read and recognised, so an unreadable or foreign file leaves the
  // rollouts open, and before the load, which may take the edited object away.
  CloseRollouts();
  std::string error;
  if (!LoadSceneBytes(data, &error)) throw ReplayError("cannot load " + file + ": " + error);
  // The host shows the rollouts of a loaded scene's selected Tressor.
  if (Core()->GetSelNodeCount() == 1)
    if (auto* obj = dynamic_cast<Tressor*>(Core()->GetSelNode(0)->GetObjectRef())) OpenRollouts(obj);
}

nlohmann::ordered_json Session::State() {
  // SceneState compares edited_ with the scene's objects and reads its pick mode, so an object
  // that has left its node is dropped first.
  CheckEdited();
  return SceneState(TakeShownMessages(), edited_);
}

}  // namespace tressor::replay
