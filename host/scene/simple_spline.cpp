/*
 * Keeps the shape of a procedural spline as a cache and answers queries from it. UpdateShape is
 * the gate: it calls the subclass's BuildShape only when `ivalid` does not cover the time asked
 * for, and the queries, the conversion and Display go through it before they read `shape`. A
 * change message from the interpolation block empties `ivalid`, so the next query builds again.
 * The spline owns that block although it holds it as a reference, so the destructor and the
 * cloning step delete it themselves.
 */
#include "host/scene/simple_spline.h"

#include <algorithm>
#include <cassert>
#include <vector>

#include "host/base/worker_pool.h"
#include "host/core/chunk_io.h"
#include "host/graphics/shape_drawing.h"
#include "host/graphics/viewport.h"
#include "host/scene/node.h"

// One descriptor, built at the first call and shared by the blocks of all splines. It is returned
// by reference, so a change to it reaches every block that uses it.
ParamBlockDesc2& SimpleSplineInterpDesc() {
  static ParamBlockDesc2 desc = [] {
    ParamDef steps, optimize, adaptive;
    steps.id = SPL_STEPS;
    steps.internalName = L"steps";
    steps.type = TYPE_INT;
    steps.def.i = 6;
    steps.hasRange = true;
    steps.rangeMin.i = 0;
    steps.rangeMax.i = 100;
    optimize.id = SPL_OPTIMIZE;
    optimize.internalName = L"optimize";
    optimize.type = TYPE_BOOL;
    optimize.def.i = 1;
    adaptive.id = SPL_ADAPTIVE;
    adaptive.internalName = L"adaptive";
    adaptive.type = TYPE_BOOL;
    adaptive.def.i = 0;
    return ParamBlockDesc2(0, L"interpolation", 0, nullptr, 0, 1, 0, {}, {steps, optimize, adaptive});
  }();
  return desc;
}

SimpleSpline::~SimpleSpline() {
  // The pointer is copied before the references are dropped, so the delete does not depend on what
  // `ipblock` holds afterwards.
  IParamBlock2* block = ipblock;
  DeleteAllRefsFromMe();
  delete block;  // the interpolation block belongs to its spline
}

void SimpleSpline::ReadyInterpParameterBlock() {
  if (ipblock != nullptr) return;
  // A new block refers to nothing, so it cannot close a loop of references.
  auto* block = new IParamBlock2(&SimpleSplineInterpDesc(), this);
  [[maybe_unused]] const RefResult held = ReplaceReference(0, block);
  assert(held == REF_SUCCEED && "a new block cannot depend on its spline");
}

// NumRefs reports 3, but only reference 0 is kept here: 1 and 2 read as null and are not stored
// unless the subclass overrides this and SetReference.
ReferenceTarget* SimpleSpline::GetReference(int i) { return i == 0 ? ipblock : nullptr; }

void SimpleSpline::SetReference(int i, ReferenceTarget* target) {
  if (i == 0) ipblock = static_cast<IParamBlock2*>(target);
}

InterpSettings SimpleSpline::ReadInterpSettings(TimeValue t, Interval& valid) {
  // The spline's own settings are the starting values, and the whole answer when there is no
  // block; `valid` is then left as it was.
  InterpSettings s = interp;
  if (ipblock == nullptr) return s;
  // The block gives the flags as integers, so they pass through int locals and become true for any
  // value but 0.
  int steps = s.steps, optimize = s.optimize, adaptive = s.adaptive;
  ipblock->GetValue(SPL_STEPS, t, steps, valid);
  ipblock->GetValue(SPL_OPTIMIZE, t, optimize, valid);
  ipblock->GetValue(SPL_ADAPTIVE, t, adaptive, valid);
  s.steps = steps;
  s.optimize = optimize != 0;
  s.adaptive = adaptive != 0;
  return s;
}

void SimpleSpline::UpdateShape(TimeValue t) {
  if (ivalid.InInterval(t)) return;
  // `ivalid` is not set here. BuildShape has to do it: while the interval does not cover t, each
  // query builds the shape again.
  BuildShape(t, shape);
}

ObjectState SimpleSpline::Eval(TimeValue t) {
  UpdateShape(t);
  return ObjectState{this};
}

int SimpleSpline::NumberOfCurves(TimeValue t) const {
  // A const query may still rebuild the shape, so it can write to the object.
  const_cast<SimpleSpline*>(this)->UpdateShape(t);
  return shape.SplineCount();
}

void SimpleSpline::MakeBezier(TimeValue t, BezierShape& out) const {
  const_cast<SimpleSpline*>(this)->UpdateShape(t);
  // A caller may pass the cache itself as `out`; it is up to date already.
  if (&out != &shape) out = shape;
}

