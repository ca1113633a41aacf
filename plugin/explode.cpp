// ExplodeCopies and SelectExploded.
//
// Nodes are kept by handle across every step that may delete nodes (the previous pieces,
// their group, temporary groups): a handle is never given twice, so a node gone meanwhile
// is simply not found again.

#include "plugin/explode.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "host/core/hold_guard.h"
#include "host/interface/core_interface.h"
#include "host/scene/derived_object.h"
#include "host/scene/node.h"
#include "host/scene/object.h"
#include "params/param_ids.h"
#include "plugin/tressor.h"
#include "ui/distribution_rollout.h"
#include "ui/undo_bracket.h"

namespace {

// Holds references to the modifiers carried from the previous pieces while those pieces
// are deleted: a modifier that goes meanwhile leaves its slot empty.
class ModifierKeeper : public ReferenceMaker {
 public:
  explicit ModifierKeeper(const std::vector<Modifier*>& mods) : mods_(mods.size(), nullptr) {
    for (size_t i = 0; i < mods.size(); ++i) ReplaceReference(static_cast<int>(i), mods[i]);
  }
  ~ModifierKeeper() override { DeleteAllRefsFromMe(); }
  ModifierKeeper(const ModifierKeeper&) = delete;
  ModifierKeeper& operator=(const ModifierKeeper&) = delete;

  int NumRefs() override { return static_cast<int>(mods_.size()); }
  ReferenceTarget* GetReference(int i) override {
    return i >= 0 && i < NumRefs() ? mods_[static_cast<size_t>(i)] : nullptr;
  }
  // The modifiers still alive, in stack order.
  std::vector<Modifier*> Alive() const {
    std::vector<Modifier*> out;
    for (Modifier* m : mods_)
      if (m != nullptr) out.push_back(m);
    return out;
  }

 protected:
  void SetReference(int i, ReferenceTarget* target) override {
    if (i >= 0 && i < NumRefs()) mods_[static_cast<size_t>(i)] = dynamic_cast<Modifier*>(target);
  }

 private:
  std::vector<Modifier*> mods_;
};

Scene& TheScene() { return GetCOREInterface()->GetScene(); }

INode* ByHandle(uint32_t h) { return h != 0 ? GetCOREInterface()->GetINodeByHandle(h) : nullptr; }

// True when `n` is the object's node or holds it below: never taken for a piece.
bool HoldsOwnNode(const INode* n, const INode* own) {
  for (const INode* p = own; p != nullptr; p = p->GetParentNode())
    if (p == n) return true;
  return false;
}

// The distinct nodes of ExplodeNodes that are still in the scene, by handle, in table order;
// the object's own node is no piece, whatever the table says.
std::vector<uint32_t> ExplodedHandles(IParamBlock2& pb, const INode* own) {
  std::vector<uint32_t> out;
  for (int i = 0; i < pb.Count(pb_ExplodeNodes); ++i) {
    INode* n = pb.GetINode(pb_ExplodeNodes, 0, i);
    if (n == nullptr || !TheScene().Contains(n) || HoldsOwnNode(n, own)) continue;
    if (std::find(out.begin(), out.end(), n->GetHandle()) == out.end()) out.push_back(n->GetHandle());
  }
  return out;
}

Tab<INode*> Resolve(const std::vector<uint32_t>& handles) {
  Tab<INode*> t;
  for (uint32_t h : handles)
    if (INode* n = ByHandle(h)) t.Append(n);
  return t;
}

// Groups the nodes under `name` made unique, without selecting the group.
INode* GroupUnder(Interface& ip, const std::vector<uint32_t>& handles, WStr name) {
  Tab<INode*> nodes = Resolve(handles);
  if (nodes.Count() == 0) return nullptr;
  ip.MakeNameUnique(name);
  return ip.GroupNodes(&nodes, &name, false);
}

void Dissolve(Interface& ip, INode* head) {
  Tab<INode*> one;
  one.Append(head);
  ip.UngroupNodes(&one);
}

// The modifiers of the first previous piece that is still there, in stack order.
std::vector<Modifier*> PreviousModifiers(IParamBlock2& pb, const INode* own) {
  std::vector<Modifier*> mods;
  const std::vector<uint32_t> handles = ExplodedHandles(pb, own);
  if (handles.empty()) return mods;
  auto* stack = dynamic_cast<DerivedObject*>(ByHandle(handles[0])->GetObjectRef());
  if (stack == nullptr) return mods;
  for (int i = 0; i < stack->NumModifiers(); ++i)
    if (Modifier* m = stack->GetModifier(i)) mods.push_back(m);
  return mods;
}

// Deletes the previous group head and pieces; returns the placement the new group takes,
// none when there was neither a group nor a piece to take it from.
std::optional<Matrix3> RemovePrevious(Interface& ip, IParamBlock2& pb, INode* own, TimeValue now) {
  std::optional<Matrix3> g;
  INode* head = pb.GetINode(pb_ExplodeGroup, now);
  const std::vector<uint32_t> pieces = ExplodedHandles(pb, own);
  // Only a group head is taken for the previous group: any other node there is left alone.
  if (head != nullptr && TheScene().Contains(head) && head->IsGroupHead() && !HoldsOwnNode(head, own)) {
    g = head->GetNodeTM(now);
    // The deletion itself releases every reference to the head, recorded for undo.
    head->Delete(0, false);
  } else if (INode* tmp = GroupUnder(ip, pieces, own->GetName() + WStr(L"_old_group"))) {
    g = TransMatrix(tmp->GetNodeTM(now).GetTrans());  // the previous pieces' centre
    Dissolve(ip, tmp);
  }
  for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
    if (INode* n = ByHandle(*it)) n->Delete(0, false);
  }
  return g;
}

