// The path stage: the path node's shape, or a default path drawn through the sources.

#include <memory>

#include "flow/flow_builder.h"
#include "host/scene/object.h"
#include "params/param_reader.h"

bool ZR_Flow_builder::AcquirePath() {
  flowPath = nullptr;
  ownsPath = false;
  locators_.clear();

  // A path node's shape is borrowed, even when it holds no spline (no section follows then).
  // Only a spline shape object carries a Bezier shape to borrow; path evaluation never
  // stores anything else, and any other object counts as no shape.
  if (auto* pathShape = dynamic_cast<SplineShape*>(snapshot->current.path.shape)) {
    flowPath = &pathShape->shape;
    return true;
  }

  // The default path: one open spline through the valid sources in list order. Knots are
  // auto knots, so ComputeBezPoints gives them smooth handles. Disabled nodes still count
  // here: the shape stage clears their flags only afterwards.
  auto spline = std::make_unique<Spline3D>(KTYPE_CORNER, KTYPE_BEZIER, PARAM_SIMPLE);
  for (int i = 0; i < snapshot->nodes.Count(); ++i) {
    const ZR_node_shape& src = snapshot->nodes[i].source;
    if (!src.valid) continue;
    const Point3 p = src.relativePosition, h = src.handle;
    spline->AddKnot(SplineKnot(KTYPE_AUTO, LTYPE_CURVE, p, p - h, p + h), -1);
  }
  if (spline->KnotCount() < 2) return false;

  spline->ComputeBezPoints();
  auto path = std::make_unique<BezierShape>();
  path->AddSpline(spline.release());
  path->UpdateSels(0);
  path->InvalidateGeomCache();
  flowPath = path.release();
  ownsPath = true;
  return true;
}
