// app_studio_view: the studio's viewport on a scene whose output is 10^4 copies of 64-knot
// shapes: the view document (drawn through the host, numbers rounded, written as JSON text)
// and a hover (the scene drawn for zoom extents, then the host's hit test; or with the
// extents kept from the view document, as the studio hovers over the scene it showed).
//
// Baselines, in the same run: the host drawing every node into a viewport, with no document;
// the host's hit test at the same point of the same view, with no drawing.

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "app/scene_builder.h"
#include "app/studio/view.h"
#include "host/core/hold.h"
#include "host/interface/core_interface.h"
#include "host/interface/node_drawing.h"
#include "host/scene/node.h"
#include "large_scene.h"

namespace {

using tressor::studio::ViewRequest;

constexpr int kSourceKnots = 64;
constexpr int kPathKnots = 256;
constexpr float kPathLength = 10000.0f;
constexpr double kDensity = 10000.0;  // about 10^4 copies along the path

struct Scene {
  ViewRequest view = tressor::studio::ParseViewRequest({{"view", "top"}, {"width", 1200}, {"height", 800}});
  size_t copies = 0;

  Scene() {
    tressor::SceneDesc scene = benchscene::FlowScene(kSourceKnots, kPathKnots);
    scene.nodes[2] = benchscene::Wave("P", kPathKnots, kPathLength);
    scene.tressors[0].params[0].value.number = kDensity;
    tressor::BuildHostScene(scene);
    theHold.Reset();
    Interface& ip = *GetCOREInterface();
    INode* t = ip.GetScene().FindNode(WStr(L"T"));
    PolyShape out;
    dynamic_cast<ShapeObject*>(t->EvalWorldState(0).obj)->MakePolyShape(0, out);
    copies = out.lines.size();
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

void Counters(benchmark::State& state) { state.counters["copies"] = static_cast<double>(TheScene().copies); }

void BM_ViewDocumentAsText(benchmark::State& state) {
  Scene& s = TheScene();
  size_t bytes = 0;
  for (auto _ : state) bytes = tressor::studio::ViewDocumentText(s.view).size();
  Counters(state);
  state.counters["bytes"] = static_cast<double>(bytes);
}

// The view document of the scene the page shows, panned: its extents kept from the last one.
void BM_ViewDocumentPanned(benchmark::State& state) {
  Scene& s = TheScene();
  tressor::studio::ViewMemo memo;
  memo.At(1);
  benchmark::DoNotOptimize(tressor::studio::ViewDocumentText(s.view, &memo).size());
  ViewRequest panned = s.view;
  size_t bytes = 0;
  for (auto _ : state) {
    panned.panX += 1.0;
    bytes = tressor::studio::ViewDocumentText(panned, &memo).size();
  }
  Counters(state);
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_HostDrawsTheSceneBaseline(benchmark::State& state) {
  TheScene();
  Interface& ip = *GetCOREInterface();
  size_t primitives = 0, points = 0;
  for (auto _ : state) {
    ViewExp vpt(&ip.GetScene());
    for (int i = 0; i < ip.GetScene().NodeCount(); ++i) DrawNode(*ip.GetScene().GetNode(i), 0, vpt);
    primitives = vpt.getGW()->drawn().size();
    points = 0;
    for (const Drawn& d : vpt.getGW()->drawn()) points += d.points.size();
  }
  Counters(state);
  state.counters["primitives"] = static_cast<double>(primitives);
  state.counters["points"] = static_cast<double>(points);
}

// A point on the path, in the middle of the copies.
IPoint2 OnThePath() { return IPoint2{600, 400}; }

void BM_Hover(benchmark::State& state) {
  Scene& s = TheScene();
  const IPoint2 p = OnThePath();
  for (auto _ : state) benchmark::DoNotOptimize(tressor::studio::HoverDocument(s.view, p.x, p.y));
  Counters(state);
}

// A hover on the scene as the page shows it: its extents kept from the view document.
void BM_HoverOnTheViewedScene(benchmark::State& state) {
  Scene& s = TheScene();
  const IPoint2 p = OnThePath();
  tressor::studio::ViewMemo memo;
  memo.At(1);
  benchmark::DoNotOptimize(tressor::studio::ViewDocumentText(s.view, &memo).size());
  for (auto _ : state) benchmark::DoNotOptimize(tressor::studio::HoverDocument(s.view, p.x, p.y, &memo));
  Counters(state);
}

void BM_HostHitTestBaseline(benchmark::State& state) {
  TheScene();
  Interface& ip = *GetCOREInterface();
  const IPoint2 p = OnThePath();
  // The same view as the hover's, as the hover leaves it set for no one: set here once.
  GraphicsWindow& gw = *ip.GetActiveViewExp()->getGW();
  gw.setView(Matrix3(), 0.1f, 1200, 800);
  for (auto _ : state) benchmark::DoNotOptimize(ip.PickNode(nullptr, p, nullptr));
  Counters(state);
}

BENCHMARK(BM_ViewDocumentAsText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewDocumentPanned)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostDrawsTheSceneBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Hover)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HoverOnTheViewedScene)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostHitTestBaseline)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