// A piece being gathered: the splines of one copy.
struct Piece {
  std::unique_ptr<SplineShape> obj;  // ours until its node takes it
  Matrix3 placement;  // A of the last spline added
};

class Exploder {
 public:
  Exploder(Tressor& obj, Interface& ip, INode* own, TimeValue t, const Matrix3& objectTM)
      : obj_(obj), ip_(ip), own_(own), t_(t), m_(objectTM), baseName_(own->GetName() + WStr(L"_explode")) {}
  Exploder(const Exploder&) = delete;
  Exploder& operator=(const Exploder&) = delete;

  // Makes the pieces of `out` (the evaluated shape object) from the sorted copy table.
  void Run(const ShapeObject& evaluated, const BezierShape& out) {
    Interval valid = FOREVER;
    interp_ = obj_.ReadInterpSettings(t_, valid);
    const Tab<ZR_Shape_Orders>& orders = obj_.shapeOrders;
    const int c = std::min(out.SplineCount(), orders.Count());
    if (c == 0) return;
    int section = orders[c - 1].sectionIndex, order = orders[c - 1].order;
    Start();
    for (int i = c - 1; i >= 0; --i) {
      const ZR_Shape_Orders& e = orders[i];
      if (e.copyIndex < 0 || e.copyIndex >= out.SplineCount()) continue;
      if (e.sectionIndex != section || e.order != order) {
        Finish();
        section = e.sectionIndex;
        order = e.order;
        Start();
      }
      ip_.MakeNameUnique(baseName_);
      BezierShape& s = piece_.obj->shape;
      s.InsertSpline(new Spline3D(*out.GetSpline(e.copyIndex)), s.SplineCount());
      s.UpdateSels();
      s.InvalidateGeomCache();
      piece_.obj->CopyBaseData(evaluated);
      piece_.obj->interp = interp_;
      s.interp.optimize = interp_.optimize;
      s.interp.steps = interp_.adaptive ? -1 : interp_.steps;
      piece_.placement = e.axisTurn * e.placement;
    }
    Finish();
  }

  const std::vector<uint32_t>& Made() const { return made_; }

 private:
  void Start() {
    piece_ = Piece{std::make_unique<SplineShape>(), Matrix3()};
  }

  void Finish() {
    assert(piece_.obj != nullptr);  // every Finish follows a Start
    if (piece_.obj->shape.SplineCount() == 0) return;
    BezierShape& s = piece_.obj->shape;
    s.Transform(Inverse(piece_.placement));  // the copy in its own frame
    Matrix3 p = PivotFrame(s);
    s.Transform(p);
    p.Invert();
    s.InvalidateGeomCache();
    INode* node = ip_.CreateObjectNode(piece_.obj.get());
    if (node == nullptr) return;  // the piece stays ours and goes with the next Start
    piece_.obj.release();  // the node holds it now
    node->CopyProperties(own_);
    node->SetName(baseName_);
    node->SetNodeTM(t_, p * piece_.placement * m_);
    made_.push_back(node->GetHandle());
    obj_.pblock2->Append(pb_ExplodeNodes, 1, &node);
  }

  Tressor& obj_;
  Interface& ip_;
  INode* own_;
  TimeValue t_;
  Matrix3 m_;
  WStr baseName_;
  InterpSettings interp_;
  Piece piece_;
  std::vector<uint32_t> made_;
};

// Puts the carried modifiers on the new pieces, in their stack order, and gives the
// selection back.
void CarryModifiers(Interface& ip, const std::vector<Modifier*>& mods, const std::vector<uint32_t>& made) {
  std::vector<uint32_t> selected;
  for (int i = 0; i < ip.GetSelNodeCount(); ++i)
    if (INode* n = ip.GetSelNode(i))
      if (std::find(selected.begin(), selected.end(), n->GetHandle()) == selected.end())
        selected.push_back(n->GetHandle());
  ip.ClearNodeSelection(false);
  Tab<INode*> pieces = Resolve(made);
  ip.SelectNodeTab(pieces, true, false);
  for (Modifier* m : mods) ip.AddModifier(m);
  ip.ClearNodeSelection(false);
  Tab<INode*> back = Resolve(selected);
  ip.SelectNodeTab(back, true, false);
}

