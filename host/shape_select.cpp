// BezierShape::Select: hit testing a shape's splines in a graphics window.

#include <vector>

#include "host/bezier_shape.h"
#include "host/graphics_window.h"
#include "host/poly_shape.h"

// Draws the splines as polylines in pick mode and reads the hit code after each one. The window's
// limits and hit region are changed only for the duration of the call.
bool BezierShape::Select(GraphicsWindow* gw, Material*, const HitRegion* hr, bool abortOnHit) {
  if (!gw) return false;
  const int savedLimits = gw->getRndLimits();
  HitRegion savedRegion;
  const bool hadRegion = gw->getHitRegion() != nullptr;
  // The region itself is copied, not the pointer, because setHitRegion may change what the pointer
  // refers to.
  if (hadRegion) savedRegion = *gw->getHitRegion();

  gw->setRndLimits(savedLimits | GW_PICK);
  if (hr) gw->setHitRegion(hr);
  gw->clearHitCode();

  PolyShape lines;
  MakePolyShape(lines);
  std::vector<Point3> pts;
  bool hit = false;
  for (const PolyLine& line : lines.lines) {
    pts.clear();
    for (const PolyPt& p : line.pts) pts.push_back(p.p);
    gw->polyline(static_cast<int>(pts.size()), pts.data(), line.closed);
    hit = gw->checkHitCode();
    // Leaves the loop and not the method, so the window's state is still restored below.
    if (hit && abortOnHit) break;
  }

  gw->setRndLimits(savedLimits);
  gw->setHitRegion(hadRegion ? &savedRegion : nullptr);
  return hit;
}
