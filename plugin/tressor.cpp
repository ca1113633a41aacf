// The object's lifecycle: construction, destruction, references, clone, save and load.

#include "plugin/tressor.h"

#include "host/core/broadcast.h"
#include "host/core/chunk_io.h"
#include "host/core/hold.h"
#include "host/interface/core_interface.h"
#include "host/paramblock/param_block_plcb.h"
#include "host/scene/node.h"
#include "params/notify_mgr.h"
#include "params/param_ids.h"
#include "params/params_block.h"
#include "plugin/class_desc.h"
#include "plugin/create_callback.h"
#include "plugin/notifications.h"
#include "plugin/strings.h"
#include "ui/node_list.h"
#include "ui/node_setting_writer.h"
#include "ui/path_rollout.h"
#include "ui/pick_mode.h"
#include "ui/rollout_procs.h"

namespace {

// Holds the object together from construction to destruction and routes what the host tells it.
// The parameter block, reference 1, is the stored state; the reader takes a snapshot of it, and
// the two must always point at the same block. Changes arrive in NotifyRefChanged, which sets
// rebuildPending, passes the message on or stops it. The node holding the object is remembered by
// pointer and handle and checked on each use. The remaining methods hand rollout work to free
// functions.
constexpr uint16_t kIconSizeChunk = 0x0110;
// Its presence alone counts: Load reads no value from it and only skips the conversion of the
// block.
constexpr uint16_t kNoConversionChunk = 0x1010;

}  // namespace

Tressor::Tressor() : timeCallback(this) {
  ReadyInterpParameterBlock();
  // Creates the block that pblock2 points to, so it has to come before the reader is given that
  // pointer.
  GetTressorDesc()->MakeAutoParamBlocks(this);
  readyForDisplay = false;
  reader = std::make_unique<TR_ParamReader>(this, pblock2, 0);
  RegisterHandlers();
  GetCOREInterface()->RegisterTimeChangeCallback(&timeCallback);
  // Nothing has been built yet, so the first build must not be skipped.
  rebuildPending = true;
}

Tressor::~Tressor() {
  ForgetPickOwner(this);
  // The create callback holds a plain pointer to the object being created; it is cleared only when
  // it is this one.
  if (TheCreateCallBack()->object == this) TheCreateCallBack()->SetObj(nullptr);
  UnregisterHandlers();
  GetCOREInterface()->UnRegisterTimeChangeCallback(&timeCallback);
  reader.reset();  // its watchers tell the block: it goes first
  // Copied first, since dropping reference 1 may clear pblock2 through SetReference. If the block
  // was deleted earlier the copy is null and the delete does nothing.
  IParamBlock2* block = pblock2;
  DeleteReference(1);
  delete block;  // the object's own block
}

Class_ID Tressor::ClassID() const { return TRESSOR_CLASS_ID; }

std::wstring Tressor::RolloutString(int id) { return GetWString(id); }

WStr Tressor::GetObjectName(bool localized) const {
  return localized ? WStr(GetWString(3)) : WStr(L"Tressor");
}

ReferenceTarget* Tressor::GetReference(int i) { return i == 1 ? pblock2 : SimpleSpline::GetReference(i); }

// Only stores the pointer. The block held before is not deleted here, so whoever replaces it has
// to free it, as Clone does.
void Tressor::SetReference(int i, ReferenceTarget* target) {
  if (i == 1) {
    pblock2 = static_cast<IParamBlock2*>(target);
    return;
  }
  SimpleSpline::SetReference(i, target);
}

Animatable* Tressor::SubAnim(int i) { return i == 1 ? static_cast<Animatable*>(pblock2) : SimpleSpline::SubAnim(i); }

WStr Tressor::SubAnimName(int, bool localized) { return localized ? WStr(GetWString(4)) : WStr(L"Parameters"); }

IParamBlock2* Tressor::GetParamBlockByID(BlockID id) const {
  return pblock2 != nullptr && pblock2->ID() == id ? pblock2 : nullptr;
}

// Answers true even when the data is dropped: after setting 7 to a and then to b, GetProperty(7)
// still gives a. Only the pointer is kept, and the destructor does not free what it points to.
bool Tressor::SetProperty(uint32_t id, void* data) {
  if (GetProperty(id) == nullptr) properties_.emplace_back(id, data);
  return true;
}

void* Tressor::GetProperty(uint32_t id) const {
  for (const auto& [pid, data] : properties_)
    if (pid == id) return data;
  return nullptr;
}

