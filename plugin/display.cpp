// Display, hit testing and bounding boxes.

#include <memory>

#include "host/geometry/mesh.h"
#include "host/graphics/graphics_window.h"
#include "host/graphics/hit_region.h"
#include "host/graphics/shape_drawing.h"
#include "host/graphics/viewport.h"
#include "host/scene/node.h"
#include "plugin/icon.h"
#include "plugin/tressor.h"

namespace {

constexpr Color kPathColor{0.0f, 1.0f, 1.0f};
constexpr Color kKeyColor{0.0f, 1.0f, 0.0f};
constexpr Color kSelectedColor{1.0f, 0.0f, 0.0f};
constexpr int kOriginMarker = 4;
constexpr int kPickPixels = 8;

// A view whose world-to-view transform is the identity, for render meshes.
class NullView : public View {};

// A selected node takes UI colour 0. Otherwise the packed wire colour is split with red in the
// lowest byte: 0x000080FF gives red 1.0, green 128/255 and blue 0.
Color WireColor(const INode& node) {
  if (node.Selected()) return GetUIColor(0);
  const uint32_t w = node.GetWireColor();
  return Color{(w & 0xFF) / 255.0f, ((w >> 8) & 0xFF) / 255.0f, ((w >> 16) & 0xFF) / 255.0f};
}

// The box of the curves of two shapes under tm (identity when null); replaces `box`.
void BoundsOf(const BezierShape& a, const BezierShape& b, Box3& box, const Matrix3* tm) {
  a.GetBoundingBox(box, tm);
  Box3 more;
  b.GetBoundingBox(more, tm);
  box += more;
}

}  // namespace

Box3 Tressor::IconBox() const {
  // The factor 18 covers the icon's half-width at its drawn scale: 53.1 / 3 is 17.7 per unit of
  // iconSize, so size 3 gives x from -54 to 54.
  return Box3(Point3(-18.0f * iconSize, 0.0f, 0.0f), Point3(18.0f * iconSize, 21.0f * iconSize, 0.0f));
}

void Tressor::DrawIcon(ViewExp* vpt, float size) {
  GraphicsWindow* gw = vpt->getGW();
  const float scale = size / 3.0f;
  for (const std::vector<Point3>& outline : IconOutlines()) {
    gw->startSegments();
    for (size_t i = 0; i < outline.size(); ++i) {
      // The index wraps so that the last point joins the first: in the eight-point T, i = 7 draws
      // from point 7 to point 0.
      const Point3 seg[2] = {outline[i] * scale, outline[(i + 1) % outline.size()] * scale};
      gw->segment(seg, 1);
    }
    gw->endSegments();
  }
}

void Tressor::DrawOverlay(TimeValue t, const BezierShape* overlay, GraphicsWindow* gw, const Color& color,
                          const Rect* damage, int flags, bool linesOnly) {
  if (overlay == nullptr) return;
  Material m{color, color, color};
  gw->setMaterial(m);
  const Rect* limit = (flags & 1) ? damage : nullptr;
  if (!linesOnly && render.displayRenderMesh) {
    INode* node = OwnNode();
    ObjectState os = node ? node->EvalWorldState(t) : ObjectState{};
    auto* source = dynamic_cast<ShapeObject*>(os.obj);
    if (source == nullptr) return;
    // The mesh comes from a temporary shape that takes the base data of the node's evaluated
    // object and the curves of the overlay, so the object itself is not changed.
    SplineShape temporary;
    temporary.CopyBaseData(*source);
    temporary.shape = *overlay;
    NullView view;
    bool needDelete = false;
    Mesh* mesh = temporary.GetRenderMesh(t, node, view, needDelete);
    if (mesh != nullptr) {
      gw->renderMesh(*mesh, m);
      // GetRenderMesh reports through needDelete whether the mesh is ours to free; otherwise it
      // must be left alone.
      if (needDelete) delete mesh;
    }
    return;
  }
  PolyShape poly;
  overlay->MakePolyShape(poly, -1, false);
  RenderShape(poly, gw, &m, limit, 0, 1);
}

