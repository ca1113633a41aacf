// The shape stage: one record per usable source, each with a private snapshot of its shape.

#include "flow/flow_builder.h"
#include "flow/shape_snapshot.h"
#include "host/scene/object.h"
#include "params/param_reader.h"
#include "params/spline_copy.h"

SplineShape* SnapshotShape(TimeValue t, Object* object) {
  if (object == nullptr) return nullptr;
  // A source that counts curves keeps its snapshot even when it makes no splines; an
  // exception while making them ends the build, leaking nothing.
  ZR_spline_rules rules;
  rules.keepWithoutSplines = true;
  rules.measureInPlace = true;
  return SplineShapeOf(*object, t, rules).owned.release();
}

void ZR_Flow_builder::ShapeStage() {
  Tab<ZR_param_values_tab>& nodes = snapshot->nodes;
  const ZR_flow_values& v = snapshot->current;

  // Single mode: exactly one element enabled, however many are disabled. The one shape
  // then stands at both ends of every path spline.
  int enabled = 0, single = -1;
  for (int i = 0; i < nodes.Count(); ++i)
    if (!nodes[i].disabled) { ++enabled; single = i; }
  const bool singleMode = enabled == 1;

  const int recordCount = singleMode ? 2 : nodes.Count();
  for (int r = 0; r < recordCount; ++r) {
    ZR_param_values_tab& e = nodes[singleMode ? single : r];
    ZR_Shape_for_flow rec;
    if (e.disabled) e.source.valid = 0;  // stays cleared for the rest of the build
    if (e.source.valid) {
      rec.shape = SnapshotShape(time, e.source.shape);
      rec.rotation = e.rotation;
      rec.offsetVector = e.offsetVector;
      rec.alignOffset = e.alignOffset;
      rec.gap = (singleMode && v.noGaps) ? 0.0f : e.offset.x;
      rec.shapeIndex = r;
    }
    shapes.Append(rec);
    if (rec.shape != nullptr) shapes[shapes.Count() - 1].owned = 1;
  }

  for (int r = shapes.Count() - 1; r >= 0; --r)
    if (shapes[r].shape == nullptr) shapes.Delete(r, 1);

  // Without gaps the end shapes also stand, gap-free, at the very ends. The inserted copies
  // share the snapshot of the record they copy, which keeps owning it.
  if (v.noGaps && shapes.Count() > 0) {
    if (shapes[0].gap > 0.0f) {
      ZR_Shape_for_flow front = shapes[0];
      front.gap = 0.0f;
      front.owned = 0;
      shapes.Insert(0, 1, &front);
    }
    if (shapes[shapes.Count() - 1].gap < 0.0f) {
      ZR_Shape_for_flow back = shapes[shapes.Count() - 1];
      back.gap = 0.0f;
      back.owned = 0;
      shapes.Append(back);
    }
  }
}
