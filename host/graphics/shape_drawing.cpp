// Drawing and hit testing shapes in a graphics window.

#include <vector>

#include "host/graphics/shape_drawing.h"

void RenderShape(const PolyShape& shape, GraphicsWindow* gw, Material* ma, const Rect*, int, int numMat) {
  if (!gw) return;
  if (ma && numMat > 0) gw->setMaterial(*ma);
  for (const PolyLine& line : shape.lines) gw->polyline(line.numPts(), line.pts.data(), line.closed);
}

bool SelectShape(const BezierShape& shape, GraphicsWindow* gw, Material*, const HitRegion* hr, bool abortOnHit) {
  if (!gw) return false;
  const int savedLimits = gw->getRndLimits();
  HitRegion savedRegion;
  const bool hadRegion = gw->getHitRegion() != nullptr;
  // Holds a copy of the region's values, so that installing hr below cannot alter what is put back
  // at the end.
  if (hadRegion) savedRegion = *gw->getHitRegion();

  gw->setRndLimits(savedLimits | GW_PICK);
  if (hr) gw->setHitRegion(hr);
  // Cleared before the first spline is drawn, so a hit left by an earlier test cannot count.
  gw->clearHitCode();

  PolyShape lines;
  shape.MakePolyShape(lines);
  bool hit = false;
  for (const PolyLine& line : lines.lines) {
    gw->polyline(line.numPts(), line.pts.data(), line.closed);
    // Overwrites instead of combining, which relies on the hit code staying set from one spline to
    // the next.
    hit = gw->checkHitCode();
    if (hit && abortOnHit) break;
  }

  gw->setRndLimits(savedLimits);
  gw->setHitRegion(hadRegion ? &savedRegion : nullptr);
  return hit;
}