void SimpleSpline::MakePolyShape(TimeValue t, PolyShape& out, int steps, bool optimize) const {
  const_cast<SimpleSpline*>(this)->UpdateShape(t);
  // Negative steps, the default, mean the shape's own interpolation settings, and `optimize` is
  // then ignored.
  if (steps < 0) {
    out.NewShape();
    for (int i = 0; i < shape.SplineCount(); ++i) InterpolateSpline(*shape.GetSpline(i), shape.interp, out);
    return;
  }
  shape.MakePolyShape(out, steps, optimize);
}

const BezierShape* SimpleSpline::SplinesToInterpolate(TimeValue t, InterpSettings& settings) const {
  const_cast<SimpleSpline*>(this)->UpdateShape(t);
  settings = shape.interp;
  return &shape;
}

bool SimpleSpline::CanConvertToType(Class_ID id) const { return id == SPLINESHAPE_CLASS_ID || id == ClassID(); }

Object* SimpleSpline::ConvertToType(TimeValue t, Class_ID id) {
  // Asked for its own class, the spline returns itself, so a caller deletes the result only when
  // it is another object.
  if (id == ClassID()) return this;
  if (id != SPLINESHAPE_CLASS_ID) return nullptr;
  UpdateShape(t);
  auto* s = new SplineShape(shape);
  s->CopyBaseData(*this);
  return s;
}

RefResult SimpleSpline::NotifyRefChanged(const Interval&, ReferenceTarget* target, PartID&, RefMessage message, bool) {
  // Only the interpolation block is watched. A subclass that keeps references 1 and 2 has to empty
  // `ivalid` for them itself.
  if (target == ipblock && message == REFMSG_CHANGE) ivalid.SetEmpty();
  return REF_SUCCEED;
}

void SimpleSpline::SimpleSplineClone(SimpleSpline* to, RemapDir& remap) {
  if (to == nullptr) return;
  to->shape = shape;
  to->CopyBaseData(*this);
  if (ipblock != nullptr) {
    // Read before ReplaceReference overwrites it, and deleted only once `to` refers to the copy.
    IParamBlock2* old = to->ipblock;
    auto* copy = static_cast<IParamBlock2*>(remap.CloneRef(ipblock));
    if (copy != nullptr) {
      copy->SetOwner(to);
      // `to` is a new clone that nothing refers to yet, so the copy cannot depend on it;
      // were it refused, `to` would still refer to the block deleted next.
      [[maybe_unused]] const RefResult held = to->ReplaceReference(0, copy);
      assert(held == REF_SUCCEED && "the copy of the block cannot depend on a new clone");
      delete old;
    }
  }
}

IOResult SimpleSpline::Save(ISave*) { return IO_OK; }   // the blocks are saved with the references
IOResult SimpleSpline::Load(ILoad*) { return IO_OK; }

void SimpleSpline::BeginEditParams(Interface*, int, Animatable*) {}
void SimpleSpline::EndEditParams(Interface*, int, Animatable*) {}

int SimpleSpline::Display(TimeValue t, INode* node, ViewExp* vpt, int) {
  if (node == nullptr || vpt == nullptr || !vpt->IsAlive()) return 0;
  GraphicsWindow* gw = vpt->getGW();
  gw->setTransform(node->GetObjectTM(t));
  // The lowest byte is the first colour component: 0x80FF gives 1, 128/255 and 0.
  const uint32_t wire = node->GetWireColor();
  const Color c = node->Selected() ? GetUIColor(0)
                                   : Color{(wire & 0xFF) / 255.0f, ((wire >> 8) & 0xFF) / 255.0f, ((wire >> 16) & 0xFF) / 255.0f};
  gw->setMaterial(Material{c, c, c});
  // Spline by spline, as MakePolyShape interpolates them: a block of splines interpolated on
  // the worker threads, then drawn in order, through the storage of one block of lines.
  UpdateShape(t);
  constexpr int kBlock = 1024;
  const int count = shape.SplineCount();
  std::vector<PolyLine> lines(static_cast<size_t>(std::min(count, kBlock)));
  // 2500 splines go in blocks of 1024, 1024 and 452. Each worker writes only the entries of its
  // own range, so the lines need no lock. The last block may leave older lines behind its own,
  // which is why drawing stops at n and not at the end of the vector.
  for (int first = 0; first < count; first += kBlock) {
    const int n = std::min(kBlock, count - first);
    ParallelFor(static_cast<size_t>(n), 16, [&](size_t begin, size_t end) {
      for (size_t i = begin; i < end; ++i)
        InterpolateSpline(*shape.GetSpline(first + static_cast<int>(i)), shape.interp, lines[i]);
    });
    for (int i = 0; i < n; ++i) {
      const PolyLine& line = lines[static_cast<size_t>(i)];
      gw->polyline(line.numPts(), line.pts.data(), line.closed);
    }
  }
  return 0;
}
