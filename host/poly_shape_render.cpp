// PolyShape::Render: drawing the polylines in a graphics window.

#include <vector>

#include "host/graphics_window.h"
#include "host/poly_shape.h"

// Without a material, or with numMat at 0, the window keeps the material it has. A polyline
// without points is still passed on, with count 0.
void PolyShape::Render(GraphicsWindow* gw, Material* ma, const Rect*, int, int numMat) {
  if (!gw) return;
  if (ma && numMat > 0) gw->setMaterial(*ma);
  std::vector<Point3> pts;
  for (const PolyLine& line : lines) {
    pts.clear();
    for (const PolyPt& p : line.pts) pts.push_back(p.p);
    gw->polyline(static_cast<int>(pts.size()), pts.data(), line.closed);
  }
}