ReferenceTarget* Tressor::Clone(RemapDir& remap) {
  auto* copy = new Tressor();
  SimpleSplineClone(copy, remap);
  if (pblock2 != nullptr) {
    // The constructor already gave the copy a default block. It is remembered before
    // ReplaceReference overwrites the pointer, and deleted once the cloned block is in place. If
    // the cloning gives null, the copy keeps the default one.
    IParamBlock2* own = copy->pblock2;
    auto* block = static_cast<IParamBlock2*>(remap.CloneRef(pblock2));
    if (block != nullptr) {
      block->SetOwner(copy);
      copy->ReplaceReference(1, block);
      delete own;
    }
  }
  copy->ivalid.SetEmpty();
  BaseClone(this, copy, remap);
  copy->iconSize = iconSize;
  // The copy's reader was made on the default block, which is deleted by now; it must be moved to
  // the new block before Refresh reads from it.
  copy->reader->SetParamBlock(copy->GetParamBlock(0));
  copy->FindOwnNode();
  copy->reader->Refresh(0);
  copy->readyForDisplay = true;
  return copy;
}

IOResult Tressor::Save(ISave* isave) {
  IOResult r = SimpleSpline::Save(isave);
  if (r != IO_OK) return r;
  // Brings the block's value in line with the member, so the block and the chunk below carry the
  // same size.
  if (pblock2 != nullptr) pblock2->SetValue(pb_IconSize, 0, iconSize);
  isave->BeginChunk(kIconSizeChunk);
  isave->WriteValue(iconSize);
  return isave->EndChunk();
}

IOResult Tressor::Load(ILoad* iload) {
  IOResult r = SimpleSpline::Load(iload);
  if (r != IO_OK) return r;
  bool current = false;
  while ((r = iload->OpenChunk()) == IO_OK) {
    switch (iload->CurChunkID()) {
      case kIconSizeChunk: {
        float size = 0.0f;
        if (iload->ReadValue(size) != IO_OK) return IO_ERROR;
        // A stored size of 0 becomes 5; any other value, such as 2.5, is taken as it is.
        iconSize = size == 0.0f ? 5.0f : size;
        break;
      }
      case kNoConversionChunk:
        current = true;
        break;
      default:
        break;
    }
    if ((r = iload->CloseChunk()) != IO_OK) return r;
  }
  // The loop also ends when the chunks run out, which is the normal case; only a real error is
  // passed on.
  if (r == IO_ERROR) return r;
  if (!current) {
    // Blocks of older files are brought to the current description after loading.
    iload->RegisterPostLoadCallback(
        new ParamBlock2PLCB({ParamVersionDesc{0, {ParamDef(), ParamDef()}}}, &TressorParamsDesc(), this, kParamsBlockRef));
  }
  return IO_OK;
}

INode* Tressor::OwnNode() const {
  if (ownNode_ == nullptr) return nullptr;
  // A deleted node is never looked at: the handle must still name the same node.
  return GetCOREInterface()->GetINodeByHandle(ownHandle_) == ownNode_ ? ownNode_ : nullptr;
}

// A node that is not null must be alive, because its handle is read here. Null clears both
// members.
void Tressor::SetOwnNode(INode* node) {
  ownNode_ = node;
  ownHandle_ = node ? node->GetHandle() : 0;
}

INode* Tressor::FindOwnNode() {
  if (INode* n = OwnNode()) return n;
  uint32_t handle = 0;
  // Asks the dependents for a node: the message carries the address of the local handle, and a
  // node that answers writes its own there. It stays 0 when none does, and the null then stored
  // makes the next call ask again.
  NotifyDependents(FOREVER, reinterpret_cast<PartID>(&handle), REFMSG_GET_NODE_HANDLE, true);
  INode* n = handle != 0 ? GetCOREInterface()->GetINodeByHandle(handle) : nullptr;
  SetOwnNode(n);
  return n;
}

void Tressor::NotifyGeometryChanged() {
  // Set before the message goes out, so that a dependent evaluating at once already finds the
  // request.
  rebuildPending = true;
  NotifyDependents(FOREVER, PART_GEOM, REFMSG_CHANGE);
}

bool Tressor::WatchersReportChange() {
  if (reader == nullptr) return false;
  // The path watcher's flag is left set, so it is reported again until something else clears it.
  if (reader->current.path.watcher != nullptr && reader->current.path.watcher->changed) return true;
  for (int i = 0; i < reader->nodes.Count(); ++i) {
    ZR_NotifyMgr* w = reader->nodes[i].source.watcher;
    if (w != nullptr && w->changed) {
      // With nodes 0 and 2 flagged, this call clears 0 and the next one reports 2.
      w->changed = false;  // only the first flagged watcher is cleared
      return true;
    }
  }
  return false;
}

