/*
 * Turns page requests into replay verbs and runs them on one session, after putting back any
 * unfinished drag. A verb that succeeds goes from Run to Write, which rewrites the record, and
 * then to EventFeed, whose new serial wakes the waiting pages. That serial also keys the
 * remembered extents, so it is handed to extents_ before each use of them for a view or a screen
 * point. Live drags go round this path: they change the host directly, and their end leaves one
 * recorded verb at most.
 */
#include "app/studio/studio.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <system_error>

#include "app/export/output_buffer.h"
#include "app/export/result_writers.h"
#include "app/replay/script.h"
#include "host/base/output_file.h"
#include "host/base/utf8.h"
#include "host/core/hold.h"
#include "host/interface/core_interface.h"
#include "host/scene/node.h"
#include "host/scene/scene_keys.h"

namespace tressor::studio {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

Interface* Core() { return GetCOREInterface(); }

std::string NodeName(const INode* node) { return Utf8FromWide(node->GetName().str()); }

// Looks through the selection only, so a node that exists but is not selected gives null. When two
// selected nodes share the name, the first in selection order wins.
INode* SelectedNamed(const std::string& name) {
  for (int i = 0; i < Core()->GetSelNodeCount(); ++i)
    if (NodeName(Core()->GetSelNode(i)) == name) return Core()->GetSelNode(i);
  return nullptr;
}

// A node's placement moved without an undo step: the live part of a drag.
void Place(INode* node, Point3 position) {
  // Starts from the node's present transform and replaces only its translation, so a drag leaves
  // rotation and scale alone.
  Matrix3 tm = node->GetNodeTM(Core()->GetTime());
  tm.SetTrans(position);
  theHold.Suspend();
  node->SetNodeTM(Core()->GetTime(), tm);
  theHold.Resume();
}

json PointJson(Point3 p) { return json::array({p.x, p.y, p.z}); }

}  // namespace

void EventFeed::Publish(const std::string& cause) {
  {
    // Serial and cause change under one lock, so a waiter never sees a new serial with the old
    // cause. After Close the serial stands still.
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return;
    ++last_.serial;
    last_.cause = cause;
  }
  changed_.notify_all();
}

std::optional<EventFeed::Event> EventFeed::WaitAfter(uint64_t serial, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The condition is tested before sleeping, so an event published between a page's last read and
  // this call is not lost. Events in between are merged: waiting after 4 when the serial is
  // already 7 returns 7 at once, with the cause of 7 alone. Closing satisfies the condition too,
  // hence the second test of closed_.
  if (!changed_.wait_for(lock, timeout, [&] { return closed_ || last_.serial > serial; }) || closed_)
    return std::nullopt;
  return last_;
}

uint64_t EventFeed::Serial() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return last_.serial;
}

void EventFeed::Close() {
  {
    // Set under the mutex: otherwise a waiter that had just tested the flag but was not yet asleep
    // could miss the notification.
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
}

bool EventFeed::Closed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return closed_;
}

std::filesystem::path PathInFolder(const std::filesystem::path& folder, const std::string& name) {
  if (name.empty()) throw StudioError(400, "a file name is needed");
  if (name.size() > 1024) throw StudioError(400, "the file name is too long");
  if (!IsUtf8(name)) throw StudioError(400, "the file name is not UTF-8");
  // Read as unsigned: where char is signed, the bytes of non-ASCII UTF-8 letters would be negative
  // and fail the test against 0x20.
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7f || c == '\\') throw StudioError(400, "the file name holds a character it may not");
  if (name.front() == '/') throw StudioError(400, "the file name must be relative to the studio's folder");
  size_t at = 0;
  // The bound is inclusive so that a trailing slash is caught: for "a/" the second round starts at
  // 2, the size, and finds an empty part. For "a/b" the last part ends at 3, at becomes 4 and the
  // loop ends.
  while (at <= name.size()) {
    const size_t end = std::min(name.find('/', at), name.size());
    const std::string_view part(name.data() + at, end - at);
    if (part.empty() || part == "." || part == "..")
      throw StudioError(400, "the file name may not hold an empty part, \".\" or \"..\"");
    at = end + 1;
  }
  // Links followed, the file must still lie inside the folder.
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::weakly_canonical(folder, ec);
  if (ec) throw StudioError(500, "the studio's folder cannot be read: " + ec.message());
  // The weak form accepts a path whose last parts do not exist yet, which saving or recording to a
  // new file needs.
  const std::filesystem::path path = std::filesystem::weakly_canonical(base / name, ec);
  if (ec) throw StudioError(400, "the file name cannot be resolved: " + ec.message());
  // Compares whole path parts, not characters: with the folder /data/studio, a link leading to
  // /data/studio2/x is refused although the text begins the same.
  const auto mismatch = std::mismatch(base.begin(), base.end(), path.begin(), path.end());
  if (mismatch.first != base.end() || path == base) throw StudioError(400, "the file lies outside the studio's folder");
  return path;
}

