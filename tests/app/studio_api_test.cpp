// The studio's HTTP API through a client of the same library: the token, Host and Origin
// checks, every endpoint, refusals that change nothing, the event stream, a record replayed
// by the program, bursts and broken requests that leave the server serving.

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app/scene_builder.h"
#include "app/scene_reader.h"
#include "app/studio/host_thread.h"
#include "app/studio/server.h"
#include "app/studio/studio.h"
#include "host/core/hold.h"
#include "host/interface/core_interface.h"
#include "host/windows/ui_services.h"

#include "run_program.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using tressor::studio::HostThread;
using tressor::studio::Server;
using tressor::studio::ServerOptions;
using tressor::studio::StudioError;
using tressor::studio::StudioOptions;

// The tests lean on this layout. T takes only Square as its source and starts at Density 10, the
// value undo, cancel and reopen must bring back. Diamond sits apart at y = 60 and feeds no
// tressor, so it can be selected and moved without touching T's sources. Line runs 200 units at y
// = -40 and is T's path.
const char* kScene = R"({"format": "tressor-scene", "version": 1, "frameRate": 24,
  "nodes": [
    {"name": "Square", "shape": {"splines": [{"closed": true, "knots": [
      {"point": [-10, -10, 0]}, {"point": [10, -10, 0]}, {"point": [10, 10, 0]}, {"point": [-10, 10, 0]}]}]}},
    {"name": "Diamond", "transform": {"position": [0, 60, 0]}, "shape": {"splines": [{"closed": true, "knots": [
      {"point": [0, -14, 0]}, {"point": [14, 0, 0]}, {"point": [0, 14, 0]}, {"point": [-14, 0, 0]}]}]}},
    {"name": "Line", "transform": {"position": [0, -40, 0]}, "shape": {"splines": [{"knots": [{"point": [0, 0, 0]}, {"point": [200, 0, 0]}]}]}}
  ],
  "tressors": [{"name": "T", "sources": ["Square"], "path": "Line", "params": {"Density": 10}}]})";

// Returns a reference into the given state, so the state must outlive the use of the result. An
// unknown name gives a shared null; reading a key of that const null throws, so a node missing by
// mistake fails the test.
const json& NodeNamed(const json& state, const std::string& name) {
  for (const json& n : state["nodes"])
    if (n["name"] == name) return n;
  static const json none;
  return none;
}

// The state without the messages, which a state read takes away.
json Scene(json state) {
  // Works on its own copy, so the caller's state keeps its messages. Comparing whole states
  // without this step could differ just because an earlier read had already emptied the list.
  state.erase("messages");
  return state;
}

fs::path FreshFolder(const std::string& what) {
  static int count = 0;
  // The process id keeps test processes running side by side apart, and the counter keeps calls
  // within one process apart, as in tressor_studio_api_1234_1 and then tressor_studio_api_1234_2.
  // The caller removes the folder.
  const fs::path dir =
      fs::temp_directory_path() / ("tressor_studio_" + what + "_" + std::to_string(::getpid()) + "_" + std::to_string(++count));
  fs::create_directories(dir);
  return dir;
}

// A studio on a scene, served on a free port, with a client that carries the token.
struct Studio : ::testing::Test {
  fs::path dir = FreshFolder("api");
  std::unique_ptr<HostThread> host = std::make_unique<HostThread>();
  std::unique_ptr<tressor::studio::Studio> studio;
  std::unique_ptr<Server> server;
  std::unique_ptr<httplib::Client> client;

  // Builds in dependency order: the host thread, then the scene and the studio on it, then the
  // server over both, and last the client, which needs the server's port and token.
  explicit Studio(const std::string& record = {}) {
    StudioOptions options;
    options.folder = dir;
    options.record = record;
    options.evaluate = [](TimeValue t) { return tressor::EvaluateScene(t); };
    // The scene and the studio are made on the host thread. The lambda captures locals by
    // reference and the next statement dereferences studio, so this relies on Call returning only
    // after the lambda has run.
    host->Call([&] {
      tressor::BuildHostScene(tressor::ReadSceneJson(kScene, "scene.json"));
      // Comes after the scene is built and before the studio exists, so undo steps or message
      // boxes from the building do not show up in the tests' undo counts and states.
      theHold.Reset();
      ResetMessageBoxes();
      studio = std::make_unique<tressor::studio::Studio>(options);
    });
    server = std::make_unique<Server>(*host, *studio, ServerOptions{});
    client = Client();
  }
  // Takes things down in reverse: no client or server may still be using the studio when it goes.
  // The studio is destroyed on the host thread where it was made, so that thread has to outlive
  // it, and the folder goes last.
  ~Studio() override {
    client.reset();
    server.reset();
    host->Call([&] {
      studio.reset();
      ResetCOREInterface();
    });
    host.reset();
    fs::remove_all(dir);
  }

  std::unique_ptr<httplib::Client> Client() const {
    auto c = std::make_unique<httplib::Client>("127.0.0.1", server->Port());
    c->set_default_headers({{"X-Tressor-Token", server->Token()}});
    c->set_read_timeout(30);
    return c;
  }

