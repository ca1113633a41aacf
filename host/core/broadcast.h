#pragma once
// Broadcast notifications: handlers registered for a code with a parameter of their own;
// BroadcastNotification calls every handler of that code, in registration order, with the
// parameter and the call's information.

#include <cstdint>

// Codes the host broadcasts.
enum NotifyCode : int {
  NOTIFY_FILE_PRE_OPEN = 9,
  NOTIFY_FILE_POST_OPEN = 10,
  NOTIFY_PRE_RENDERFRAME = 22,         // a RenderGlobalContext
  NOTIFY_NODE_ADDED = 67,              // the node
  NOTIFY_NODE_PRE_DELETE = 68,         // the node, for each node of a deletion
  NOTIFY_NODES_PRE_DELETE = 70,        // a Tab<INode*> of the nodes about to be deleted
  NOTIFY_NODES_POST_DELETE = 71,       // after the deletion
  NOTIFY_PRE_UNDO = 97,
  NOTIFY_POST_UNDO = 98,
  NOTIFY_PRE_REDO = 102,
  NOTIFY_POST_REDO = 104,
  NOTIFY_NODES_DELETE_SET = 134,       // a Tab<INode*>: the set a deletion starts from
  NOTIFY_POST_NODES_CLONED = 267,
};

struct NotifyInfo {
  int intcode = 0;
  void* callParam = nullptr;  // what the code carries (a node, a node list, a render context)
};

using NotifyProc = void (*)(void* param, NotifyInfo* info);

// False when exactly that (proc, param, code) is already registered.
bool RegisterNotification(NotifyProc proc, void* param, int code);
// Removes the registration of (proc, param, code); false when there was none.
bool UnRegisterNotification(NotifyProc proc, void* param, int code);
// Removes every registration of (proc, param).
void UnRegisterNotification(NotifyProc proc, void* param);
// Calls the handlers of `code`; a handler may register or unregister handlers meanwhile.
void BroadcastNotification(int code, void* callParam = nullptr);
// The number of handlers registered for `code`.
int NotificationCount(int code);
