// app_studio: what a person waits for after changing a spinner in the studio's page, on a
// scene whose output is 10^4 copies of 64-knot shapes: the API round trip over HTTP on this
// machine, as the page makes it: the verb (its answer is the new state, after the rebuild)
// and the view, the answers' bytes read by the client but not parsed.
//
// Baseline, in the same run: the same verb, rebuild, state and view called directly on the
// host thread, with no HTTP and no JSON text; what lies between the two is the server: the
// requests, the hand-over to the host thread and the answers written as text. The rebuild
// and state alone are timed too, to tell them from the view.

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>

#include "app/scene_builder.h"
#include "app/studio/host_thread.h"
#include "app/studio/server.h"
#include "app/studio/studio.h"
#include "host/core/hold.h"
#include "large_scene.h"

namespace {

using nlohmann::json;

constexpr int kSourceKnots = 64;
constexpr int kPathKnots = 256;
constexpr float kPathLength = 10000.0f;
// Two densities that both give about 10^4 copies along the path; the spinner goes between
// them, so that every change rebuilds every copy.
constexpr float kDensities[2] = {10000.0f, 9990.0f};
constexpr int kDensitySpinner = 1042;

const char* kViewQuery = "/api/view?view=top&width=1200&height=800";

json SpinnerVerb(int i) {
  return {{"do", "spinner"}, {"rollout", "Distribution"}, {"control", kDensitySpinner}, {"value", kDensities[i % 2]}};
}

// One studio for the whole run, served on a free port, the Tressor selected.
struct Served {
  tressor::studio::HostThread host;
  std::unique_ptr<tressor::studio::Studio> studio;
  std::unique_ptr<tressor::studio::Server> server;
  std::unique_ptr<httplib::Client> client;
  size_t copies = 0;

  Served() {
    host.Call([&] {
      tressor::SceneDesc scene = benchscene::FlowScene(kSourceKnots, kPathKnots);
      scene.nodes[2] = benchscene::Wave("P", kPathKnots, kPathLength);
      tressor::BuildHostScene(scene);
      theHold.Reset();
      tressor::studio::StudioOptions options;
      options.folder = std::filesystem::temp_directory_path();
      studio = std::make_unique<tressor::studio::Studio>(options);
      studio->Do({{"do", "select"}, {"node", "T"}});
      copies = studio->Do(SpinnerVerb(0))["tressors"][0]["output"]["splines"].get<size_t>();
    });
    server = std::make_unique<tressor::studio::Server>(host, *studio, tressor::studio::ServerOptions{});
    client = std::make_unique<httplib::Client>("127.0.0.1", server->Port());
    client->set_default_headers({{"X-Tressor-Token", server->Token()}});
    client->set_keep_alive(true);
    client->set_tcp_nodelay(true);
    client->set_read_timeout(60);
  }
  ~Served() {
    client.reset();
    server.reset();
    host.Call([&] { studio.reset(); });
  }
};

Served& TheStudio() {
  static Served served;
  return served;
}

void Counters(benchmark::State& state, size_t bytes) {
  state.counters["copies"] = static_cast<double>(TheStudio().copies);
  state.counters["answer_bytes"] = static_cast<double>(bytes);
}

void BM_SpinnerRoundTripOverHttp(benchmark::State& state) {
  Served& s = TheStudio();
  int i = 1;
  size_t bytes = 0;
  for (auto _ : state) {
    const auto done = s.client->Post("/api/do", SpinnerVerb(i++).dump(), "application/json");
    const auto view = s.client->Get(kViewQuery);
    if (!done || done->status != 200 || !view || view->status != 200) {
      state.SkipWithError("a request failed");
      break;
    }
    bytes = done->body.size() + view->body.size();
  }
  Counters(state, bytes);
}

void BM_SpinnerRoundTripDirect(benchmark::State& state) {
  Served& s = TheStudio();
  const tressor::studio::ViewRequest view = tressor::studio::ParseViewRequest({{"view", "top"}, {"width", 1200}, {"height", 800}});
  int i = 1;
  size_t bytes = 0;
  for (auto _ : state) {
    s.host.Call([&] {
      benchmark::DoNotOptimize(s.studio->Do(SpinnerVerb(i++)));
      bytes = s.studio->View(view).size();  // the view as the server sends it
    });
  }
  Counters(state, bytes);
}

// The part of the baseline without the view: the verb, the rebuild and the state.
void BM_SpinnerRebuildDirect(benchmark::State& state) {
  Served& s = TheStudio();
  int i = 1;
  for (auto _ : state) s.host.Call([&] { benchmark::DoNotOptimize(s.studio->Do(SpinnerVerb(i++))); });
  Counters(state, 0);
}

}  // namespace

BENCHMARK(BM_SpinnerRebuildDirect)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SpinnerRoundTripDirect)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SpinnerRoundTripOverHttp)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
