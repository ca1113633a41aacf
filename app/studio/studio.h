#pragma once
// The studio: what a person does on the page, carried out on the host as the replay verbs
// (app/replay/script.h) that do the same, with the viewport's clicks and drags, opening and
// saving host scenes in the studio's folder, exports of the current time, a record of what
// was done as a replay script, and a feed of events that tells every page of a change.
//
// A Studio lives on the host thread (host_thread.h): it is made, used and destroyed there.
// Only its EventFeed may be used from other threads.

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/export/build_result.h"
#include "app/replay/session.h"
#include "app/studio/view.h"
#include "host/base/time.h"

namespace tressor::studio {

// A request the studio refuses; `status` is the HTTP status it answers with: 400 a request
// that is not well formed, 404 a file that is not there, 422 a verb that cannot be carried
// out (nothing has changed then), 500 a fault of the studio's own.
struct StudioError : std::runtime_error {
  StudioError(int status, const std::string& what) : std::runtime_error(what), status(status) {}
  int status;
};

// The changes, counted: every change of the scene, the selection, the time or the rollouts
// gives the next serial number. Pages wait for the next one and then read what they show.
class EventFeed {
 public:
  struct Event {
    uint64_t serial = 0;
    std::string cause;  // the endpoint or verb that made the change
  };
  void Publish(const std::string& cause);
  // Waits until an event after `serial` is there (then gives the newest), the feed closes
  // or `timeout` passes (then nullopt).
  std::optional<Event> WaitAfter(uint64_t serial, std::chrono::milliseconds timeout);
  uint64_t Serial() const;
  // Wakes every waiter for good: a closed feed gives no more events.
  void Close();
  bool Closed() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  Event last_;
  bool closed_ = false;
};

struct StudioOptions {
  // Open and Save read and write only inside it, by names without "..".
  std::filesystem::path folder;
  // A replay script of what is done, rewritten (atomically) after every recorded verb;
  // empty: no record.
  std::string record;
  // The program's evaluation of every Tressor at a time, for the exports; without it the
  // exports are refused.
  std::function<BuildResult(TimeValue)> evaluate;
};

enum class DragPhase { Begin, Move, End };

class Studio {
 public:
  // The scene is already open on the host. Writes the record file (empty) at once when one
  // is asked for; throws StudioError when it cannot be written.
  explicit Studio(StudioOptions options);
  ~Studio();
  Studio(const Studio&) = delete;
  Studio& operator=(const Studio&) = delete;

  EventFeed& Events() { return events_; }

  nlohmann::ordered_json State();
  // {"frameRate", "frames" ([first, last]: the frames the time slider spans, 0 to the
  // scene's last key or at least 100), "folder", "recording" (the record's name or null)}.
  nlohmann::json Info() const;

  // One replay verb (a JSON object). "save" and "load" name files of the folder. Throws
  // StudioError 422 when the verb cannot be carried out; the scene is then as it was.
  nlohmann::ordered_json Do(const nlohmann::json& verb);

  // The view document as JSON text (ViewDocumentText).
  std::string View(const ViewRequest& view);
  nlohmann::json Hover(const ViewRequest& view, double x, double y);
  // {"verb": the verb carried out or null, "state"}.
  nlohmann::json Click(const ViewRequest& view, double x, double y);
  nlohmann::json RightClick();
  // A new Tressor from three screen points (press, drag, release) through the creation
  // mouse callback, named "TressorNN" (the first free number). {"verb", "state"}.
  struct ScreenPoint {
    double x = 0, y = 0;
  };
  nlohmann::json Create(const ViewRequest& view, ScreenPoint press, ScreenPoint drag, ScreenPoint release);
  // A drag in the viewport: a selected node pressed on follows the construction-plane
  // point, the Tressors using it rebuilding as it goes; the end makes one "Move" undo step.
  // {"dragging": the node's name or null, "state"}. Any other change ends a drag that is
  // under way by putting the node back.
  nlohmann::json Drag(DragPhase phase, const ViewRequest& view, double x, double y);

  // A drag of a spinner of a rollout, as the host's spinners take it: the press, each value
  // on the way (the object rebuilds, no undo step yet) and the release at the last value,
  // which makes one undo step and is recorded as the verb "spinner" with that value.
  // {"dragging": bool, "state"}. Throws StudioError 422 for a control that cannot be dragged
  // or a move or release with no drag under way (nothing changes then). Any other change
  // ends a drag under way by cancelling it: the value goes back.
  nlohmann::json SpinnerDrag(DragPhase phase, const std::string& rollout, int control, float value);

  // Host scenes of the folder: {"files": [names]} of the regular files there, sorted.
  nlohmann::json Files() const;
  nlohmann::ordered_json Open(const std::string& name);
  nlohmann::ordered_json Save(const std::string& name);
  // The result of the current time as `tressor build` writes it: format json, svg or obj.
  std::string Export(const std::string& format);
  // Starts recording into `name` (a file of the folder) or, with nullopt, stops.
  nlohmann::json Record(const std::optional<std::string>& name);

 private:
  // Carries out a verb (already checked) and records it.
  void Run(const nlohmann::json& verb, const std::string& cause);
  void Write(const nlohmann::json& verb);
  std::filesystem::path InFolder(const std::string& name) const;
  void CancelDrag();

  struct DragState {
    uint32_t node = 0;
    std::string name;
    Point3 grab, start;
    bool moved = false;
  };

  StudioOptions options_;
  replay::Session session_;
  EventFeed events_;
  ViewMemo extents_;  // of the scene as the newest serial of the events left it
  std::optional<DragState> drag_;
  std::pair<std::string, int> spinner_;  // the spinner being dragged, while the session has one
  std::string recordPath_;
  std::string recordName_;  // as the page named it, or the command line's path
  std::vector<std::string> recorded_;
};

// The path of `name` inside `folder`: a relative name of one or more parts, none of them
// empty, "." or "..", with no backslash and no control character, that stays inside the
// folder when links are followed. Throws StudioError 400 naming what is wrong.
std::filesystem::path PathInFolder(const std::filesystem::path& folder, const std::string& name);

}  // namespace tressor::studio
