#pragma once
// A replay session: what a person does in the host, one verb at a time, on the host's
// scene as it stands (the caller opens the scene first). The command line's script runner
// and any other front end call the same verbs. A verb that cannot be carried out (an
// unknown node, rollout or control, a control a person could not use) throws ReplayError
// and leaves the scene as it was. A person's edits are undo steps of the host: "Select",
// "Create", "Move" (moveNode), "Move knot", and whatever the rollouts and DeleteNodes record;
// a scripted set, a time change and a render are not.

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/base/time.h"
#include "host/geometry/point3.h"

class INode;
class Tressor;

namespace tressor::replay {

struct ReplayError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Session {
 public:
  Session();
  // Closes the rollouts of the object being edited.
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Selection: the node becomes the only selected one; a Tressor opens its rollouts.
  void Select(const std::string& node);
  void Deselect();
  // A Tressor made with the creation mouse callback from construction-plane points; it is
  // selected afterwards, with its rollouts open, as the host does after a creation.
  void Create(const std::string& name, Point3 press, Point3 drag, Point3 release);

  // Controls of a rollout named by its title word. A button that selects other nodes (the
  // path, a source, the exploded copies) changes the rollouts shown as a selection does.
  void Button(const std::string& rollout, int control);
  void Check(const std::string& rollout, int control, bool value);
  void Combo(const std::string& rollout, int control, int index);
  void Spinner(const std::string& rollout, int control, float value);
  // A spinner dragged over several calls, as a mouse moves it: the press, each value on the
  // way (the object rebuilds, no undo step yet) and the release, which makes one undo step
  // (none when cancelled: the value goes back). A press while another drag is under way
  // cancels that one first.
  void PressSpinner(const std::string& rollout, int control);
  void DragSpinnerTo(float value);
  void ReleaseSpinner(bool accept);
  bool SpinnerDragged() const { return spinnerDrag_.has_value(); }
  // A click on item `item` of the Shapes list (-1: below the items).
  void ListSelect(int item);

  // The viewport while a pick mode is active.
  void Pick(const std::string& node);
  void RightClick();

  // A scripted parameter set at the current time, the parameter named as in the block's
  // table: node names (or null) for node references, otherwise a value as a scene file gives
  // it, checked by the same rules (app/param_values.h); `index` for table elements.
  void Set(const std::string& object, const std::string& param, const nlohmann::json& value,
           std::optional<int> index);
  void SetTime(TimeValue ticks);
  void SetFrame(double frame);
  // One step of the host's undo or redo. A step that changes the selection changes the
  // rollouts shown as a selection does.
  void Undo();
  void Redo();
  void Delete(const std::vector<std::string>& nodes);
  void MoveKnot(const std::string& node, int spline, int knot, Point3 point);
  void MoveNode(const std::string& node, Point3 position);
  void Render(double frame);
  void Save(const std::string& file);
  void Load(const std::string& file);

  // The state document of the scene, the rollouts and the messages shown since the last
  // call.
  nlohmann::ordered_json State();

  TimeValue FrameTicks(double frame) const;

 private:
  INode* NodeNamed(const std::string& name) const;
  void OpenRollouts(Tressor* obj);
  void CloseRollouts();
  // Drops the edited object when its node left the scene (undo, deletion) by other means.
  void CheckEdited();
  // The command panel shows what is selected, as after a selection: the rollouts of a
  // Tressor selected alone, none otherwise.
  void FollowSelection();
  static std::vector<uint32_t> SelectedHandles();

  struct SpinnerDrag {
    std::string rollout;
    int control = 0;
  };
  std::optional<SpinnerDrag> spinnerDrag_;
  Tressor* edited_ = nullptr;
  uint32_t editedHandle_ = 0;
};

}  // namespace tressor::replay
