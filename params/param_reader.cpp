// The snapshot object: construction, destruction, the refresh and change detection.

#include "params/param_reader.h"

#include "host/interface/core_interface.h"
#include "host/paramblock/param_block.h"
#include "host/scene/object.h"
#include "params/notify_mgr.h"
#include "params/param_ids.h"
#include "params/snapshot_owner.h"

// Deletes the shape only when the record owns it, since a shape used in place belongs to the
// scene; the watcher is deleted in either case. Overwriting the record keeps the freed pointers
// from staying in it.
void ClearNodeShape(ZR_node_shape& record) {
  if (record.owned && record.shape != nullptr) delete record.shape;
  delete record.watcher;
  record = ZR_node_shape();
}

TR_ParamReader::TR_ParamReader(TR_Owner* ownerObject, IParamBlock2* block, TimeValue t)
    : pblock(block), owner(ownerObject) {
  // With a block and an owner given, the owner's label and link methods run before this
  // constructor returns, so they cannot yet rely on a pointer the owner stores from it.
  Refresh(t);
  pathCentre = Point3();
  evaluating = false;
}

TR_ParamReader::~TR_ParamReader() {
  for (int i = nodes.Count() - 1; i >= 0; --i) {
    ClearNodeShape(nodes[i].source);
    nodes.Delete(i, 1);
  }
  ClearNodeShape(current.path);
}

void TR_ParamReader::Refresh(TimeValue t) {
  current.time = t;
  time = t;
  validity.SetInstant(t);
  // Both copies must be taken before ReadBlock and SyncNodes overwrite the live values, or
  // DetectChanges would compare the new state with itself.
  previous = current;
  previousNodes = nodes;
  if (pblock == nullptr) return;
  ReadBlock(t);
  // The Path rollout shows what was read: an undo or a script may have changed the path or
  // the link since the person last touched them.
  if (owner != nullptr) {
    owner->UpdatePathLabel();
    owner->ShowLinkToSpline(current.linkToSpline != 0);
  }
  // Node synchronisation has to follow ReadBlock: it uses the sameShapeAxis, samePivot and
  // transformSources just read, and the validity of the path.
  SyncNodes(t);
  DetectChanges();
  // The vertex count of the selected node may have changed with its evaluation; the other
  // rollout controls show what was read through their own refresh while they are open.
  if (owner != nullptr) owner->UpdateVertexLabel();
}

void TR_ParamReader::ReadBlock(TimeValue t) {
  IParamBlock2& b = *pblock;
  auto readInt = [&](int id, int32_t& field) { b.GetValue(id, t, field, validity, 0); };
  auto readFloat = [&](int id, float& field) { b.GetValue(id, t, field, validity, 0); };
  ZR_flow_values& v = current;

  readInt(pb_Orientation_Type, v.orientationType);
  readFloat(pb_IconSize, v.iconSize);
  readInt(pb_Filling, v.filling);
  readInt(pb_Modulation_Type, v.modulationType);
  readInt(pb_Reserved_103, v.reserved103);
  readInt(pb_Count, v.count);
  readFloat(pb_Density, v.spacing);

  // Density is copies per 10000 units of the system unit: a spacing in object units.
  const float unitScale = static_cast<float>(GetCOREInterface()->GetSystemUnitScale(3));
  // With a unit scale of 2.5 and a density of 40 the product is 100, which gives a spacing of 100.
  // A zero or negative product skips the division and leaves the density as read.
  const float product = unitScale * v.spacing;
  if (product > 0.0f) v.spacing = 10000.0f / product;

  readFloat(pb_Curvature, v.curvature);
  readFloat(pb_Amplitude, v.amplitude);
  readFloat(pb_Modulation_Frequency, v.modulationFrequency);
  readFloat(pb_Modulation_X, v.modulationScale.x);
  readFloat(pb_Modulation_Y, v.modulationScale.y);
  readFloat(pb_Modulation_Z, v.modulationScale.z);
  readFloat(pb_Modulation_Amplitude, v.modulationAmplitude);
  readInt(pb_path_axis, v.pathAxis);
  readFloat(pb_Limit_Start, v.limitStart);
  readFloat(pb_Limit_End, v.limitEnd);
  readInt(pb_Modulation_On, v.modulationOn);
  readInt(pb_Transform_Sources, v.transformSources);
  readInt(pb_Exact_Spacing, v.exactSpacing);
  readInt(pb_No_Gaps, v.noGaps);
  readInt(pb_Flow_Off, v.flowOff);
  readFloat(pb_Reserved_94, v.reserved94);
  readFloat(pb_Phase, v.phase);
  readInt(pb_LinkToSpline, v.linkToSpline);
  INode* pathNode = nullptr;
  b.GetValue(pb_path, t, pathNode, validity, 0);

  // Outside shape building the path goes through EvaluateNodeShape on each read; during it, a path
  // already evaluated in this pass from equal inputs is kept. The path axis must be read before
  // this point because PathInputs takes it from current. The index -1 stands for the path instead
  // of a list position.
  if (!evaluating || !EvaluatedInPass(pathInputs_, PathInputs(pathNode))) EvaluateNodeShape(v.path, pathNode, -1);

  readInt(pb_Reserved_101, v.reserved101);
  readInt(pb_Reserved_102, v.reserved102);
  readInt(pb_SameShapeAxis, v.sameShapeAxis);
  readInt(pb_SamePivot, v.samePivot);
  // Read again so that the record names the block's node even when the evaluation was skipped.
  b.GetValue(pb_path, t, v.path.node, validity, 0);
}

