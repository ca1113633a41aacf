/*
 * Draws one node into a viewport's window, choosing by what the node evaluates to. A spline object
 * displays itself and ends the call there; other shapes and meshes are drawn with the colour and
 * object transform set here. The window's drawn count, compared before and after, tells whether a
 * fallback marker is needed.
 */
#include "host/interface/node_drawing.h"

#include <vector>

#include "host/graphics/shape_drawing.h"
#include "host/graphics/viewport.h"
#include "host/scene/evaluation_error.h"
#include "host/scene/node.h"
#include "host/scene/simple_spline.h"

namespace {

constexpr int kPointMarker = 0;

Color WireColor(const INode& node) {
  if (node.Selected()) return GetUIColor(UI_COLOR_SELECTION);
  const uint32_t w = node.GetWireColor();
  // The lowest byte fills the first component: 0x0080FF gives 1.0, about 0.5 and 0.
  return Color{(w & 0xFF) / 255.0f, ((w >> 8) & 0xFF) / 255.0f, ((w >> 16) & 0xFF) / 255.0f};
}

// The box's corners are numbered by their bits (x, y, z): an edge joins two corners whose
// numbers differ in one bit.
void DrawMeshWires(const MeshObject& mesh, GraphicsWindow& gw) {
  const size_t n = mesh.verts.size();
  if (n != 8) {
    for (const Point3& v : mesh.verts) gw.marker(v, kPointMarker);
    return;
  }
  gw.startSegments();
  for (size_t i = 0; i < n; ++i)
    for (size_t bit = 1; bit < n; bit <<= 1)
      if ((i & bit) == 0) {
        // Starting only from corners with the bit clear draws each edge once, 12 in all: corner 5
        // (101) joins only 7 (111) here.
        const Point3 edge[2] = {mesh.verts[i], mesh.verts[i | bit]};
        gw.segment(edge, 1);
      }
  gw.endSegments();
}

}  // namespace

void DrawNode(INode& node, TimeValue t, ViewExp& vpt) {
  if (node.IsHidden()) return;
  GraphicsWindow& gw = *vpt.getGW();
  // The viewport shows what the node evaluates to.
  Object* obj = nullptr;
  try {
    obj = node.EvalWorldState(t).obj;
  } catch (const EvaluationError&) {
    obj = nullptr;
  }
  if (auto* spline = dynamic_cast<SimpleSpline*>(obj)) {
    try {
      spline->Display(t, &node, &vpt, 0);
    } catch (const EvaluationError&) {
      // What was drawn before the failure stays.
    }
    return;
  }
  const Color c = WireColor(node);
  Material m{c, c, c};
  gw.setMaterial(m);
  gw.setTransform(node.GetObjectTM(t));
  const size_t before = gw.drawnCount();
  if (auto* shape = dynamic_cast<ShapeObject*>(obj)) {
    PolyShape poly;
    shape->MakePolyShape(t, poly, -2, false);
    RenderShape(poly, &gw, &m, nullptr, 0, 1);
  } else if (auto* mesh = dynamic_cast<MeshObject*>(obj)) {
    DrawMeshWires(*mesh, gw);
  }
  if (gw.drawnCount() == before) {
    // The node's position is already in world space, so the object transform must be cleared
    // first.
    gw.setTransform(Matrix3());
    gw.marker(node.GetNodeTM(t).GetTrans(), kPointMarker);
  }
}
