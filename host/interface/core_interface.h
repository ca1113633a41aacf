#pragma once
// Interface: the host's services to plug-ins — the current time and those who follow it,
// the system unit scale, the scene and its selection, node creation, grouping and deletion,
// command and pick modes, the viewport and rendering. GetCOREInterface gives the one
// instance of the process; ResetCOREInterface puts it back to a new empty scene.
//
// Services that change the scene as a user would (selection, creation, grouping, deletion)
// record undo while theHold is holding; the commands among them (DeleteNodes, GroupNodes,
// UngroupNodes) open a step of their own, which joins the caller's when one is open. Nodes
// that are null, not of this interface's scene (deleted ones included) or the root are
// skipped wherever a node is expected.

#include <cstdint>
#include <vector>

#include "host/base/hwnd.h"
#include "host/base/tab.h"
#include "host/base/time.h"
#include "host/graphics/viewport.h"
#include "host/interface/command_mode.h"
#include "host/interface/pick_mode.h"
#include "host/scene/scene.h"

class Modifier;

// RedrawViews flags.
inline constexpr int REDRAW_BEGIN = 1 << 0;
inline constexpr int REDRAW_INTERACTIVE = 1 << 1;
inline constexpr int REDRAW_END = 1 << 2;
inline constexpr int REDRAW_NORMAL = 1 << 3;

class TimeChangeCallback {
 public:
  virtual ~TimeChangeCallback() = default;
  virtual void TimeChanged(TimeValue t) = 0;
};

// The interface deletes its scene's nodes for INode::Delete (NodeDeleter).
class Interface : private NodeDeleter {
 public:
  Interface() { scene_.SetNodeDeleter(this); }
  // Forgets the undo history first: nodes it keeps for undo go while the scene is whole.
  ~Interface();
  Interface(const Interface&) = delete;
  Interface& operator=(const Interface&) = delete;

  TimeValue GetTime() const { return time_; }
  // When t differs from the current time, tells every registered callback, in the order they
  // registered. Callbacks may register or unregister callbacks meanwhile: one unregistered
  // before its turn is not called, one registered is first called on the next change. A
  // callback that sets the time again ends this round; the new round tells everyone.
  void SetTime(TimeValue t);
  // A callback registered twice is called once; null is ignored.
  void RegisterTimeChangeCallback(TimeChangeCallback* cb);
  void UnRegisterTimeChangeCallback(TimeChangeCallback* cb);

  INode* GetINodeByHandle(uint32_t handle) const { return scene_.GetINodeByHandle(handle); }

  // System units per generic unit; `type` is accepted for the host's signature.
  double GetSystemUnitScale(int type) const;
  // Ignored unless positive and finite.
  void SetSystemUnitScale(double scale);

  // Frames per second, which turns frames into ticks; ignored unless positive and finite.
  double GetFrameRate() const { return frameRate_; }
  void SetFrameRate(double fps);

  Scene& GetScene() { return scene_; }

  // --- Views and rendering (core_interface.cpp) -------------------------------------------
  // Redraws the viewports at t: counted, with the time of the last one kept.
  void RedrawViews(TimeValue t, int flags = REDRAW_NORMAL);
  int RedrawCount() const { return redraws_; }
  TimeValue LastRedrawTime() const { return lastRedraw_; }
  // The one viewport; picks and clicks happen in it.
  ViewExp* GetActiveViewExp() { return &viewport_; }
  // The main window: null until the window model installs one.
  HWND GetMAXHWnd() const { return mainWindow_; }
  void SetMAXHWnd(HWND hwnd) { mainWindow_ = hwnd; }
  // Renders the frame at t: NOTIFY_PRE_RENDERFRAME with a RenderGlobalContext carrying t,
  // then every node of the scene is evaluated at the context's time (a node that cannot be
  // evaluated renders nothing). Counted.
  void RenderFrame(TimeValue t);
  int RenderCount() const { return renders_; }

  // --- Command modes (core_interface.cpp) -------------------------------------------------
  // Never null: the select mode (CID_OBJSELECT) when nothing else is current.
  CommandMode* GetCommandMode();
  // Makes `mode` current (null: the select mode): the previous one exits, then it enters.
  // The caller keeps ownership and keeps the mode alive while it is current.
  void SetCommandMode(CommandMode* mode);