void TR_ParamReader::BeginEvaluationPass() {
  // The pass number is part of the inputs, so a new number makes the slots filled in earlier
  // passes compare unequal and each shape is evaluated afresh.
  evaluationPass_ = ++passesBegun_;
  if (evaluationPass_ == 0) evaluationPass_ = ++passesBegun_;  // 0 means no pass
}

TR_ParamReader::EvaluationInputs TR_ParamReader::PathInputs(INode* node) const {
  EvaluationInputs in;
  in.pass = evaluationPass_;
  in.node = node;
  in.sceneTime = GetCOREInterface()->GetTime();
  in.pathAxis = current.pathAxis;
  return in;
}

// Builds the key that decides whether element k keeps its shape, so a value that affects the
// evaluation but is left out here would let an outdated shape stay. SyncNodeElement must have
// filled the element's settings first, as they are read from nodes[k].
TR_ParamReader::EvaluationInputs TR_ParamReader::SourceInputs(int k, INode* node) const {
  const ZR_param_values_tab& e = nodes[k];
  EvaluationInputs in;
  in.pass = evaluationPass_;
  in.node = node;
  // Elements after the first also depend on which node stands first; for element 0 that node is
  // already in the key.
  in.firstNode = k > 0 ? nodes[0].source.node : nullptr;
  in.sceneTime = GetCOREInterface()->GetTime();
  in.pathValid = current.path.valid;
  in.transformSources = current.transformSources;
  in.interpType = interpType;
  in.reverse = e.reverse;
  in.pivotType = e.pivotType;
  in.pivotPosition = e.pivotPosition;
  in.shapeAxis = e.shapeAxis;
  in.pivotVertex = e.pivotVertex;
  in.size = e.size;
  in.rotation = e.rotation;
  in.offset = e.offset;
  return in;
}

// On a mismatch the new inputs are stored before the shape exists, so a caller that gets false
// must evaluate at once; the next call with equal inputs answers true. Outside a pass nothing
// matches and the slot is left untouched.
bool TR_ParamReader::EvaluatedInPass(EvaluationInputs& slot, const EvaluationInputs& inputs) {
  if (evaluationPass_ == 0) return false;
  if (slot == inputs) return true;
  slot = inputs;
  return false;
}

namespace {

// Exact comparison in which NaN on either side counts as a difference.
bool Differs(float a, float b) { return !(a == b); }

}  // namespace

// Stops at the first difference found. Values outside these tests, such as iconSize, do not set
// the flag.
void TR_ParamReader::DetectChanges() {
  changed = false;
  // Equal counts are also what lets the loop below index both tables with the same i.
  if (previousNodes.Count() != nodes.Count()) {
    changed = true;
    return;
  }
  const ZR_flow_values &c = current, &p = previous;
  // These are compared exactly, while the vectors below have a tolerance: limitEnd going from 0.5
  // to 0.5000001 is a change, the same step in size.x is not. The spacing is the converted one, so
  // a new system unit scale can count as a change too.
  const float floats[][2] = {{c.amplitude, p.amplitude},
                             {c.curvature, p.curvature},
                             {c.spacing, p.spacing},
                             {c.limitEnd, p.limitEnd},
                             {c.limitStart, p.limitStart},
                             {c.modulationAmplitude, p.modulationAmplitude},
                             {c.reserved94, p.reserved94},
                             {c.modulationFrequency, p.modulationFrequency},
                             {c.phase, p.phase}};
  for (const auto& f : floats)
    if (Differs(f[0], f[1])) {
      changed = true;
      return;
    }
  if (c.orientationType != p.orientationType || c.count != p.count) {
    changed = true;
    return;
  }
  constexpr float kTolerance = 1e-6f;
  if (!c.modulationScale.Equals(p.modulationScale, kTolerance)) {
    changed = true;
    return;
  }
  for (int i = 0; i < nodes.Count(); ++i) {
    // Elements are paired by list position, not by node, so reordering nodes with different
    // settings counts as a change.
    const ZR_param_values_tab &n = nodes[i], &o = previousNodes[i];
    if (!n.offset.Equals(o.offset, kTolerance) || !n.rotation.Equals(o.rotation, kTolerance) ||
        !n.size.Equals(o.size, kTolerance) || Differs(n.pivotVertex, o.pivotVertex)) {
      changed = true;
      return;
    }
  }
}