Studio::Studio(StudioOptions options) : options_(std::move(options)) {
  if (options_.record == "-") throw StudioError(500, "the record must be a file: standard output shows the address");
  if (!options_.record.empty()) {
    recordPath_ = options_.record;
    recordName_ = options_.record;
    std::string error;
    // Written empty at once, so a path that cannot be written fails here and not silently in Write
    // later. Unlike a name given to Record, this path may lie outside the folder.
    if (!WriteWholeFile(recordPath_, "", &error)) throw StudioError(500, options_.record + ": write: " + error);
  }
}

Studio::~Studio() = default;

ordered_json Studio::State() { return session_.State(); }

namespace {

// The frames the time slider spans: from 0 to the last key of the scene, or to kShownFrames
// when that is later (a scene without keys, or with a short animation).
constexpr int kShownFrames = 100;

json FramesShown() {
  int end = kShownFrames;
  if (const std::optional<TimeValue> last = LastKeyTime(Core()->GetScene())) {
    // Ticks to frames: a last key at 5 seconds and 30 frames a second gives 150. A fraction rounds
    // up so the key stays within the slider, and the clamp keeps the result from 100 to 1e9, which
    // fits an int.
    const double frame = *last * Core()->GetFrameRate() / kTicksPerSecond;
    if (std::isfinite(frame)) end = static_cast<int>(std::clamp(std::ceil(frame), double(end), 1e9));
  }
  return json::array({0, end});
}

}  // namespace

json Studio::Info() const {
  return {{"frameRate", Core()->GetFrameRate()},
          {"frames", FramesShown()},
          {"folder", options_.folder.string()},
          {"recording", recordPath_.empty() ? json(nullptr) : json(recordName_)}};
}

std::filesystem::path Studio::InFolder(const std::string& name) const { return PathInFolder(options_.folder, name); }

void Studio::Write(const json& verb) {
  if (recordPath_.empty()) return;
  // Bad UTF-8 is replaced rather than thrown on, since the verb has already been carried out by
  // now.
  recorded_.push_back(verb.dump(-1, ' ', false, json::error_handler_t::replace));
  std::string text;
  // The whole list is written each time, so a later success also restores lines that an earlier
  // failed write left out.
  for (const std::string& line : recorded_) text += line + "\n";
  std::string error;
  // A record that cannot be written does not undo what was done; the next verb tries again.
  WriteWholeFile(recordPath_, text, &error);
}

void Studio::Run(const json& verb, const std::string& cause) {
  ordered_json states = ordered_json::array();
  try {
    replay::RunLine(session_, verb, states);
  } catch (const replay::ReplayError& e) {
    // A failure publishes nothing, so the serial would not show that the remembered extents may be
    // out of date.
    extents_.Forget();
    throw StudioError(422, e.what());
  }
  const std::string name = verb.value("do", std::string());
  // The verb "state" only reads, so it is neither recorded nor announced.
  if (name != "state") {
    Write(verb);
    events_.Publish(cause);
  }
}

ordered_json Studio::Do(const json& verb) {
  if (!verb.is_object()) throw StudioError(422, "a verb must be a JSON object");
  // Run does not end drags itself, so each public method that leads to it must do so first. Here
  // even a verb that is then refused has cancelled the drag.
  CancelDrag();
  const auto what = verb.find("do");
  if (what != verb.end() && what->is_string() && (*what == "save" || *what == "load")) {
    // Files of the folder only; the record keeps the name as given.
    const auto file = verb.find("file");
    if (file == verb.end() || !file->is_string()) throw StudioError(422, "field \"file\" must be a file name");
    // The session gets the resolved path in a copy; the original verb, with its relative name, is
    // what reaches the record.
    json inFolder = verb;
    inFolder["file"] = InFolder(file->get<std::string>()).string();
    ordered_json states = ordered_json::array();
    try {
      replay::RunLine(session_, inFolder, states);
    } catch (const replay::ReplayError& e) {
      throw StudioError(422, e.what());
    }
    // A save is announced but not recorded, so replaying the record does not write the scene file
    // again.
    if (*what == "load") Write(verb);
    events_.Publish(what->get<std::string>());
    return State();
  }
  Run(verb, what != verb.end() && what->is_string() ? what->get<std::string>() : "do");
  return State();
}

