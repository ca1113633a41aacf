#pragma once
// Pick modes: a plug-in asks the interface to let the user click nodes in a viewport
// (Interface::SetPickMode). While the mode is active, every click is first offered to the
// callback's HitTest; when it answers true, the host finds the node under the cursor (with
// the callback's filter) as the viewport's closest hit and calls Pick. Pick returning true
// ends the mode, as do a right click the callback agrees to (RightClick returning true),
// ClearPickMode, SetPickMode with the active callback (a toggle) or with another one.
// ExitMode runs once on every end, after the mode is no longer active, so it may start a new
// mode. A callback that is destroyed while active is forgotten without ExitMode.

#include "host/base/hwnd.h"
#include "host/graphics/graphics_types.h"

class Animatable;
class INode;
class Interface;
class ViewExp;

// The base of the host's callback interfaces: extension interfaces by ID (none here).
class InterfaceServer {
 public:
  virtual ~InterfaceServer() = default;
  virtual void* GetInterface(unsigned long id) { (void)id; return nullptr; }
};

// Decides which nodes a pick may find.
class PickNodeCallback {
 public:
  virtual ~PickNodeCallback() = default;
  virtual bool Filter(INode* node) = 0;
};

class PickModeCallback : public InterfaceServer {
 public:
  ~PickModeCallback() override;

  // Is there something to pick at m? Typically Interface::PickNode with the filter.
  virtual bool HitTest(Interface* ip, HWND hWnd, ViewExp* vpt, IPoint2 m, int flags) = 0;
  // The user clicked; vpt->GetClosestHit() is the node. True ends the mode.
  virtual bool Pick(Interface* ip, ViewExp* vpt) = 0;
  virtual bool PickAnimatable(Animatable* anim) { (void)anim; return true; }
  // A right click in the viewport; true ends the mode.
  virtual bool RightClick(Interface* ip, ViewExp* vpt) { (void)ip; (void)vpt; return false; }
  virtual void EnterMode(Interface* ip) { (void)ip; }
  virtual void ExitMode(Interface* ip) { (void)ip; }
  virtual HCURSOR GetDefCursor(Interface* ip) { (void)ip; return nullptr; }
  virtual HCURSOR GetHitCursor(Interface* ip) { (void)ip; return nullptr; }
  // The filter the host uses to find the closest hit; null accepts every node.
  virtual PickNodeCallback* GetFilter() { return nullptr; }
  virtual bool AllowMultiSelect() { return false; }
  // Whether the mode goes on after a pick (the host keeps its pick cursor up).
  virtual bool StaysActiveAfterPick() { return false; }
  // The number the host reports for the active mode (0 is reserved for "no pick mode").
  virtual int GetPickModeID() { return 1; }
};

// What a click in the viewport came to (Interface::ClickNodeInViewport).
enum class PickClick {
  NoPickMode,  // no pick mode was active: nothing happened
  Missed,      // the callback found nothing to pick there (or the node is not in the scene)
  Picked,      // Pick was called
};
