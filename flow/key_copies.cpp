// Key copies: the splines of the source shape at each end of a section, and the walk over the
// sections that makes them and the morphs between them.

#include <algorithm>
#include <cassert>
#include <memory>

#include "flow/flow_builder.h"
#include "host/scene/object.h"

const BezierShape* SectionEndShape(const ZR_Shape_for_flow* end) {
  assert(end != nullptr);  // every section has both ends
  return end->shape != nullptr ? &end->shape->shape : nullptr;
}

void ZR_Flow_builder::KeysAndMorphs() {
  int pathSpline = -1;
  for (int i = 0; i < sections.Count(); ++i) {
    if (sections[i].pathSpline != pathSpline) {
      pathSpline = sections[i].pathSpline;
      KeyCopies(i, SectionEndShape(sections[i].start), true);
    }
    KeyCopies(i, SectionEndShape(sections[i].end), false);
  }
}

ZR_Spline* ZR_Flow_builder::AppendLocated(ZR_Spline& r) {
  assert(r.spline != nullptr);
  std::unique_ptr<Spline3D> spline(r.spline);
  if (!Locate(r)) return nullptr;  // not placeable: the copy is not made
  int at = copies.Append(r);
  copies[at].owned = 1;
  NoteHeading(at);
  spline.release();
  return &copies[at];
}

void ZR_Flow_builder::KeyCopies(int section, const BezierShape* key, bool firstKey) {
  const ZR_Flow_section& sec = sections[section];

  if (!firstKey) {
    // Morphs pair the splines of both shapes by index, the last spline of the shorter
    // shape standing in for the missing ones. A snapshot without splines (a source that
    // reported curves but made none) pairs with nothing: no morphs.
    const BezierShape* a = SectionEndShape(sec.start);
    const BezierShape* b = SectionEndShape(sec.end);
    const int nA = a ? a->SplineCount() : 0, nB = b ? b->SplineCount() : 0;
    if (nA > 0 && nB > 0) {
      for (int p = 0; p < std::max(nA, nB); ++p)
        Morphs(*a->GetSpline(std::min(p, nA - 1)), *b->GetSpline(std::min(p, nB - 1)), sec.count, section, p);
    }
  }
  if (key == nullptr) return;

  const ZR_Shape_for_flow& from = firstKey ? *sec.start : *sec.end;
  const int f = firstKey ? 1 : 0;
  for (int s = 0; s < key->SplineCount(); ++s) {
    ZR_Spline r;
    r.spline = TakeSpare(spares, nextSpare_++);
    *r.spline = *key->GetSpline(s);
    r.rotation = from.rotation;
    r.offsetVector = from.offsetVector;
    r.alignOffset = from.alignOffset;
    r.shapeIndex = from.shapeIndex;
    r.pathSpline = sec.pathSpline;
    r.position = firstKey ? sec.position : sec.position + sec.length;
    r.isKey = true;
    r.splineIndex = s;
    r.sectionIndex = section;
    r.order = (section - f) - sections.Count();
    AppendLocated(r);
  }
}