  // The answer's body as JSON, after checking its status.
  static json Body(const httplib::Result& r, int status) {
    EXPECT_TRUE(r) << httplib::to_string(r.error());
    // The expectation above does not stop the test, so a request without an answer yields null
    // here instead of dereferencing an empty result.
    if (!r) return nullptr;
    EXPECT_EQ(r->status, status) << r->body;
    // With exceptions turned off, a body that is not JSON becomes a discarded value. Its
    // contains("error") is false, so a refusal without a JSON body fails the caller's check
    // instead of throwing.
    return json::parse(r->body, nullptr, false);
  }
  json Get(const std::string& path, int status = 200) { return Body(client->Get(path.c_str()), status); }
  json Post(const std::string& path, const json& body, int status = 200) {
    return Body(client->Post(path.c_str(), body.dump(), "application/json"), status);
  }
  json Do(const json& verb, int status = 200) { return Post("/api/do", verb, status); }
  json State() { return Get("/api/state"); }

  // A point where the view shows a node and the viewport finds it: one of its drawn
  // points, through the view's matrix.
  std::pair<double, double> ScreenPointOf(const std::string& name, const json& fields) {
    std::string query;
    // Turns the fields into a query such as height=400&view=top&width=600. Strings are taken raw
    // because dump would put quotes around them; numbers go through dump.
    for (auto it = fields.begin(); it != fields.end(); ++it)
      query += (query.empty() ? "" : "&") + it.key() + "=" + (it->is_string() ? it->get<std::string>() : it->dump());
    const json view = Get("/api/view?" + query);
    for (const json& n : view["nodes"]) {
      if (n["name"] != name) continue;
      for (const json& primitive : n["primitives"]) {
        const json& p = primitive["points"];
        // Points lie flat as x, y, z triples. The bound k + 2 < size leaves out an incomplete
        // triple at the end.
        for (size_t k = 0; k + 2 < p.size(); k += 3) {
          const double w[4] = {p[k].get<double>(), p[k + 1].get<double>(), p[k + 2].get<double>(), 1.0};
          double s[4] = {0, 0, 0, 0};
          // The point is a row vector multiplied from the left, s[j] = sum of w[i] * matrix[i][j],
          // so the translation sits in the matrix's last row. Swapping the indices would give
          // wrong screen points.
          for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) s[j] += w[i] * view["matrix"][i][j].get<double>();
          json hover = fields;
          hover["x"] = s[0] / s[3];
          hover["y"] = s[1] / s[3];
          // A projected point is returned only once the viewport itself answers with this node,
          // since another node may be hit at the same place. The division by s[3] turns the
          // homogeneous result into pixels.
          if (Post("/api/hover", hover)["node"] == name) return {s[0] / s[3], s[1] / s[3]};
        }
      }
    }
    ADD_FAILURE() << "no point of " << name << " in the view finds it";
    return {0, 0};
  }
};

TEST_F(Studio, TheTokenHostAndOriginAreCheckedOnEveryRequestButThePage) {
  const std::string port = std::to_string(server->Port());
  const std::string token = server->Token();
  EXPECT_EQ(token.size(), 32u);
  EXPECT_EQ(server->Url(), "http://127.0.0.1:" + port + "/?token=" + token);

  httplib::Client bare("127.0.0.1", server->Port());
  const auto page = bare.Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->get_header_value("Content-Type").find("text/html"), std::string::npos);

  // Each case departs from an accepted request in one respect, so a wrong status points at one
  // check. The shortened token is a true prefix of 31 characters, which catches a comparison that
  // stops at the shorter length. The page needs no token but is still bound to the right Host.
  const struct {
    const char* what;
    std::string path;
    httplib::Headers headers;
    int status;
  } cases[] = {
      {"no token", "/api/state", {}, 403},
      {"a wrong token", "/api/state", {{"X-Tressor-Token", std::string(32, '0')}}, 403},
      {"a shorter token", "/api/state?token=" + token.substr(0, 31), {}, 403},
      {"the token as a query", "/api/state?token=" + token, {}, 200},
      {"the token as a header", "/api/state", {{"X-Tressor-Token", token}}, 200},
      {"another host", "/api/state?token=" + token, {{"Host", "example.com:" + port}}, 403},
      {"a name for this host", "/api/state?token=" + token, {{"Host", "localhost:" + port}}, 403},
      {"another port", "/api/state?token=" + token, {{"Host", "127.0.0.1:1"}}, 403},
      {"the page from another host", "/", {{"Host", "example.com:" + port}}, 403},
      {"another site", "/api/state?token=" + token, {{"Origin", "http://example.com"}}, 403},
      {"a null origin", "/api/state?token=" + token, {{"Origin", "null"}}, 403},
      {"this site", "/api/state?token=" + token, {{"Origin", "http://127.0.0.1:" + port}}, 200},
      {"an unknown endpoint", "/api/nothing?token=" + token, {}, 404},
  };
  for (const auto& c : cases) {
    const auto r = bare.Get(c.path.c_str(), c.headers);
    ASSERT_TRUE(r) << c.what;
    EXPECT_EQ(r->status, c.status) << c.what;
    if (c.status != 200) {
      EXPECT_TRUE(json::parse(r->body, nullptr, false).contains("error")) << c.what;
    }
  }

  // A verb without the token does nothing.
  const json before = Scene(State());
  // The bare client carries no token. The state is compared before and after through the fixture's
  // client, because a 403 alone would not show that the verb was left undone.
  const auto refused = bare.Post("/api/do", R"({"do": "select", "node": "T"})", "application/json");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 403);
  EXPECT_EQ(Scene(State()), before);
}

