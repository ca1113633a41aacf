#include "plugin/notifications.h"

#include <cassert>

#include <cassert>

#include "host/core/broadcast.h"
#include "host/core/hold.h"
#include "host/core/render_context.h"
#include "host/interface/core_interface.h"
#include "host/scene/node.h"
#include "host/windows/ui_services.h"
#include "params/param_ids.h"
#include "plugin/tressor.h"
#include "ui/node_list.h"
#include "ui/pick_mode.h"

const int kTressorNotifyCodes[13] = {
    NOTIFY_FILE_PRE_OPEN,    NOTIFY_FILE_POST_OPEN,  NOTIFY_PRE_RENDERFRAME, NOTIFY_NODES_PRE_DELETE,
    NOTIFY_NODES_POST_DELETE, NOTIFY_NODE_PRE_DELETE, NOTIFY_NODES_DELETE_SET, NOTIFY_NODE_ADDED,
    NOTIFY_PRE_UNDO,         NOTIFY_POST_UNDO,       NOTIFY_POST_NODES_CLONED, NOTIFY_PRE_REDO,
    NOTIFY_POST_REDO,
};

namespace {

// The deletion report shared by every object: one line per node taken from an object,
// shown once after the deletion.
std::wstring gDeletionReport;
int gDeletionLines = 0;

// Opens the object's outer undo step for a deletion, once; true when this call opened it.
bool OpenDeletionBracket(Tressor& t) {
  if (t.undo.bracketOpen) return false;
  BeginUndo(t.undo, true);
  t.undo.bracketOpen = true;
  return true;
}

void PreDeletion(Tressor& t, Tab<INode*>* nodes) {
  const UndoBracketGuard guard(t.undo);
  t.deletionInProgress = true;
  // An object not yet evaluated has not looked for its node: it does so now, so that its
  // lists lose the deleted nodes too.
  INode* own = t.nodeDeleted ? nullptr : t.FindOwnNode();
  if (own == nullptr || t.nodeDeleted || nodes == nullptr || t.pblock2 == nullptr) return;
  t.nodeDeleted = false;
  IParamBlock2& pb = *t.pblock2;
  const std::wstring ownName = own->GetName().data();
  std::wstring report;
  int lines = 0;
  bool drop = false;
  bool opened = false;  // only a step opened here is closed here, never one of the caller's
  auto line = [&](INode* n) {
    report += std::wstring(n->GetName().data()) + L" from " + ownName + L"\n";
    ++lines;
  };
  for (INode* n : *nodes) {
    if (n == nullptr) continue;
    if (n == own) {
      EndPickMode(&t);  // nothing is picked for an object whose node goes
      if (!t.nodeInDeletionSet) {
        t.nodeDeleted = true;
        t.SetOwnNode(nullptr);
        drop = true;
      }
      break;
    }
    const bool isPath = n == pb.GetINode(pb_path);
    if (t.pathDeleted || isPath) {
      t.pathDeleted = true;
      if (isPath && pb.Count(pb_NodeList) == 0) line(n);
    }
    for (int j = 0; j < pb.Count(pb_NodeList); ++j) {
      if (pb.GetINode(pb_NodeList, 0, j) != n && !isPath) continue;
      line(n);
      if (isPath) break;
      opened = OpenDeletionBracket(t) || opened;
      RemoveNodeEverywhere(t, n);
    }
    for (int k = 0; k < pb.Count(pb_ExplodeNodes);) {
      if (pb.GetINode(pb_ExplodeNodes, 0, k) != n) {
        ++k;
        continue;
      }
      BeginUndo(t.undo, false);
      pb.Delete(pb_ExplodeNodes, k, 1);
      AcceptUndo(t.undo, t.RolloutString(1061));
    }
    if (pb.GetINode(pb_ExplodeGroup) == n) {
      BeginUndo(t.undo, false);
      pb.SetValue(pb_ExplodeGroup, 0, static_cast<INode*>(nullptr));
      AcceptUndo(t.undo, t.RolloutString(1061));
    }
  }
  if (opened && theHold.Holding() && t.undo.holdDepth > 0) AcceptUndo(t.undo, t.RolloutString(1061));
  if (!drop) {
    gDeletionReport += report;
    gDeletionLines += lines;
  }
}

void PostDeletion(Tressor& t) {
  t.deletionInProgress = false;
  // The bracket closes whatever became of the object's node, or later edits would find it
  // still open and record nothing.
  t.undo.bracketOpen = false;
  if (t.OwnNode() == nullptr || t.nodeDeleted) return;
  t.nodeDeleted = false;
  t.nodeInDeletionSet = false;
  if (t.pathDeleted && t.pblock2 != nullptr) t.pblock2->SetValue(pb_path, 0, static_cast<INode*>(nullptr));
  t.pathDeleted = false;
  if (gDeletionLines != 0) {
    gDeletionLines = 0;
    const std::wstring text =
        L"Node(s) will be deleted: \n" + gDeletionReport + L"\nIf this was not intended, hit OK and then CTRL + Z";
    MessageBoxW(GetCOREInterface()->GetMAXHWnd(), text.c_str(), L"Warning!", MB_ICONERROR | MB_OK);
  }
  gDeletionReport.clear();
}

void General(Tressor& t, const NotifyInfo& info) {
  // The handlers are registered after the object's reader is made and go before it does.
  assert(t.reader != nullptr);
  switch (info.intcode) {
    case NOTIFY_FILE_PRE_OPEN:
      t.readyForDisplay = false;
      break;
    case NOTIFY_FILE_POST_OPEN:
      t.reader->SetParamBlock(t.GetParamBlock(0));
      t.FindOwnNode();
      t.reader->Refresh(0);
      t.readyForDisplay = true;
      break;
    case NOTIFY_PRE_RENDERFRAME: {
      auto* rc = static_cast<RenderGlobalContext*>(info.callParam);
      if (t.OwnNode() == nullptr || rc == nullptr) break;
      Interface* core = GetCOREInterface();
      if (rc->time != core->GetTime()) core->SetTime(rc->time);
      break;
    }
    case NOTIFY_PRE_UNDO:
    case NOTIFY_POST_UNDO:
      if (!t.rebuildPending) break;
      t.NotifyDependents(FOREVER, PART_GEOM, REFMSG_CHANGE);
      t.reader->Refresh(GetCOREInterface()->GetTime());
      t.listUpdating = true;
      t.reader->SyncNodes(GetCOREInterface()->GetTime());
      t.listUpdating = false;
      break;
    case NOTIFY_PRE_REDO:
    case NOTIFY_POST_REDO:
    case NOTIFY_POST_NODES_CLONED:
      t.readyForDisplay = true;
      break;
    default:
      break;
  }
}

}  // namespace