RefResult Tressor::NotifyRefChanged(const Interval& changeInt, ReferenceTarget* target, PartID& part,
                                    RefMessage message, bool propagate) {
  if (theHold.Replaying()) {
    if (pickActive) EndPickMode(this);  // a replay ends any pick mode
    rebuildPending = true;
    // The node list follows the restored block once it is consistent again.
    if (theHold.ReplayingUndoOrRedo() && target == pblock2 && pblock2 != nullptr && reader != nullptr && reader->nodeListView != nullptr)
      RebuildNodeList(*this);
    return REF_DONTCARE;
  }
  if (target != pblock2 || pblock2 == nullptr) {
    if (target != nullptr && target == ipblock) {
      ReadInterpolation(GetCOREInterface()->GetTime(), shape);
      return REF_SUCCEED;
    }
    return SimpleSpline::NotifyRefChanged(changeInt, target, part, message, propagate);
  }
  if (message == REFMSG_TARGET_DELETED) {
    // Forgets the dying block, so that the null checks elsewhere keep it from being used.
    pblock2 = nullptr;
    return REF_SUCCEED;
  }
  if (message != REFMSG_CHANGE) return REF_SUCCEED;
  const ParamID id = pblock2->LastNotifyParamID();
  InvalidateUI();
  // An ID the description does not know counts as a plain number and so takes the path that asks
  // for a rebuild.
  int type = TYPE_FLOAT;
  if (TressorParamsDesc().GetParamDefByID(id) != nullptr) type = pblock2->GetParameterType(id);
  if (IsNodeType(type)) {
    // Changes of watched nodes pass through the block; only real ones go on.
    // The test clears the watcher's flag, so a real change must ask for the rebuild here or
    // the next build would be skipped.
    const bool watched = WatchersReportChange();
    // While a deletion is under way the message goes on even if no watcher is flagged, but without
    // asking for a rebuild.
    if (!watched && !deletionInProgress) return REF_STOP;
    if (watched) rebuildPending = true;
    return REF_SUCCEED;
  }
  if (!listUpdating && pickMode > 1) SwitchPickMode(this, 1);
  if (id != pb_shape_axis) rebuildPending = true;
  return REF_SUCCEED;
}

Object* Tressor::ConvertToType(TimeValue t, Class_ID id) {
  // AlignToPath moves the object's node, so the node is looked up first, and both happen before
  // the base class converts.
  FindOwnNode();
  AlignToPath(t);
  return SimpleSpline::ConvertToType(t, id);
}

void Tressor::BeginEditParams(Interface* iface, int flags, Animatable* prev) {
  SimpleSpline::BeginEditParams(iface, flags, prev);
  if (iface != nullptr && iface->GetCommandMode()->ID() == 600) creating = true;  // object creation
  ip = iface;
  GetTressorDesc()->BeginEditParams(iface, this, flags, prev);
  AttachRolloutProcs(this, &TressorParamsDesc());
}

void Tressor::EndEditParams(Interface* iface, int flags, Animatable* next) {
  // Closing runs in the reverse order of BeginEditParams, and ip is cleared last, after the
  // rollouts are gone.
  EndPickMode(this);  // its buttons go with the rollouts
  GetTressorDesc()->EndEditParams(iface, this, flags, next);
  SimpleSpline::EndEditParams(iface, flags, next);
  ip = nullptr;
}

void Tressor::InvalidateUI() {
  if (pblock2 != nullptr) GetTressorDesc()->InvalidateUI(pblock2->GetDesc(), pblock2->LastNotifyParamID(), -1);
}

void Tressor::RegisterHandlers() {
  for (int code : kTressorNotifyCodes) RegisterNotification(&TressorNotify, this, code);
}

void Tressor::UnregisterHandlers() {
  // Needs the same function, object and code as the registration; otherwise the host would go on
  // calling with a destroyed object.
  for (int code : kTressorNotifyCodes) UnRegisterNotification(&TressorNotify, this, code);
}

void Tressor::NodeAppended(int tabIndex) { OnNodeAppended(*this, tabIndex); }

void Tressor::NodeRemoved(int tabIndex) { OnNodeRemoved(*this, tabIndex); }

void Tressor::NodeItemChanged(int position) {
  if (reader == nullptr || pblock2 == nullptr || position < 0 || position >= reader->orders.Count() ||
      position >= reader->nodes.Count())
    return;
  // Translates a list row into an index of the block's node table: if orders[0].tabIndex is 2, row
  // 0 shows node 2. The snapshot may lag behind the block, so the index is checked against the
  // block's count.
  const int k = reader->orders[position].tabIndex;
  if (k < 0 || k >= pblock2->Count(pb_NodeList)) return;
  SetListItemText(reader->nodeListView, pblock2->GetINode(pb_NodeList, 0, k), position, reader->nodes[position].disabled != 0);
}

void Tressor::RefreshRolloutControls() {
  UpdateShapesControls(*this);
  UpdateTransformControls(this);
}

void Tressor::EnableModulationControls(bool on) { EnableModulationRolloutControls(this, on); }

// The leading :: selects the free function; without it the name would find this method, which
// takes no argument.
void Tressor::UpdatePathLabel() { ::UpdatePathLabel(*this); }

void Tressor::ShowLinkToSpline(bool on) { ::ShowLinkToSpline(*this, on); }

void Tressor::UpdateVertexLabel() { ::UpdateVertexLabel(this); }

void Tressor::RolloutEvaluate(TimeValue t) {
  if (INode* node = FindOwnNode()) node->EvalWorldState(t);
}

void Tressor::SameShapeAxisChanged() { PropagateShapeAxis(*this); }