TEST_F(Studio, AVerbAnswersTheNewStateAndOneThatCannotBeCarriedOutChangesNothing) {
  const json selected = Do({{"do", "select"}, {"node", "T"}});
  // Selecting T is what opens its rollouts; the spinner verb that follows needs Distribution open.
  // Control 1042 is the Density spinner, as the parameter's change to 25 shows.
  EXPECT_TRUE(NodeNamed(selected, "T")["selected"]);
  EXPECT_TRUE(selected["rollouts"].contains("Distribution"));
  const json set = Do({{"do", "spinner"}, {"rollout", "Distribution"}, {"control", 1042}, {"value", 25}});
  EXPECT_EQ(set["tressors"][0]["params"]["Density"], 25.0);

  const json before = Scene(State());
  // The statuses split by stage: 400 for a body that is not a well-formed JSON object or a file
  // name that is not allowed, 422 for a readable verb that cannot be carried out. The repeated key
  // matters because a plain parse keeps the last one and would run redo; the undo with an extra
  // field must not undo anything.
  const struct {
    const char* what;
    std::string body;
    int status;
  } cases[] = {
      {"an unknown verb", R"({"do": "fly"})", 422},
      {"an unknown node", R"({"do": "select", "node": "Nowhere"})", 422},
      {"an unknown control", R"({"do": "spinner", "rollout": "Distribution", "control": 9999, "value": 1})", 422},
      {"a value beyond floats", R"({"do": "spinner", "rollout": "Distribution", "control": 1042, "value": 1e39})", 422},
      {"a missing field", R"({"do": "spinner", "rollout": "Distribution", "value": 1})", 422},
      {"an unknown field", R"({"do": "undo", "steps": 2})", 422},
      {"a rollout that is not open", R"({"do": "button", "rollout": "Shapes", "control": 77777})", 422},
      {"a save outside the folder", R"({"do": "save", "file": "../escape.trs"})", 400},
      {"a load of an absolute path", R"({"do": "load", "file": "/etc/passwd"})", 400},
      {"not an object", R"([1, 2])", 400},
      {"malformed JSON", R"({"do": "select", "node": )", 400},
      {"a repeated key", R"({"do": "undo", "do": "redo"})", 400},
      {"nested too deep", std::string(100000, '[') + std::string(100000, ']'), 400},
      {"not UTF-8", "{\"do\": \"select\", \"node\": \"\xff\"}", 400},
  };
  for (const auto& c : cases) {
    const auto r = client->Post("/api/do", c.body, "application/json");
    ASSERT_TRUE(r) << c.what;
    EXPECT_EQ(r->status, c.status) << c.what << ": " << r->body;
    EXPECT_TRUE(json::parse(r->body, nullptr, false).contains("error")) << c.what;
    // The state is compared after each case rather than once at the end, so a refusal that changed
    // something is named by its own case.
    EXPECT_EQ(Scene(State()), before) << c.what;
  }
  EXPECT_FALSE(fs::exists(dir.parent_path() / "escape.trs"));
}

