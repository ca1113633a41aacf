#pragma once
// Undo and redo: the host's hold (`theHold`).
//
// Changes made while the hold is holding (between Begin and Accept or Cancel, and not
// suspended) record restore objects. Accept at the outermost level turns what was recorded
// into one named undo step; a nested Begin/Accept joins its parent. SuperBegin/SuperAccept
// group the steps accepted in between into one. Undo replays a step's restore objects
// backwards, Redo forwards; while either runs, Restoring/Redoing say so to every handler
// that runs meanwhile, and nothing new is recorded.

#include <cstddef>
#include <memory>
#include <vector>

#include "host/base/wstr.h"

class RestoreObj {
 public:
  virtual ~RestoreObj() = default;
  // Puts back the state before the change. With isUndo set (a user's undo, as opposed to a
  // cancel), the object first keeps the state after the change, for Redo.
  virtual void Restore(int isUndo) = 0;
  // Puts back the state after the change.
  virtual void Redo() = 0;
  virtual WStr Description() const { return WStr(L"change"); }
};

class Hold {
 public:
  void Begin();
  // Takes ownership; recorded only while holding (otherwise deleted at once).
  void Put(RestoreObj* r);
  void Accept(const WStr& name);
  void Cancel();  // restores what was recorded since the matching Begin and discards it

  void SuperBegin();
  void SuperAccept(const WStr& name);
  void SuperCancel();  // undoes the steps accepted since the matching SuperBegin

  void Suspend() { ++suspended_; }
  void Resume() { if (suspended_ > 0) --suspended_; }

  // How many Begin levels and SuperBegin groups are open, and whether recording is
  // suspended (host/core/hold_guard.h puts them back after an exception).
  size_t Depth() const { return levels_.size(); }
  size_t SuperDepth() const { return superMarks_.size(); }
  bool Suspended() const { return suspended_ > 0; }

  bool Holding() const { return !levels_.empty() && suspended_ == 0 && !replaying_; }
  // True while an undo (isUndo 1) or a cancel (isUndo 0) restores.
  bool Restoring(int& isUndo) const { isUndo = undoing_ ? 1 : 0; return restoring_; }
  bool Redoing() const { return redoing_; }

  // What is being played back, for handlers that must not record or redo work meanwhile:
  // - Replaying: recorded changes are put back or made again: an undo, a redo, or a Cancel
  //   restoring its open level. Nothing is recorded meanwhile (Holding is false).
  // - ReplayingUndoOrRedo: a person's undo or redo of a step; a Cancel does not count.
  bool Replaying() const { return restoring_ || redoing_; }
  bool ReplayingUndoOrRedo() const { return (restoring_ && undoing_) || redoing_; }

  // The host's undo and redo commands; false when there is nothing to do. Each step replayed
  // is announced before and after (NOTIFY_PRE_UNDO / POST_UNDO, PRE_REDO / POST_REDO).
  bool Undo();
  bool Redo();
  std::vector<WStr> UndoNames() const;  // oldest first
  std::vector<WStr> RedoNames() const;  // the next to redo last

  // Forgets every step and open level (a new scene).
  void Reset();

 private:
  struct Step {
    WStr name;
    std::vector<std::unique_ptr<RestoreObj>> objects;
  };
  void RestoreObjects(std::vector<std::unique_ptr<RestoreObj>>& objects, bool isUndo);
  void RedoObjects(std::vector<std::unique_ptr<RestoreObj>>& objects);

  std::vector<std::vector<std::unique_ptr<RestoreObj>>> levels_;  // open Begin levels
  std::vector<size_t> superMarks_;  // undo stack sizes at SuperBegin
  std::vector<Step> undo_, redo_;
  int suspended_ = 0;
  bool replaying_ = false, restoring_ = false, undoing_ = false, redoing_ = false;
};

extern Hold theHold;
