#pragma once
// What the rollouts need of the object whose rollouts they are. The plug-in object derives
// from it; the rollout procedures, the pick mode and the node list keep a plain pointer to
// it. The fields are the object's own state, shared with the rest of the object.

#include <string>

#include "host/base/time.h"
#include "ui/undo_bracket.h"

class INode;
class Interface;
class IParamBlock2;
class TR_ParamReader;

class TR_RolloutOwner {
 public:
  virtual ~TR_RolloutOwner() = default;

  // The snapshot (null when it could not be made), the parameter block "params", and the
  // node that holds the object (found on first need; null while there is none).
  virtual TR_ParamReader* RolloutSnapshot() = 0;
  virtual IParamBlock2* RolloutBlock() = 0;
  virtual INode* RolloutOwnNode() = 0;
  // Requests a rebuild and tells the object's dependents that its geometry changed.
  virtual void RolloutGeometryChanged() = 0;
  // String `id` of the library's string table (empty when there is none).
  virtual std::wstring RolloutString(int id) = 0;
  // Evaluates the object at t as the host does, so that a rebuild it has pending runs now
  // (inside the caller's undo step, with whatever that build moves).
  virtual void RolloutEvaluate(TimeValue t) = 0;

  bool creating = false;        // the object is being created with the mouse
  UndoBracket undo;             // every edit from the rollouts goes through it
  Interface* ip = nullptr;      // the interface handed to BeginEditParams; null outside editing
  bool rebuildPending = true;   // the next evaluation rebuilds the whole output
  bool outputBuilt = false;     // a build has made the output at least once

  // The pick buttons drop a pending rebuild request, so that switching a pick mode does not
  // rebuild. An object whose output was never built keeps its request: dropping it would
  // leave the object empty until something else asks.
  void DropRebuildRequest() {
    if (outputBuilt) rebuildPending = false;
  }
  bool listUpdating = false;    // the refresh guard: list selection and pick-mode reset hold back
  bool pickActive = false;      // the pick callback is installed in the host
  int pickMode = 0;             // the pick mode number (0 none)
};