TEST_F(Studio, ABodyOverOneMebibyteIsRefusedAndTheServerServesOn) {
  // The limit is inclusive: kMaxBody + 1 bytes give 413 without being parsed as a verb, while
  // kMaxBody bytes are read and fail with 400, as blanks alone are no JSON.
  const std::string huge(tressor::studio::kMaxBody + 1, ' ');
  const auto r = client->Post("/api/do", huge, "application/json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 413);
  // Just below the limit is read (and refused as not JSON).
  const auto below = client->Post("/api/do", std::string(tressor::studio::kMaxBody, ' '), "application/json");
  ASSERT_TRUE(below);
  EXPECT_EQ(below->status, 400);
  EXPECT_TRUE(State().contains("nodes"));
}

TEST_F(Studio, AnEventFollowsEveryChangeOnTheStream) {
  // These flags are atomic because the reader thread sets them while the test polls them. The
  // string is not protected: the test may look at it only after the join.
  std::atomic<bool> hello{false}, changed{false};
  std::string stream;
  std::thread reader([&] {
    auto c = Client();
    // If nothing arrives for 10 seconds the read gives up, so the join below returns and the test
    // fails rather than hangs.
    c->set_read_timeout(10);
    c->Get("/api/events", [&](const char* data, size_t size) {
      // Text is gathered before searching, since an event's name may be split between two chunks.
      stream.append(data, size);
      if (stream.find("event: hello") != std::string::npos) hello = true;
      if (stream.find("event: change") != std::string::npos) changed = true;
      // Returning false cancels the request, which ends the thread at the first change; until then
      // the stream stays open.
      return !changed.load();
    });
  });
  // Waits up to 1000 times 5 ms, about 5 seconds, for the greeting. Without it the select could
  // happen before the reader is listening and its event would be missed.
  for (int i = 0; i < 1000 && !hello; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(hello);
  EXPECT_FALSE(changed);
  State();  // a read is no change
  Do({{"do", "select"}, {"node", "T"}});
  reader.join();
  EXPECT_TRUE(changed) << stream;
  // The cause ties the event to the select: had the state read before it raised a change, the
  // reader would have stopped at that one.
  EXPECT_NE(stream.find(R"("cause":"select")"), std::string::npos) << stream;
  EXPECT_NE(stream.find("\n\n"), std::string::npos);
}

TEST_F(Studio, TheViewDrawsEveryNodeAndRefusesBadFields) {
  const json view = Get("/api/view?view=top&width=400&height=300");
  EXPECT_EQ(view["width"], 400);
  EXPECT_EQ(view["height"], 300);
  EXPECT_EQ(view["matrix"].size(), 4u);
  std::vector<std::string> names;
  for (const json& n : view["nodes"]) names.push_back(n["name"]);
  for (const char* n : {"Square", "Diamond", "Line", "T"})
    EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << n;
  // One bad field at a time: an unknown view, sizes below and above the allowed range, a width
  // that is no number and a zoom that is not finite. Each must give 400, not a view with a default
  // put in its place.
  for (const char* bad : {"view=side", "width=0", "height=100000", "width=abc", "zoom=nan"})
    EXPECT_TRUE(Get(std::string("/api/view?") + bad, 400).contains("error")) << bad;
}

TEST_F(Studio, ClicksHoversAndRightClicksGoThroughTheViewport) {
  const json fields = {{"view", "top"}, {"width", 600}, {"height", 400}};
  // The point is found with the same view and size as the requests below use; with another size
  // the same pixel would mean another place in the scene.
  const auto [x, y] = ScreenPointOf("Diamond", fields);
  const json hover = Post("/api/hover", {{"view", "top"}, {"width", 600}, {"height", 400}, {"x", x}, {"y", y}});
  EXPECT_EQ(hover["node"], "Diamond");
  const json click = Post("/api/click", {{"view", "top"}, {"width", 600}, {"height", 400}, {"x", x}, {"y", y}});
  EXPECT_EQ(click["verb"]["do"], "select");
  EXPECT_TRUE(NodeNamed(click["state"], "Diamond")["selected"]);
  EXPECT_EQ(click["state"]["undo"].back(), "Select");

  const json right = Post("/api/rightclick", json::object());
  EXPECT_EQ(right["verb"]["do"], "rightClick");
  // A missing coordinate, a coordinate given as a string and an unknown view: all are faults of
  // the request's form, so 400 rather than 422.
  for (const json& bad : {json{{"x", 1}}, json{{"x", "1"}, {"y", 2}}, json{{"x", 1}, {"y", 2}, {"view", "side"}}})
    EXPECT_TRUE(Post("/api/click", bad, 400).contains("error")) << bad;
}

TEST_F(Studio, DraggingASelectedNodeMovesItLiveAndMakesOneMoveStep) {
  const json fields = {{"view", "top"}, {"width", 600}, {"height", 400}};
  // Sends one phase of a drag with the view fields attached, since each phase needs them to turn
  // its pixel into a place in the scene.
  auto at = [&](const char* phase, double x, double y) {
    json body = fields;
    body["phase"] = phase;
    body["x"] = x;
    body["y"] = y;
    return Post("/api/drag", body);
  };
  const auto [x, y] = ScreenPointOf("Diamond", fields);
  // A node that is not selected is not dragged.
  EXPECT_TRUE(at("begin", x, y)["dragging"].is_null());
  // An end without a drag under way is accepted with 200 and does nothing, so a page may send it
  // after a begin that took hold of no node.
  at("end", x, y);

  Do({{"do", "select"}, {"node", "Diamond"}});
  const json before = State();
  // Reads the x of the node's first drawn point. It is compared as a difference with startX, so it
  // need not be the node's centre, only the same point both times.
  auto drawnX = [&] {
    const json view = Get("/api/view?view=top&width=600&height=400");
    for (const json& n : view["nodes"])
      if (n["name"] == "Diamond") return n["primitives"][0]["points"][0].get<double>();
    return 0.0;
  };
  const double startX = drawnX();
  EXPECT_EQ(at("begin", x, y)["dragging"], "Diamond");
  const json moving = at("move", x + 40, y);
  const double moved = NodeNamed(moving["state"], "Diamond")["position"][0].get<double>();
  EXPECT_GT(moved, 0.0);
  // The pointer moves only sideways in the top view, so y has to stay exactly 60 while x grows.
  EXPECT_EQ(NodeNamed(moving["state"], "Diamond")["position"][1], 60.0);
  // The view shows the node where it is dragged to.
  EXPECT_NEAR(drawnX() - startX, moved, 1e-3 * moved);
  at("move", x + 80, y);
  const json end = at("end", x + 80, y);
  EXPECT_TRUE(end["dragging"].is_null());
  // The offset counts from where the drag began, not from the last move: if 40 pixels give d, then
  // 80 give 2d. Adding the moves up would give 40 + 80 = 120 pixels, or 3d.
  EXPECT_NEAR(NodeNamed(end["state"], "Diamond")["position"][0].get<double>(), 2 * moved, 1e-3 * std::fabs(moved));
  json undo = end["state"]["undo"];
  // Two moves and an end leave a single step, so one undo takes the node back to where the drag
  // began and not to a point along the way.
  EXPECT_EQ(undo.size(), before["undo"].size() + 1);
  EXPECT_EQ(undo.back(), "Move");

  const json undone = Do({{"do", "undo"}});
  EXPECT_EQ(NodeNamed(undone, "Diamond")["position"], NodeNamed(before, "Diamond")["position"]);
  EXPECT_EQ(undone["tressors"][0]["output"], before["tressors"][0]["output"]);

  // Another change during a drag puts the node back first.
  EXPECT_EQ(Do({{"do", "redo"}})["undo"].back(), "Move");
  const json redone = State();
  const auto [x2, y2] = ScreenPointOf("Diamond", fields);
  at("begin", x2, y2);
  at("move", x2 + 40, y2);
  // The time verb arrives while the drag is still open. The position must be the one from before
  // the begin, and the undo list must be unchanged: the abandoned drag leaves no step. The late
  // end is then accepted as having nothing to drag.
  const json interrupted = Do({{"do", "time"}, {"frame", 1}});
  EXPECT_EQ(NodeNamed(interrupted, "Diamond")["position"], NodeNamed(redone, "Diamond")["position"]);
  EXPECT_EQ(interrupted["undo"], redone["undo"]);
  EXPECT_TRUE(at("end", x2 + 40, y2)["dragging"].is_null());
  EXPECT_TRUE(Post("/api/drag", {{"phase", "lift"}, {"x", 1}, {"y", 1}}, 400).contains("error"));
}

TEST_F(Studio, DraggingASpinnerRebuildsLiveAndMakesOneUndoStep) {
  // The value is left out of the body when none is given, as for a begin, which only presses the
  // spinner.
  auto drag = [&](const char* phase, std::optional<double> value, int status = 200) {
    json body = {{"phase", phase}, {"rollout", "Distribution"}, {"control", 1042}};
    if (value) body["value"] = *value;
    return Post("/api/spinnerdrag", body, status);
  };
  // The status is 422 here because the request is well formed but T is not selected yet, so its
  // Distribution rollout is not there to press.
  EXPECT_TRUE(drag("begin", std::nullopt, 422).contains("error"));  // no rollouts open
  Do({{"do", "select"}, {"node", "T"}});
  const json before = State();
  EXPECT_TRUE(drag("move", 20, 422).contains("error"));  // not pressed
  EXPECT_EQ(drag("begin", std::nullopt)["dragging"], true);
  const json live = drag("move", 1000)["state"];
  EXPECT_EQ(live["tressors"][0]["params"]["Density"], 1000.0);
  EXPECT_NE(live["tressors"][0]["output"], before["tressors"][0]["output"]);
  // A move already changes the parameter and the output, but the undo list stays as it was until
  // the end phase.
  EXPECT_EQ(live["undo"], before["undo"]);
  drag("move", 800);
  // The end carries its own value, 500, and this wins over the last move's 800. The undo further
  // down goes to 10, the value at the press, and not to 800 or 1000.
  const json end = drag("end", 500);
  EXPECT_EQ(end["dragging"], false);
  EXPECT_EQ(end["state"]["tressors"][0]["params"]["Density"], 500.0);
  EXPECT_EQ(end["state"]["undo"].size(), before["undo"].size() + 1);
  EXPECT_EQ(end["state"]["undo"].back(), "Density");
  EXPECT_EQ(Do({{"do", "undo"}})["tressors"][0]["params"]["Density"], 10.0);

  // Another change during the drag cancels it: the value goes back, no step is made.
  drag("begin", std::nullopt);
  drag("move", 25);
  const json cancelled = Do({{"do", "time"}, {"frame", 2}});
  EXPECT_EQ(cancelled["tressors"][0]["params"]["Density"], 10.0);
  EXPECT_EQ(cancelled["undo"], before["undo"]);
  // Once the other change has cancelled the drag, its end is refused with 422. This differs from a
  // node drag, where a late end is accepted.
  EXPECT_TRUE(drag("end", 25, 422).contains("error"));

  // Refusals.
  EXPECT_TRUE(Post("/api/spinnerdrag", {{"phase", "begin"}, {"rollout", "Distribution"}, {"control", 9999}}, 422)
                  .contains("error"));
  EXPECT_TRUE(Post("/api/spinnerdrag", {{"phase", "begin"}, {"rollout", "Distribution"}}, 400).contains("error"));
  // A refused move does not end the drag. The value 1e39 is beyond the largest float, about
  // 3.4e38, and 1041 is not the pressed control; both are turned down, yet the end that follows
  // still sets 12.
  drag("begin", std::nullopt);
  EXPECT_TRUE(drag("move", 1e39, 422).contains("error"));
  EXPECT_TRUE(Post("/api/spinnerdrag", {{"phase", "move"}, {"rollout", "Distribution"}, {"control", 1041}, {"value", 5}}, 422)
                  .contains("error"));
  drag("end", 12);
  EXPECT_EQ(State()["tressors"][0]["params"]["Density"], 12.0);
}

TEST_F(Studio, CreateMakesANewTressorFromScreenPoints) {
  // The three points are pixels of the given view. Drag and release coincide, so only the 40
  // pixels from the press matter. The new tressor joins T, which makes two, and becomes the
  // selected node.
  const json made = Post("/api/create", {{"view", "top"},
                                         {"width", 600},
                                         {"height", 400},
                                         {"press", {100, 100}},
                                         {"drag", {140, 100}},
                                         {"release", {140, 100}}});
  EXPECT_EQ(made["verb"]["name"], "Tressor01");
  EXPECT_TRUE(NodeNamed(made["state"], "Tressor01")["selected"]);
  EXPECT_EQ(made["state"]["tressors"].size(), 2u);
  EXPECT_TRUE(Post("/api/create", {{"press", {1, 2}}}, 400).contains("error"));
}

TEST_F(Studio, OpenAndSaveStayInTheFolderAndExportsAreTheBuildsWriters) {
  const json saved = Post("/api/save", {{"file", "first.trs"}});
  EXPECT_TRUE(fs::is_regular_file(dir / "first.trs"));
  const json files = Get("/api/files");
  EXPECT_EQ(files["files"], json::array({"first.trs"}));

  fs::create_directories(dir / "sub");
  // This link leads out of the folder, so out/x.trs looks like an inner name and is caught only
  // when links are resolved.
  fs::create_symlink(fs::temp_directory_path(), dir / "out");
  // Names such as ./first.trs and sub/../first.trs would end up inside the folder but are refused
  // as well: a name has to be in its plain form, not merely lead to a place inside. Both save and
  // open are tried, as either could reach outside.
  for (const char* bad : {"../first.trs", "/tmp/x.trs", "", "sub/../first.trs", "./first.trs", "sub//x.trs",
                          "out/x.trs", "a\\b.trs"}) {
    EXPECT_TRUE(Post("/api/save", {{"file", bad}}, 400).contains("error")) << bad;
    EXPECT_TRUE(Post("/api/open", {{"file", bad}}, 400).contains("error")) << bad;
  }
  Post("/api/save", {{"file", "sub/second.trs"}});
  EXPECT_TRUE(fs::is_regular_file(dir / "sub" / "second.trs"));
  // A proper name without a file behind it is 422, unlike the improper names above with 400.
  EXPECT_TRUE(Post("/api/open", {{"file", "missing.trs"}}, 422).contains("error"));
  EXPECT_TRUE(Post("/api/save", {{"file", 3}}, 400).contains("error"));

  // Moves Density away from the saved 10, so that reading 10 after the open proves the file was
  // loaded and not just accepted.
  Do({{"do", "set"}, {"object", "T"}, {"param", "Density"}, {"value", 3}});
  const json opened = Post("/api/open", {{"file", "first.trs"}});
  EXPECT_EQ(opened["tressors"][0]["params"]["Density"], 10.0);
  EXPECT_EQ(Scene(opened)["nodes"], Scene(saved)["nodes"]);

  const struct {
    const char* format;
    const char* start;
    const char* type;
  } exports[] = {{"svg", "<svg", "image/svg+xml"}, {"obj", "# tressor", "text/plain"}, {"json", "{", "application/json"}};
  for (const auto& e : exports) {
    const auto r = client->Get((std::string("/api/export?format=") + e.format).c_str());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200) << e.format;
    EXPECT_NE(r->body.find(e.start), std::string::npos) << e.format;
    // Searching backwards from position 0 tests for a prefix, so a charset after the type is
    // allowed.
    EXPECT_EQ(r->get_header_value("Content-Type").rfind(e.type, 0), 0u) << e.format;
    EXPECT_NE(r->get_header_value("Content-Disposition").find("attachment"), std::string::npos) << e.format;
  }
  const json result = json::parse(client->Get("/api/export?format=json")->body);
  EXPECT_EQ(result["format"], "tressor-shape");
  EXPECT_EQ(result["objects"][0]["name"], "T");
  EXPECT_TRUE(Get("/api/export?format=png", 400).contains("error"));
}

TEST_F(Studio, ABurstOfRequestsAndBrokenConnectionsLeaveTheServerServing) {
  Do({{"do", "select"}, {"node", "T"}});
  // The threads only count, and the test judges the totals after joining them; one wrong status
  // among the thousands shows up in unexpected.
  std::atomic<int> answered{0}, unexpected{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      auto c = Client();
      for (int i = 0; i < 400; ++i) {
        auto request = [&]() -> std::pair<httplib::Result, int> {
          // Adding the thread's number shifts the cycle, so different kinds of request meet at the
          // same moment. Each thread sends 80 of each of the five kinds: reads, valid verbs, a
          // verb without its value (422), broken JSON (400) and views.
          switch ((i + t) % 5) {
            case 0: return {c->Get("/api/state"), 200};
            case 1: {
              const json verb = {{"do", "spinner"}, {"rollout", "Distribution"}, {"control", 1042}, {"value", 1 + i % 50}};
              return {c->Post("/api/do", verb.dump(), "application/json"), 200};
            }
            case 2:
              return {c->Post("/api/do", R"({"do": "spinner", "rollout": "Distribution", "control": 1042})", "application/json"),
                      422};
            case 3: return {c->Post("/api/do", "{\"do\": ", "application/json"), 400};
            default: return {c->Get("/api/view?view=front&width=64&height=64"), 200};
          }
        };
        const auto [r, expected] = request();
        if (r && r->status == expected) ++answered;
        else ++unexpected;
      }
    });
  // Connections that break off in the middle of a request.
  for (int i = 0; i < 50; ++i) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(server->Port()));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
      // The header promises 1000 bytes but only 5 of the body follow. Even turns send all of this
      // and break off in the body; odd turns send half and break off before the headers end.
      // MSG_NOSIGNAL keeps a connection closed by the server from killing the test with SIGPIPE.
      const std::string partial = "POST /api/do?token=" + server->Token() + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                                  std::to_string(server->Port()) + "\r\nContent-Length: 1000\r\n\r\n{\"do\"";
      (void)::send(s, partial.data(), i % 2 == 0 ? partial.size() : partial.size() / 2, MSG_NOSIGNAL);
    }
    ::close(s);
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(unexpected, 0);
  EXPECT_EQ(answered, 8 * 400);
  const json s = State();
  // Which thread's spinner verb came last is not fixed, so only the range is checked: 1 + i % 50
  // lies between 1 and 50. The panel's control must then show exactly the same value as the
  // parameter, whichever verb won.
  const double density = s["tressors"][0]["params"]["Density"].get<double>();
  EXPECT_GE(density, 1.0);
  EXPECT_LE(density, 50.0);
  EXPECT_EQ(s["rollouts"]["Distribution"]["controls"]["1042"]["value"].get<double>(), density);
}