// The explode's own undo step. The object's deletion handling, which runs while the tool
// deletes the previous pieces, closes whatever step is open in the object's bracket; the
// explode keeps its step apart so that it stays one step. A plain step still open in the
// object's bracket is closed first, as opening an outer step there would.
void ClosePendingStep(Tressor& obj) {
  if (obj.undo.superDepth == 0 && obj.undo.holdDepth != 0) AcceptUndo(obj.undo, WStr());
}

}  // namespace

void ExplodeCopies(Tressor& obj, bool replacePrevious) {
  INode* own = obj.FindOwnNode();
  IParamBlock2* pb = obj.pblock2;
  if (own == nullptr || pb == nullptr || theHold.ReplayingUndoOrRedo()) return;
  Interface& core = *GetCOREInterface();
  const TimeValue now = core.GetTime();
  const uint32_t ownHandle = own->GetHandle();

  ModifierKeeper carried(replacePrevious ? PreviousModifiers(*pb, own) : std::vector<Modifier*>());
  ClosePendingStep(obj);
  // An exception from here on cancels the step (what it deleted comes back), ends the
  // suspension and enables the object's modifiers again: the guards go in reverse order.
  HoldGuard cancelOnFailure;
  UndoBracket step;
  BeginUndo(step, true);
  std::optional<Matrix3> g;
  if (replacePrevious) g = RemovePrevious(core, *pb, own, now);
  pb->ZeroCount(pb_ExplodeNodes);

  own = ByHandle(ownHandle);
  HoldSuspension suspension;
  DisabledModifiers disabled;
  ObjectState os;
  TimeValue t = now;
  if (own != nullptr && obj.ip != nullptr) {
    t = obj.ip->GetTime();
    disabled.Disable(own->GetObjectRef());
    if (Object* ref = own->GetObjectRef()) os = ref->Eval(t);
  }
  auto* evaluated = dynamic_cast<ShapeObject*>(os.obj);
  if (evaluated == nullptr || obj.shapeOrders.Count() == 0) {
    suspension.Resume();
    disabled.Restore();
    AcceptUndo(step, WStr(obj.RolloutString(kExplodeUndoName)));
    return;
  }
  // What the pieces take over is copied now: the evaluation's result may go with the next
  // change of the object.
  BezierShape out;
  evaluated->MakeBezier(t, out);
  SplineShape baseData;
  baseData.CopyBaseData(*evaluated);
  const Matrix3 m = own->GetObjectTM(t);
  suspension.Resume();

  Exploder exploder(obj, core, own, t, m);
  exploder.Run(baseData, out);
  const std::vector<uint32_t>& made = exploder.Made();

  INode* head = GroupUnder(core, made, own->GetName() + WStr(L"_group"));
  if (head != nullptr) pb->SetValue(pb_ExplodeGroup, 0, head);
  const std::vector<Modifier*> mods = carried.Alive();
  if (!mods.empty() && !made.empty()) CarryModifiers(core, mods, made);

  // Without a previous placement (nothing to replace) the pieces stay where they are drawn.
  if (replacePrevious && g && !made.empty()) {
    if (head != nullptr && TheScene().Contains(head)) {
      head->SetNodeTM(now, *g);
    } else if (INode* tmp = GroupUnder(core, made, own->GetName() + WStr(L"_new_group"))) {
      tmp->SetNodeTM(now, *g);
      Dissolve(core, tmp);
    }
  }
  if (!replacePrevious) {
    core.DeSelectNode(own);
    Tab<INode*> pieces = Resolve(made);
    core.SelectNodeTab(pieces, true, true);
  }
  AcceptUndo(step, WStr(obj.RolloutString(kExplodeUndoName)));
  disabled.Restore();
  obj.NotifyDependents(FOREVER, PART_TOPO, REFMSG_CHANGE);
  core.RedrawViews(t, REDRAW_NORMAL);
}

void SelectExploded(Tressor& obj) {
  INode* own = obj.FindOwnNode();
  if (own == nullptr || obj.pblock2 == nullptr || theHold.ReplayingUndoOrRedo()) return;
  std::vector<uint32_t> handles = ExplodedHandles(*obj.pblock2, own);
  std::reverse(handles.begin(), handles.end());
  Interface& core = *GetCOREInterface();
  ClosePendingStep(obj);
  HoldGuard cancelOnFailure;
  UndoBracket step;
  BeginUndo(step, true);
  core.DeSelectNode(own);
  Tab<INode*> nodes = Resolve(handles);
  core.SelectNodeTab(nodes, true, true);
  AcceptUndo(step, WStr(obj.RolloutString(kSelectExplodedUndoName)));
}

void InstallExplodeService() {
  SetExplodeService({[](TR_RolloutOwner& owner, bool replacePrevious) {
                       if (auto* t = dynamic_cast<Tressor*>(&owner)) ExplodeCopies(*t, replacePrevious);
                     },
                     [](TR_RolloutOwner& owner) {
                       if (auto* t = dynamic_cast<Tressor*>(&owner)) SelectExploded(*t);
                     }});
}
