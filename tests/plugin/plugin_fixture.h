/*
 * Gives each test a fresh start: the fixture resets the host interface and the undo holder, then
 * makes sure the library is in the shared registry. Its helpers put objects and spline nodes into
 * the current scene, Append adds such a node to an object's source list, and Evaluate pulls the
 * finished shape back out through the node.
 */
#pragma once
// A scene with the plug-in library loaded through the host's registry.

#include <gtest/gtest.h>

#include <vector>

#include "host/core/hold.h"
#include "host/interface/core_interface.h"
#include "host/paramblock/param_block.h"
#include "host/registry/plugin_registry.h"
#include "host/scene/node.h"
#include "host/scene/scene.h"
#include "params/param_ids.h"
#include "plugin/class_desc.h"
#include "plugin/exports.h"
#include "plugin/tressor.h"

namespace plugintest {

inline void LoadLibraryOnce() {
  // The static's initializer runs once per process, so later fixtures only check the stored result
  // and a failed load fails them too.
  static bool loaded = [] {
    std::string error;
    bool ok = ThePluginRegistry().Load(TressorExports(), &error);
    EXPECT_TRUE(ok) << error;
    return ok;
  }();
  ASSERT_TRUE(loaded);
}

inline Spline3D Poly(const std::vector<Point3>& pts, bool closed = false) {
  Spline3D s;
  // Both handles lie on the knot itself, so the segments come out straight.
  for (const Point3& p : pts) s.AddKnot(SplineKnot(KTYPE_CORNER, LTYPE_CURVE, p, p, p));
  s.SetClosed(closed ? 1 : 0);
  return s;
}

struct PluginFixture : ::testing::Test {
  PluginFixture() {
    ResetCOREInterface();
    theHold.Reset();
    LoadLibraryOnce();
  }
  ~PluginFixture() override { ResetCOREInterface(); }

  Scene& scene() { return GetCOREInterface()->GetScene(); }

  Tressor* NewTressor(const wchar_t* name = L"Tressor01", INode** node = nullptr) {
    auto* obj = static_cast<Tressor*>(ThePluginRegistry().Create(SHAPE_CLASS_ID, TRESSOR_CLASS_ID));
    INode* n = scene().CreateNode(WStr(name), obj);
    if (node) *node = n;
    obj->iconSize = 5.0f;
    return obj;
  }

  INode* SplineNode(const wchar_t* name, const std::vector<Spline3D>& splines, Point3 at = Point3()) {
    auto* shape = new SplineShape();
    for (const Spline3D& s : splines) shape->shape.AddSpline(new Spline3D(s));
    shape->shape.UpdateSels();
    INode* n = scene().CreateNode(WStr(name), shape);
    n->SetNodeTM(0, TransMatrix(at));
    return n;
  }

  static void Append(Tressor* t, INode* n) { t->pblock2->Append(pb_NodeList, 1, &n); }

  // The object's output at t, as the host asks for it.
  static const BezierShape& Evaluate(INode* node, TimeValue t = 0) {
    // The returned reference points into the evaluated object; copy the shape if it must outlive
    // another evaluation.
    ObjectState os = node->EvalWorldState(t);
    return static_cast<Tressor*>(os.obj)->shape;
  }
};

}  // namespace plugintest