TEST_F(Studio, QuitStopsTheServer) {
  // A wait of zero only asks: the server is still running. After the quit is answered, the longer
  // wait must see it stop, which shows that the answer is sent in spite of the stop.
  EXPECT_FALSE(server->WaitStopped(std::chrono::milliseconds(0)));
  EXPECT_EQ(Post("/api/quit", json::object())["quit"], true);
  EXPECT_TRUE(server->WaitStopped(std::chrono::seconds(10)));
}

// The time slider spans frame 0 to the scene's last key, or at least 100 frames.
TEST(StudioInfo, TheTimeSliderSpansTheScenesKeys) {
  const char* const still = R"({"format": "tressor-scene", "version": 1, "nodes": [
    {"name": "Square", "shape": {"splines": [{"closed": true, "knots": [
      {"point": [-10, -10, 0]}, {"point": [10, -10, 0]}, {"point": [10, 10, 0]}]}]}}],
    "tressors": [{"name": "T", "sources": ["Square"], "params": {"Density": 4}}]})";
  // TICKS stands where the last key's time goes and is replaced for each case; as it stands this
  // text is not valid JSON.
  const std::string keys = R"({"format": "tressor-scene", "version": 1, "frameRate": 24, "nodes": [
    {"name": "Square", "shape": {"splines": [{"closed": true, "knots": [
      {"point": [-10, -10, 0]}, {"point": [10, -10, 0]}, {"point": [10, 10, 0]}]}]}}],
    "tressors": [{"name": "T", "sources": ["Square"], "params": {"Density": 4,
      "Curvature": {"keys": [[0, 1], [TICKS, 2]]}}}]})";
  const auto animated = [&](int ticks) {
    std::string text = keys;
    text.replace(text.find("TICKS"), 5, std::to_string(ticks));
    return text;
  };
  // 24000 ticks are 5 seconds, so a second has 4800 ticks and a frame at 24 a second has 200. Then
  // 24100 / 200 = 120.5 is rounded up to 121, and 4800 / 200 = 24 falls below the least span and
  // gives 100.
  const struct {
    std::string scene;
    json frames;
  } cases[] = {
      {still, json::array({0, 100})},
      {animated(24000), json::array({0, 120})},  // 5 s at 24 frames a second
      {animated(24100), json::array({0, 121})},  // a key between frames: the frame after it
      {animated(4800), json::array({0, 100})},   // a short animation: the least span
  };
  for (const auto& c : cases) {
    tressor::BuildHostScene(tressor::ReadSceneJson(c.scene, "scene.json"));
    StudioOptions options;
    options.folder = fs::temp_directory_path();
    {
      // The inner block ends the studio before the core is reset below, the same order the fixture
      // keeps. Here everything runs on the test's own thread, without a host thread or a server.
      tressor::studio::Studio studio(options);
      EXPECT_EQ(studio.Info()["frames"], c.frames) << c.scene;
    }
    ResetCOREInterface();
  }
}