int Tressor::Display(TimeValue t, INode* node, ViewExp* vpt, int flags) {
  SetOwnNode(node);
  if (vpt == nullptr || !vpt->IsAlive() || node == nullptr) return 0;
  SimpleSpline::Display(t, node, vpt, flags);
  GraphicsWindow* gw = vpt->getGW();
  gw->setTransform(node->GetObjectTM(t));
  const Color line = WireColor(*node);
  gw->setMaterial(Material{line, line, line});
  if (shape.SplineCount() == 0) {
    DrawIcon(vpt, iconSize);
    // A selected node is already highlighted: the origin marker is left out then.
    if (!node->Selected()) gw->marker(Point3(), kOriginMarker);
  }
  AlignToPath(t);
  const BezierShape* path = nullptr;
  if (reader != nullptr) {
    if (auto* s = dynamic_cast<SplineShape*>(reader->current.path.shape)) path = &s->shape;
  }
  // The reader's path comes first; pathShape serves only when there is no reader or its path
  // object is no SplineShape. If both fail, path stays null and DrawOverlay draws nothing.
  if (path == nullptr && pathShape != nullptr) path = &pathShape->shape;
  DrawOverlay(t, path, gw, kPathColor, nullptr, flags, true);
  DrawOverlay(t, &keyCopies, gw, kKeyColor, nullptr, flags, false);
  DrawOverlay(t, &selectedCopies, gw, kSelectedColor, nullptr, flags, false);
  return 0;
}

int Tressor::HitTest(TimeValue t, INode* node, int type, int crossing, int, IPoint2* p, ViewExp* vpt) {
  if (vpt == nullptr || !vpt->IsAlive() || node == nullptr || p == nullptr) return 0;
  HitRegion region;
  MakeHitRegion(region, type, crossing, kPickPixels, p);
  GraphicsWindow* gw = vpt->getGW();
  // The window's limits are saved here and put back at the end; a return added in between would
  // leave the window in pick mode.
  const int saved = gw->getRndLimits();
  const int picking = (saved & ~(GW_ILLUM | GW_Z_BUFFER)) | GW_PICK;
  gw->setRndLimits(picking);
  gw->setHitRegion(&region);
  gw->clearHitCode();
  gw->setTransform(node->GetObjectTM(t));
  // The icon's place always picks the object, drawn or not.
  DrawIcon(vpt, iconSize);
  // Depth buffering is on for the marker alone. The hit code is read once for icon and marker
  // together, so either can give the hit.
  gw->setRndLimits(picking | GW_Z_BUFFER);
  gw->marker(Point3(), kOriginMarker);
  gw->setRndLimits(picking);
  int result = gw->checkHitCode() ? 1 : 0;
  if (!result) {
    gw->clearHitCode();
    // The curves are tried only after icon and marker missed, and pathBounds only when the output
    // shape missed too.
    result = SelectShape(shape, gw, gw->getMaterial(), &region, false) ||
                     SelectShape(pathBounds, gw, gw->getMaterial(), &region, false)
                 ? 1
                 : 0;
  }
  gw->setRndLimits(saved);
  return result;
}

void Tressor::GetDeformBBox(TimeValue t, Box3& box, const Matrix3* tm, bool useSel) {
  shape.GetDeformBBox(t, box, tm, useSel);
  Box3 path;
  pathBounds.GetDeformBBox(t, path, tm, useSel);
  box += path;
  if (box.IsEmpty() || shape.SplineCount() == 0) {
    const Box3 icon = IconBox();
    box.Init();
    // All four corners are transformed because tm may rotate: turned by 45 degrees about Z, two
    // opposite corners of a square alone would span no width.
    for (const Point3& c : {icon.pmin, icon.pmax, Point3(icon.pmin.x, icon.pmax.y, 0), Point3(icon.pmax.x, icon.pmin.y, 0)})
      box += tm ? tm->PointTransform(c) : c;
  }
}

void Tressor::GetLocalBoundBox(TimeValue, INode* node, ViewExp*, Box3& box) {
  SetOwnNode(node);
  BoundsOf(shape, pathBounds, box, nullptr);
  int vertices = 0;
  for (int i = 0; i < shape.SplineCount(); ++i) vertices += shape.GetSpline(i)->KnotCount();
  // Splines without knots count as no output: the icon's box then replaces the result, even where
  // pathBounds had filled it.
  if (box.IsEmpty() || vertices == 0) box = IconBox();
}

void Tressor::GetWorldBoundBox(TimeValue t, INode* node, ViewExp* vpt, Box3& box) {
  SetOwnNode(node);
  // Emptied first, so a call without a live view or a node returns an empty box.
  box.Init();
  if (vpt == nullptr || !vpt->IsAlive() || node == nullptr) return;
  const Matrix3 tm = node->GetObjectTM(t);
  if (shape.SplineCount() > 0) {
    BoundsOf(shape, pathBounds, box, &tm);
    return;
  }
  if (reader != nullptr) {
    if (auto* s = dynamic_cast<SplineShape*>(reader->current.path.shape)) {
      s->shape.GetBoundingBox(box, &tm);
      return;
    }
  }
  const Box3 icon = IconBox();
  for (const Point3& c : {icon.pmin, icon.pmax}) box += tm.PointTransform(c);
}
