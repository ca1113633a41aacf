#pragma once
// Scenes with one very large shape, described directly (no scene file is read), for the
// benchmarks of building them.

#include <cmath>

#include "app/scene_desc.h"
#include "params/param_ids.h"

namespace benchscene {

// A closed ring of n smooth knots of radius r, at `at`.
inline tressor::NodeDesc Ring(const char* name, int n, float r, Point3 at) {
  tressor::NodeDesc d;
  d.name = name;
  d.transform.position = at;
  tressor::SplineDesc s;
  s.closed = true;
  s.knots.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
    tressor::KnotDesc k;
    k.point = Point3(r * std::cos(a), r * std::sin(a), 0.0f);
    k.type = 0;  // smooth: the handles follow from the neighbours
    s.knots.push_back(k);
  }
  d.splines.push_back(s);
  return d;
}

// An open wave of n smooth knots along x over `length`.
inline tressor::NodeDesc Wave(const char* name, int n, float length) {
  tressor::NodeDesc d;
  d.name = name;
  tressor::SplineDesc s;
  s.knots.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const float x = length * static_cast<float>(i) / static_cast<float>(n - 1);
    tressor::KnotDesc k;
    k.point = Point3(x, 20.0f * std::sin(x * 0.01f), 0.0f);
    k.type = 0;
    s.knots.push_back(k);
  }
  d.splines.push_back(s);
  return d;
}

// Two ring sources A and B of `sourceKnots` knots flowing along a wave path P of
// `pathKnots` knots, Density 10 (a copy every 1000 units of a 1000-unit path).
inline tressor::SceneDesc FlowScene(int sourceKnots, int pathKnots) {
  tressor::SceneDesc scene;
  scene.nodes.push_back(Ring("A", sourceKnots, 10.0f, Point3()));
  scene.nodes.push_back(Ring("B", sourceKnots, 20.0f, Point3(50.0f, 0.0f, 0.0f)));
  scene.nodes.push_back(Wave("P", pathKnots, 1000.0f));
  tressor::TressorDesc t;
  t.name = "T";
  t.sources = {"A", "B"};
  t.path = "P";
  tressor::ParamSetting density;
  density.id = pb_Density;
  density.name = "Density";
  density.value.number = 10.0;
  t.params.push_back(density);
  scene.tressors.push_back(t);
  return scene;
}

}  // namespace benchscene