std::string Studio::View(const ViewRequest& view) {
  extents_.At(events_.Serial());
  return ViewDocumentText(view, &extents_);
}

json Studio::Hover(const ViewRequest& view, double x, double y) {
  extents_.At(events_.Serial());
  return HoverDocument(view, x, y, &extents_);
}

json Studio::Click(const ViewRequest& view, double x, double y) {
  // Must come before the serial is read: putting a node back publishes an event and changes the
  // extents that the hit test's camera is fitted to.
  CancelDrag();
  extents_.At(events_.Serial());
  const std::optional<json> verb = ClickVerb(view, x, y, &extents_);
  // No verb means the click would change nothing, such as one on the only selected node; then
  // nothing is run, recorded or published.
  if (verb) Run(*verb, "click");
  return {{"verb", verb ? *verb : json(nullptr)}, {"state", State()}};
}

json Studio::RightClick() {
  CancelDrag();
  const json verb = {{"do", "rightClick"}};
  Run(verb, "rightclick");
  return {{"verb", verb}, {"state", State()}};
}

json Studio::Create(const ViewRequest& view, ScreenPoint press, ScreenPoint drag, ScreenPoint release) {
  CancelDrag();
  std::string name;
  for (int n = 1;; ++n) {
    // Pads to two digits: Tressor01 to Tressor09, then Tressor10. A gap left by a deleted node is
    // filled first.
    name = (n < 10 ? "Tressor0" : "Tressor") + std::to_string(n);
    if (Core()->GetScene().FindNode(WStr(WideFromUtf8(name))) == nullptr) break;
  }
  extents_.At(events_.Serial());
  // The verb holds world points, not pixels, so its replay does not depend on the page's view. All
  // three are worked out before the node exists, while the camera still fits the same extents.
  const json verb = {{"do", "create"},
                     {"name", name},
                     {"press", PointJson(ConstructionPoint(view, press.x, press.y, &extents_))},
                     {"drag", PointJson(ConstructionPoint(view, drag.x, drag.y, &extents_))},
                     {"release", PointJson(ConstructionPoint(view, release.x, release.y, &extents_))}};
  Run(verb, "create");
  return {{"verb", verb}, {"state", State()}};
}

void Studio::CancelDrag() {
  if (session_.SpinnerDragged()) {
    session_.ReleaseSpinner(false);
    events_.Publish("spinner");
  }
  if (!drag_) return;
  const DragState d = *drag_;
  drag_.reset();
  // The node is kept by handle because it may have been deleted since the press. A drag that never
  // moved has nothing to restore and publishes nothing.
  if (INode* node = Core()->GetINodeByHandle(d.node); node != nullptr && d.moved) {
    Place(node, d.start);
    extents_.Forget();
    events_.Publish("drag");
  }
}