  // --- Pick mode (pick_mode.cpp; see host/interface/pick_mode.h) -------------------------------------
  void SetPickMode(PickModeCallback* cb);
  void ClearPickMode();  // nothing when no mode is active
  PickModeCallback* GetPickMode() const;
  // The active mode's GetPickModeID, 0 when none is active.
  int GetActivePickModeID() const;
  // The node of the scene drawn closest to the screen point pt (within a few pixels) among
  // the visible nodes `filter` accepts (all when null), or null; it also becomes the
  // viewport's closest hit. hWnd is accepted for the host's signature: there is one viewport.
  // A node that cannot be evaluated is drawn, and hit, as a marker at its position.
  INode* PickNode(HWND hWnd, IPoint2 pt, PickNodeCallback* filter = nullptr);
  // A click on `node` in the viewport, at a point where it is drawn (where no other node is,
  // when there is such a point), as the user makes it while a pick mode is active. The click
  // aims at the node: when the mode's filter rejects it nothing is picked (Missed, whatever
  // else lies there); otherwise it is the closest hit that Pick sees.
  PickClick ClickNodeInViewport(INode* node);
  // A right click in the viewport: offered to the active pick mode; true when that ended it.
  bool RightClickInViewport();

  // --- Selection (selection.cpp) ------------------------------------------------------------
  int GetSelNodeCount() const { return scene_.GetSelNodeCount(); }
  INode* GetSelNode(int i) const { return scene_.GetSelNode(i); }
  void SelectNode(INode* node, bool clearSel = true);
  void DeSelectNode(INode* node);
  // Selects (or deselects) every node of the table; redraws when asked.
  void SelectNodeTab(Tab<INode*>& nodes, bool select, bool redraw = true);
  void ClearNodeSelection(bool redraw = true);
  // Appends `mod` to the stack of every selected node, putting the node's object into a
  // DerivedObject first when it is not one; the nodes share the instance (host/scene/derived_object.h
  // says who deletes it). False, and the caller keeps `mod`, when no node took it.
  bool AddModifier(Modifier* mod);

  // --- Nodes (grouping.cpp, node_delete.cpp) -------------------------------------------------
  // Leaves a name no node of the scene has as it is; otherwise increments its trailing
  // number (keeping its width: "Box09" becomes "Box10"), or appends "01", until it is unused.
  void MakeNameUnique(WStr& name) const;
  // A new node at the top of the scene for `obj` (taking ownership), named after the
  // object's class plus a number, unique; tells NOTIFY_NODE_ADDED with the node. Null, and
  // the caller keeps `obj`, for null or an object that a node holds already.
  INode* CreateObjectNode(Object* obj);
  // A group head (a node without an object) holding the nodes (the selection when null)
  // as its members, placed at the centre of their positions under their common parent;
  // named `name` (or "Group" plus a number), selected alone when selGroup. Null for a set
  // without a node of the scene.
  INode* GroupNodes(Tab<INode*>* nodes = nullptr, WStr* name = nullptr, bool selGroup = true);
  // Dissolves every group head of the table (the selection when null): its members move to
  // the head's parent where they are, and the head is deleted as DeleteNodes deletes.
  void UngroupNodes(Tab<INode*>* nodes = nullptr);
  // Deletes the nodes as a user does, in one undo step "Delete": NOTIFY_NODES_DELETE_SET and
  // NOTIFY_NODES_PRE_DELETE (each with a table of the nodes), then per node
  // NOTIFY_NODE_PRE_DELETE (the node) and its deletion, then NOTIFY_NODES_POST_DELETE (no
  // parameter). Children move to the deleted node's parent, where they are in the world
  // when keepChildTM, else keeping their transform relative to the parent. Undo brings every
  // node back as it was: handle, name, object, place in the hierarchy, selection, and the
  // node references that parameter blocks and other targets held. Returns the number deleted.
  int DeleteNodes(Tab<INode*>& nodes, bool keepChildTM = true, bool redraw = true);

 private:
  friend void ResetCOREInterface();
  friend class INode;
  bool IsRegistered(const TimeChangeCallback* cb) const;
  // The deletion of DeleteNodes without its undo step and redraw.
  int DeleteSet(const Tab<INode*>& nodes, bool keepChildTM);
  bool DeleteAsPerson(INode* node, bool keepChildPosition) override;
  void EndPickModeForReset();

  TimeValue time_ = 0;
  double unitScale_ = 1.0;
  double frameRate_ = 30.0;
  std::vector<TimeChangeCallback*> callbacks_;
  Scene scene_;
  ViewExp viewport_{&scene_};
  HWND mainWindow_ = nullptr;
  int redraws_ = 0, renders_ = 0;
  TimeValue lastRedraw_ = 0;
  CommandMode* commandMode_ = nullptr;
};

// The interface's extension for modifiers (AddModifier above) is the interface itself.
using Interface7 = Interface;

Interface* GetCOREInterface();
inline Interface7* GetCOREInterface7() { return GetCOREInterface(); }
// Ends the pick mode, makes the select mode current, deletes every node of the scene, then
// forgets the undo history and the time callbacks, and sets the time to 0, the unit scale
// to 1 and the frame rate to 30; the redraw and render counts go back to 0. The instance
// (and its scene) stays the same object; node handles keep counting.
void ResetCOREInterface();