TEST(StudioFolder, NamesStayInsideTheFolder) {
  const fs::path dir = FreshFolder("names");
  fs::create_directories(dir / "sub");
  fs::create_symlink(dir.parent_path(), dir / "up");
  for (const char* good : {"a.trs", "sub/b.trs", "with space.trs", "é.trs"})
    EXPECT_EQ(tressor::studio::PathInFolder(dir, good), fs::weakly_canonical(dir / good)) << good;
  for (const char* bad : {"", "/abs.trs", "..", "../a.trs", "sub/..", "./a", "a/", "sub//a", "up/a.trs", "a\nb",
                          "a\\b", "\xff.trs", "sub"}) {
    try {
      tressor::studio::PathInFolder(dir, bad);
      // The name sub is an existing folder, and both outcomes are accepted for it: a returned path
      // or a refusal, which must then carry 400. The other names must throw.
      if (std::string(bad) != "sub") ADD_FAILURE() << "taken: " << bad;
    } catch (const StudioError& e) {
      EXPECT_EQ(e.status, 400) << bad;
    }
  }
  fs::remove_all(dir);
}

// A studio that records: the program's replay of the record on the same scene ends in the
// same state.
struct RecordingStudio : Studio {
  // The record gets a folder of its own, apart from the one the studio saves in, so it adds
  // nothing to that one. The fixture does not remove it; the test does at its end.
  RecordingStudio() : Studio((FreshFolder("record") / "record.jsonl").string()) {}
};

