#pragma once
// TR_ParamReader: the parameter snapshot of one object. The flow geometry reads only its
// plain fields; the refresh fills them from the object's parameter block at a time.
//
// Ownership: the snapshot owns the shape objects its evaluations created (records with
// `owned` set) and the node watchers. `previous` and `previousNodes` are plain copies made
// for change detection; nothing is ever deleted through them.

#include <cstdint>
#include <memory>
#include <vector>

#include "host/base/handles.h"
#include "host/base/tab.h"
#include "host/base/time.h"
#include "host/geometry/point3.h"
#include "params/snapshot_records.h"

class TR_Owner;
class BezierShape;
class INode;
class Object;
struct TransformSpinnerTable;

class TR_ParamReader {
 public:
  // Sets the initial records, then refreshes at t; `pblock` may be null.
  TR_ParamReader(TR_Owner* owner, IParamBlock2* pblock, TimeValue t);
  TR_ParamReader(const TR_ParamReader&) = delete;
  TR_ParamReader& operator=(const TR_ParamReader&) = delete;
  // Releases the per-node elements from the last to the first, then the path record.
  virtual ~TR_ParamReader();

  // Brings the snapshot up to date at t: every parameter read at t, Density turned into a
  // spacing, the path evaluated (while `evaluating`), the per-node table synchronised and
  // changes detected. Without a parameter block only the copies for change detection are
  // made and the values in force are kept.
  void Refresh(TimeValue t);
  void SetParamBlock(IParamBlock2* pb) { pblock = pb; }

  // Per-node table: the block's per-node tables as long as NodeList, and the list order.
  void SyncNodeTables();
  void RebuildOrders();
  void SyncNodes(TimeValue t);
  void SyncNodeElement(TimeValue t, int k);
  // Appends made between BeginAppendBatch and EndAppendBatch (see params/append_batch.h)
  // synchronise only the elements they add, as long as the list order of the others stays;
  // the end synchronises every element once at the scene's time. Batches nest.
  void BeginAppendBatch();
  void EndAppendBatch();
  // How many element synchronisations this snapshot has made.
  uint64_t ElementSyncs() const { return elementSyncs_; }
  void SetAxisRotation(int k);
  void ApplyAlignment(int k, BezierShape& shape);
  void CopyFirstSettingToLast(int paramID);
  void CopySettingToAllNodes(int paramID, int tabIndex);

  // Source evaluation: `k` is the list position of a source, -1 for the path. The shape the
  // record held before, when it came from the same node, hands the lengths measured on it to
  // an equal new one (KeepMeasuredLengths); with `earlier` the caller takes it, to do that
  // once it has finished the new shape.
  void EvaluateNodeShape(ZR_node_shape& record, INode* node, int k, std::unique_ptr<Object>* earlier = nullptr);
  int EvaluateSource(ZR_node_shape& record, TimeValue t, int k);
  void ApplyPivotVertex(BezierShape& shape, float vertex);
  void ScaleAndTurn(BezierShape& shape, int k);
  void TurnPath(BezierShape& shape);

  // One shape build evaluates every node once. Between BeginEvaluationPass and
  // EndEvaluationPass a record already evaluated in the pass, for the same node and the same
  // settings, keeps its shape when the refreshes of the build come to it again; outside a
  // pass every refresh made while `evaluating` evaluates afresh.
  void BeginEvaluationPass();
  void EndEvaluationPass() { evaluationPass_ = 0; }

  HWND shapesRollout = nullptr;
  HWND pathRollout = nullptr;
  HWND distributionRollout = nullptr;
  HWND modulationRollout = nullptr;
  HWND transformRollout = nullptr;
  HWND aboutRollout = nullptr;
  HWND nodeListView = nullptr;
  // The Transform rollout's spinners while its dialog is open, null otherwise. The type is
  // the rollout's own; its procedure owns the table and takes the pointer back before the
  // table goes. The snapshot only holds it.
  TransformSpinnerTable* transformControls = nullptr;
  ZR_flow_values current;
  Tab<ZR_param_values_tab> nodes;
  ZR_flow_values previous;
  Tab<ZR_param_values_tab> previousNodes;
  Point3 pathCentre;
  bool changed = false;
  int32_t interpType = 1;
  bool evaluating = false;
  IParamBlock2* pblock = nullptr;
  TR_Owner* owner = nullptr;
  TimeValue time = 0;
  Interval validity;
  Tab<ZR_orders> orders;

 private:
  // What one evaluation of a node read: a record evaluated in the current pass from the same
  // inputs is not evaluated again.
  struct EvaluationInputs {
    uint32_t pass = 0;
    INode* node = nullptr;
    INode* firstNode = nullptr;  // sources after the first are placed relative to it
    TimeValue sceneTime = 0;
    int32_t pathValid = 0, transformSources = 0, interpType = 0, pathAxis = 0;
    int32_t reverse = 0, pivotType = 0, pivotPosition = 0, shapeAxis = 0;
    float pivotVertex = 0.0f;
    Point3 size, rotation, offset;
    bool operator==(const EvaluationInputs&) const = default;
  };
  EvaluationInputs SourceInputs(int k, INode* node) const;
  EvaluationInputs PathInputs(INode* node) const;
  // True when `inputs` are those of the record's evaluation in this pass; otherwise records
  // them as the inputs of the evaluation about to be made.
  bool EvaluatedInPass(EvaluationInputs& slot, const EvaluationInputs& inputs);

  // The steps of EvaluateSource (source_eval.cpp).
  void WatchSourceNode(ZR_node_shape& record);
  // The record takes the spline shape of an object that is no shape object; 1 when it has one.
  int TakeNonShapeObject(ZR_node_shape& record, Object& result, TimeValue t, bool locked);
  // Moves a source to its node's pivot or centres the shape; returns the centre of its box.
  Point3 MoveToPivot(BezierShape& shape, INode& node, int k);
  // Reverse, scale and turn, the pivot vertex, and without a path the place along the nodes.
  void FrameSource(ZR_node_shape& record, BezierShape& shape, TimeValue t, int k);
  void PlaceAlongNodes(ZR_node_shape& record, BezierShape& shape, TimeValue t, int k);

  void ReadBlock(TimeValue t);
  void DetectChanges();
  void PostEvaluationTransform(int k);

  // Inside an append batch: the entries the batch's last synchronisation numbered keep
  // their positions and the entries appended since go after them, in the order RebuildOrders
  // gives them. False, with nothing ordered, when the table is not what that synchronisation
  // left (an entry went, or a new one asks for a place among the others).
  bool ExtendOrders();

  // Inside a batch only appends and removals change the list: the positions numbered by the
  // batch's last synchronisation hold until the next one.
  int appendBatch_ = 0;        // open append batches
  int numberedInBatch_ = -1;   // positions the batch's last synchronisation numbered; -1: none
  int keptPositions_ = 0;      // leading positions the last SyncNodeTables left as they were
  uint64_t elementSyncs_ = 0;
  uint32_t evaluationPass_ = 0;  // 0: outside a pass
  uint32_t passesBegun_ = 0;
  EvaluationInputs pathInputs_;
  std::vector<EvaluationInputs> sourceInputs_;  // by list position
};