json Studio::Drag(DragPhase phase, const ViewRequest& view, double x, double y) {
  if (phase == DragPhase::Begin) {
    CancelDrag();
    extents_.At(events_.Serial());
    // In a pick mode a press picks; a drag moves only a selected node.
    if (Core()->GetActivePickModeID() == 0) {
      const json hover = HoverDocument(view, x, y, &extents_);
      const auto node = hover.find("node");
      if (node != hover.end() && node->is_string())
        if (INode* n = SelectedNamed(node->get<std::string>())) {
          DragState d;
          d.node = n->GetHandle();
          d.name = node->get<std::string>();
          // Remembers where the plane was gripped as well as where the node stood, so the node
          // keeps its offset from the cursor and does not jump to it.
          d.grab = ConstructionPoint(view, x, y, &extents_);
          d.start = n->GetNodeTM(Core()->GetTime()).GetTrans();
          drag_ = d;
        }
    }
    return {{"dragging", drag_ ? json(drag_->name) : json(nullptr)}, {"state", State()}};
  }
  // A move or end with no drag under way is answered quietly, whereas SpinnerDrag refuses it with
  // 422.
  if (!drag_) return {{"dragging", nullptr}, {"state", State()}};
  INode* node = Core()->GetINodeByHandle(drag_->node);
  if (node == nullptr) {
    drag_.reset();
    return {{"dragging", nullptr}, {"state", State()}};
  }
  extents_.At(events_.Serial());
  // With the grip at (10, 0, 0), the node starting at (12, 5, 0) and the cursor now at (15, 2, 0),
  // the node goes to (17, 7, 0). Measuring from the start, not the last position, keeps errors
  // from adding up.
  const Point3 to = drag_->start + (ConstructionPoint(view, x, y, &extents_) - drag_->grab);
  if (phase == DragPhase::Move) {
    Place(node, to);
    extents_.Forget();
    drag_->moved = true;
    events_.Publish("drag");
    return {{"dragging", drag_->name}, {"state", State()}};
  }
  // The end: the node back where it was, then one "Move" step to where it is let go.
  const DragState d = *drag_;
  // Cleared before Run, so a refused move leaves no drag behind and the node at its start.
  drag_.reset();
  Place(node, d.start);
  extents_.Forget();
  if (!(to == d.start)) {
    Run({{"do", "moveNode"}, {"node", d.name}, {"position", PointJson(to)}}, "drag");
  } else if (d.moved) {
    // Let go exactly where it began: no verb is needed, but pages that saw it elsewhere must read
    // again.
    events_.Publish("drag");
  }
  return {{"dragging", nullptr}, {"state", State()}};
}

json Studio::SpinnerDrag(DragPhase phase, const std::string& rollout, int control, float value) {
  try {
    if (phase == DragPhase::Begin) {
      CancelDrag();
      session_.PressSpinner(rollout, control);
      spinner_ = {rollout, control};
      return {{"dragging", true}, {"state", State()}};
    }
    // The control must match as well, so a late message about another spinner cannot move the one
    // now held.
    if (!session_.SpinnerDragged() || spinner_ != std::pair(rollout, control))
      throw replay::ReplayError("control " + std::to_string(control) + " of the " + rollout + " rollout is not being dragged");
    session_.DragSpinnerTo(value);
    if (phase == DragPhase::End) {
      session_.ReleaseSpinner(true);
      // Recorded directly and not through Run, which would carry out the change a second time.
      Write({{"do", "spinner"}, {"rollout", rollout}, {"control", control}, {"value", value}});
    }
  } catch (const replay::ReplayError& e) {
    throw StudioError(422, e.what());
  }
  events_.Publish("spinner");
  return {{"dragging", session_.SpinnerDragged()}, {"state", State()}};
}

json Studio::Files() const {
  std::vector<std::string> names;
  std::error_code ec;
  // A folder that cannot be opened gives an empty list, not an error. Subfolders are not entered,
  // though a name such as "a/b" can still be opened.
  for (const auto& entry : std::filesystem::directory_iterator(options_.folder, ec)) {
    std::error_code typeError;
    if (entry.is_regular_file(typeError)) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return {{"files", names}};
}

ordered_json Studio::Open(const std::string& name) { return Do({{"do", "load"}, {"file", name}}); }

ordered_json Studio::Save(const std::string& name) { return Do({{"do", "save"}, {"file", name}}); }

std::string Studio::Export(const std::string& format) {
  if (format != "json" && format != "svg" && format != "obj")
    throw StudioError(400, "the format must be json, svg or obj");
  if (!options_.evaluate) throw StudioError(500, "this studio cannot evaluate its scene");
  // Comes after the checks, so a refused export leaves a drag alone, and before the evaluation, so
  // a half-made drag is not exported.
  CancelDrag();
  const BuildResult result = options_.evaluate(Core()->GetTime());
  std::string text;
  {
    OutputBuffer out(text);
    if (format == "json") WriteResultJson(out, result);
    else if (format == "svg") WriteResultSvg(out, result, SvgOptions{});
    else WriteResultObj(out, result);
    out.Flush();
  }
  return text;
}

json Studio::Record(const std::optional<std::string>& name) {
  if (!name) {
    recordPath_.clear();
    recordName_.clear();
    recorded_.clear();
  } else {
    const std::string path = InFolder(*name).string();
    std::string error;
    // The new file is tried before any member changes, so a failure leaves the current recording
    // running. The previous record file keeps its text.
    if (!WriteWholeFile(path, "", &error)) throw StudioError(422, *name + ": write: " + error);
    recordPath_ = path;
    recordName_ = *name;
    recorded_.clear();
  }
  events_.Publish("record");
  return Info();
}

}  // namespace tressor::studio