TEST_F(RecordingStudio, ReplayingTheRecordGivesTheSameFinalState) {
  // The path was made inside the constructor and not kept, so it is asked of the studio, on the
  // host thread where the studio is used.
  const fs::path record = fs::path(host->Call([&] { return studio->Info(); })["recording"].get<std::string>());
  std::ofstream(dir / "scene.json") << kScene;
  Do({{"do", "select"}, {"node", "T"}});
  Do({{"do", "spinner"}, {"rollout", "Distribution"}, {"control", 1042}, {"value", 30}});
  // A refused verb in the middle of the session: whatever the record holds of it, the replay has
  // to come to the same state as the studio, which it left unchanged.
  Do({{"do", "spinner"}, {"rollout", "Distribution"}, {"control", 1042}, {"value", 1e39}}, 422);
  for (const char* phase : {"begin", "move", "end"})
    Post("/api/spinnerdrag", {{"phase", phase}, {"rollout", "Distribution"}, {"control", 1042}, {"value", 12.5}});
  Do({{"do", "button"}, {"rollout", "Shapes"}, {"control", 1003}});  // Add
  Do({{"do", "pick"}, {"node", "Diamond"}});
  Post("/api/rightclick", json::object());
  Do({{"do", "undo"}});
  Do({{"do", "redo"}});
  Do({{"do", "moveNode"}, {"node", "Diamond"}, {"position", {5, 70, 0}}});
  Do({{"do", "state"}});
  const json final = Scene(State());

  // Appends a last state verb, so that the final entry of the replay's states is taken after all
  // the recorded changes. The studio's own state was read before this and is not affected.
  std::ofstream(record, std::ios::app) << R"({"do": "state"})" << "\n";
  const auto run = apptest::RunTressor(dir, {"replay", "scene.json", record.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  json replayed = json::parse(run.out)["states"].back();
  EXPECT_EQ(Scene(replayed), final);
  fs::remove_all(record.parent_path());
}

// The program: the printed address, the page and the API on it, and Ctrl+C ending it.
TEST(StudioProgram, PrintsItsAddressServesAndEndsOnInterrupt) {
  const fs::path dir = FreshFolder("program");
  std::ofstream(dir / "scene.json") << kScene;
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    // The child must leave through _exit: a plain return or exit would run the test program's own
    // cleanup and flush its buffers a second time. Status 127 marks a child that never became the
    // program.
    if (chdir(dir.c_str()) != 0 || dup2(out[1], 1) < 0) _exit(127);
    // A pending alarm survives exec, so a program that hangs is ended by the signal after 120
    // seconds and the wait below cannot block for good.
    alarm(120);
    execl(TRESSOR_EXE, TRESSOR_EXE, "studio", "scene.json", "--port", "0", static_cast<char*>(nullptr));
    _exit(127);
  }
  ::close(out[1]);
  // Reads byte by byte up to the first line end, so it returns as soon as the address is printed
  // while the program runs on. The parent has closed its writing end, so a child that dies early
  // gives an end of file instead of a read that never returns.
  std::string line;
  char c;
  while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
  std::smatch m;
  // Port 0 asks for a free port, so the printed line is the only source of the real port and
  // token; the request below is built from these two groups.
  ASSERT_TRUE(std::regex_match(line, m, std::regex(R"(Tressor studio: http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{32}))")))
      << line;
  httplib::Client client("127.0.0.1", std::stoi(m[1]));
  const auto state = client.Get(("/api/state?token=" + m[2].str()).c_str());
  ASSERT_TRUE(state);
  EXPECT_EQ(state->status, 200);
  EXPECT_EQ(json::parse(state->body)["tressors"][0]["name"], "T");
  ::kill(pid, SIGINT);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(out[0]);
  // The program must end by its own exit with 0. Being killed by the interrupt would leave
  // WIFEXITED false.
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Nothing was saved.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  fs::remove_all(dir);
}

// The studio's program is the one beside tressor: a tressor without it says so and fails.
TEST(StudioProgram, ATressorWithoutTheStudioBesideItSaysSo) {
  const fs::path dir = FreshFolder("alone");
  // Copies the program alone into an empty folder, so no tressor-studio lies beside it there, even
  // if one does beside the built program.
  fs::copy_file(TRESSOR_EXE, dir / "tressor");
  const std::string err = (dir / "err").string();
  const pid_t pid = fork();
  if (pid == 0) {
    // The redirected stderr stays in place through exec, so the message lands in a file that can
    // be read after the child has ended.
    if (chdir(dir.c_str()) != 0 || !freopen(err.c_str(), "w", stderr)) _exit(127);
    alarm(60);
    const std::string self = (dir / "tressor").string();
    execl(self.c_str(), self.c_str(), "studio", "--port", "0", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  std::ifstream in(err);
  const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The message must name the full path in this folder, which shows that the studio is looked for
  // next to the running program and not in the place it was built.
  EXPECT_NE(said.find("tressor: studio: cannot start " + (dir / "tressor-studio").string()), std::string::npos) << said;
  fs::remove_all(dir);
}

}  // namespace
