#include "plugin/notifications.h"

#include "host/broadcast.h"
#include "host/core_interface.h"
#include "host/hold.h"
#include "host/node.h"
#include "host/render_context.h"
#include "plugin/tressor.h"

const int kTressorNotifyCodes[13] = {
    NOTIFY_FILE_PRE_OPEN,    NOTIFY_FILE_POST_OPEN,  NOTIFY_PRE_RENDERFRAME, NOTIFY_NODES_PRE_DELETE,
    NOTIFY_NODES_POST_DELETE, NOTIFY_NODE_PRE_DELETE, NOTIFY_NODES_DELETE_SET, NOTIFY_NODE_ADDED,
    NOTIFY_PRE_UNDO,         NOTIFY_POST_UNDO,       NOTIFY_POST_NODES_CLONED, NOTIFY_PRE_REDO,
    NOTIFY_POST_REDO,
};

namespace {

bool Replaying() { return theHold.RestoreOrRedoing() && !theHold.Holding(); }

void General(Tressor& t, const NotifyInfo& info) {
  switch (info.intcode) {
    case NOTIFY_FILE_PRE_OPEN:
      t.readyForDisplay = false;
      break;
    case NOTIFY_FILE_POST_OPEN:
      if (t.reader != nullptr) t.reader->SetParamBlock(t.GetParamBlock(0));
      t.FindOwnNode();
      if (t.reader != nullptr) t.reader->Refresh(0);
      t.readyForDisplay = true;
      break;
    case NOTIFY_PRE_RENDERFRAME: {
      auto* rc = static_cast<RenderGlobalContext*>(info.callParam);
      if (t.reader == nullptr || t.OwnNode() == nullptr || rc == nullptr) break;
      Interface* core = GetCOREInterface();
      if (rc->time != core->GetTime()) core->SetTime(rc->time);
      break;
    }
    case NOTIFY_PRE_UNDO:
    case NOTIFY_POST_UNDO:
      if (!t.rebuildPending || t.reader == nullptr) break;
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
      if (Replaying()) break;
      if (info->callParam != nullptr && info->callParam == t->OwnNode() && !t->nodeInDeletionSet) {
        t->nodeDeleted = true;
        t->SetOwnNode(nullptr);
      }
      break;
    case NOTIFY_NODES_PRE_DELETE:
    case NOTIFY_NODES_POST_DELETE:
      // Removing deleted nodes from the object's lists comes with the node-list rollout.
      break;
    default:
      General(*t, *info);
      break;
  }
}
