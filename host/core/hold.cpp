/*
 * Records restore objects in a stack of open levels and turns them into steps that can be replayed
 * both ways. Put adds to the innermost level; Accept folds that level into its parent or, at the
 * outermost one, makes a step, while Cancel plays it back at once. Undo and Redo move steps
 * between two stacks.
 */
#include "host/core/hold.h"

#include "host/core/broadcast.h"

Hold theHold;

void Hold::Begin() { levels_.emplace_back(); }

void Hold::Put(RestoreObj* r) {
  std::unique_ptr<RestoreObj> owned(r);
  if (!Holding() || owned == nullptr) return;
  levels_.back().push_back(std::move(owned));
}

void Hold::Accept(const WStr& name) {
  if (levels_.empty()) return;
  auto objects = std::move(levels_.back());
  levels_.pop_back();
  if (!levels_.empty()) {  // a nested level joins its parent
    for (auto& o : objects) levels_.back().push_back(std::move(o));
    return;
  }
  if (objects.empty()) return;  // nothing changed: no step
  undo_.push_back(Step{name, std::move(objects)});
  // The undone steps were recorded against a state that this new change replaces, so they can no
  // longer be redone.
  redo_.clear();
}

void Hold::Cancel() {
  if (levels_.empty()) return;
  auto objects = std::move(levels_.back());
  // Closed before restoring, so the level is gone even when a Restore throws.
  levels_.pop_back();
  RestoreObjects(objects, false);
}

void Hold::SuperBegin() { superMarks_.push_back(undo_.size()); }

void Hold::SuperAccept(const WStr& name) {
  if (superMarks_.empty()) return;
  size_t mark = superMarks_.back();
  superMarks_.pop_back();
  if (undo_.size() <= mark) return;
  Step merged{name, {}};
  // With a mark of 3 and 5 steps on the stack, steps 3 and 4 become one, in their order, and 4
  // steps remain.
  for (size_t i = mark; i < undo_.size(); ++i)
    for (auto& o : undo_[i].objects) merged.objects.push_back(std::move(o));
  undo_.resize(mark);
  undo_.push_back(std::move(merged));
}

void Hold::SuperCancel() {
  if (superMarks_.empty()) return;
  size_t mark = superMarks_.back();
  superMarks_.pop_back();
  while (undo_.size() > mark) {
    // Newest first and as a cancel, so these steps do not go to the redo stack.
    RestoreObjects(undo_.back().objects, false);
    undo_.pop_back();
  }
}

namespace {

// Sets a flag for a scope and puts the previous value back on every way out.
struct Flag {
  bool& f;
  bool was;
  Flag(bool& flag, bool value) : f(flag), was(flag) { f = value; }
  ~Flag() { f = was; }
};

}  // namespace

void Hold::RestoreObjects(std::vector<std::unique_ptr<RestoreObj>>& objects, bool isUndo) {
  // A Cancel made inside an undo's Restore clears undoing_ for its own replay only; the guards
  // then put the undo's values back.
  Flag replaying(replaying_, true), restoring(restoring_, true), undoing(undoing_, isUndo);
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) (*it)->Restore(isUndo ? 1 : 0);
}

void Hold::RedoObjects(std::vector<std::unique_ptr<RestoreObj>>& objects) {
  Flag replaying(replaying_, true), redoing(redoing_, true);
  for (auto& o : objects) o->Redo();
}

bool Hold::Undo() {
  if (undo_.empty() || replaying_) return false;
  Step step = std::move(undo_.back());
  undo_.pop_back();
  BroadcastNotification(NOTIFY_PRE_UNDO);
  RestoreObjects(step.objects, true);
  // Moved before the announcement, so handlers of NOTIFY_POST_UNDO already find the step in
  // RedoNames.
  redo_.push_back(std::move(step));
  BroadcastNotification(NOTIFY_POST_UNDO);
  return true;
}

bool Hold::Redo() {
  if (redo_.empty() || replaying_) return false;
  Step step = std::move(redo_.back());
  redo_.pop_back();
  BroadcastNotification(NOTIFY_PRE_REDO);
  RedoObjects(step.objects);
  undo_.push_back(std::move(step));
  BroadcastNotification(NOTIFY_POST_REDO);
  return true;
}

std::vector<WStr> Hold::UndoNames() const {
  std::vector<WStr> names;
  for (const Step& s : undo_) names.push_back(s.name);
  return names;
}

std::vector<WStr> Hold::RedoNames() const {
  std::vector<WStr> names;
  for (const Step& s : redo_) names.push_back(s.name);
  return names;
}

// Discards the recorded objects without restoring them. The replay flags are left to the Flag
// guards that set them.
void Hold::Reset() {
  levels_.clear();
  superMarks_.clear();
  undo_.clear();
  redo_.clear();
  suspended_ = 0;
}