void TressorNotify(void* param, NotifyInfo* info) {
  auto* t = static_cast<Tressor*>(param);
  if (t == nullptr || info == nullptr) return;
  switch (info->intcode) {
    case NOTIFY_NODE_ADDED:  // the own node was added back
      if (info->callParam != nullptr && info->callParam == t->OwnNode()) t->nodeDeleted = false;
      break;
    case NOTIFY_NODES_DELETE_SET: {  // the set of nodes about to go
      auto* nodes = static_cast<Tab<INode*>*>(info->callParam);
      if (nodes == nullptr || t->OwnNode() == nullptr) break;
      for (INode* n : *nodes)
        if (n == t->OwnNode()) t->nodeInDeletionSet = true;
      break;
    }
    case NOTIFY_NODE_PRE_DELETE:  // one node about to go
      if (theHold.Replaying()) break;
      if (info->callParam != nullptr && info->callParam == t->OwnNode() && !t->nodeInDeletionSet) {
        t->nodeDeleted = true;
        t->SetOwnNode(nullptr);
      }
      break;
    case NOTIFY_NODES_PRE_DELETE:
      if (!theHold.Replaying()) PreDeletion(*t, static_cast<Tab<INode*>*>(info->callParam));
      break;
    case NOTIFY_NODES_POST_DELETE:
      if (!theHold.Replaying()) PostDeletion(*t);
      break;
    default:
      General(*t, *info);
      break;
  }
}
