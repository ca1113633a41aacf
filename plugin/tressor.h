#pragma once
// Tressor: the procedural spline object. Its output shape holds copies of the source
// shapes laid along a path; its settings live in the parameter block "params"
// (reference 1), the interpolation block of the base class is reference 0.
//
// Ownership: the object owns its snapshot (`reader`), `pathShape`, the three display shapes
// and its parameter block; `ownNode` is found on demand and never trusted after its node is
// gone (it is kept with the node's handle and looked up again).

#include <memory>
#include <optional>
#include <vector>

#include "flow/output_estimate.h"
#include "host/base/memory_budget.h"
#include "host/base/tab.h"
#include "host/graphics/graphics_types.h"
#include "host/scene/simple_spline.h"
#include "params/param_reader.h"
#include "params/snapshot_owner.h"
#include "params/time_change.h"
#include "plugin/shape_orders.h"
#include "ui/rollout_owner.h"

class Interface;
class INode;
class ViewExp;
class GraphicsWindow;
class CreateMouseCallBack;
class ZR_Flow_builder;
struct Color;
struct Rect;

class Tressor : public SimpleSpline, public TR_Owner, public TR_RolloutOwner {
 public:
  Tressor();
  ~Tressor() override;

  Class_ID ClassID() const override;
  SClass_ID SuperClassID() const override { return SHAPE_CLASS_ID; }
  WStr ClassName() const override { return WStr(L"Tressor"); }
  // "Tressor", or string 3 when the localized name is asked for.
  WStr GetObjectName(bool localized = false) const;

  // References: 1 is the parameter block, the others the base class'.
  int NumRefs() override { return 3; }
  ReferenceTarget* GetReference(int i) override;
  int NumSubs() override { return 3; }
  Animatable* SubAnim(int i) override;
  WStr SubAnimName(int i, bool localized = false) override;
  int NumParamBlocks() const { return 1; }
  IParamBlock2* GetParamBlock(int) const { return pblock2; }
  IParamBlock2* GetParamBlockByID(BlockID id) const;

  ReferenceTarget* Clone(RemapDir& remap) override;
  IOResult Save(ISave* isave) override;
  IOResult Load(ILoad* iload) override;
  RefResult NotifyRefChanged(const Interval& changeInt, ReferenceTarget* target, PartID& part, RefMessage message,
                             bool propagate) override;
  Object* ConvertToType(TimeValue t, Class_ID id) override;

  void BeginEditParams(Interface* ip, int flags, Animatable* prev) override;
  void EndEditParams(Interface* ip, int flags, Animatable* next) override;

  // Shape building and validity.
  void BuildShape(TimeValue t, BezierShape& shape) override;
  Interval ObjectValidity(TimeValue t) const;
  bool ValidForDisplay(TimeValue t) const;
  void InvalidateUI();
  // Steps (-1 when adaptive) and optimize of the interpolation block into `shape` and the
  // two display shapes.
  void ReadInterpolation(TimeValue t, BezierShape& shape);
  // Reserves what evaluating the path and the sources takes (flow/output_estimate.h) in
  // `inputsReservation`; a refusal when the memory budget has not that much left.
  std::optional<ZR_Build_refusal> ReserveInputs(TimeValue t);
  // Moves the object's node onto its path node when LinkToSpline is on.
  void AlignToPath(TimeValue t);

  // Display and picking. The icon is drawn while the output is empty; the overlays show the
  // path (cyan), the key copies (green) and the selected source's copies (red).
  int Display(TimeValue t, INode* node, ViewExp* vpt, int flags) override;
  int HitTest(TimeValue t, INode* node, int type, int crossing, int flags, IPoint2* p, ViewExp* vpt);
  void GetWorldBoundBox(TimeValue t, INode* node, ViewExp* vpt, Box3& box);
  void GetLocalBoundBox(TimeValue t, INode* node, ViewExp* vpt, Box3& box);
  void GetDeformBBox(TimeValue t, Box3& box, const Matrix3* tm = nullptr, bool useSel = false);
  void DrawOverlay(TimeValue t, const BezierShape* shape, GraphicsWindow* gw, const Color& color, const Rect* damage,
                   int flags, bool linesOnly);
  void DrawIcon(ViewExp* vpt, float size);
  Box3 IconBox() const;
  CreateMouseCallBack* GetCreateMouseCallBack();

  // The node that holds this object, found on first need; null while there is none.
  INode* FindOwnNode();
  INode* OwnNode() const;
  void SetOwnNode(INode* node);

  // Property list: SetProperty keeps the first entry of an ID.
  bool SetProperty(uint32_t id, void* data);
  void* GetProperty(uint32_t id) const;

  // TR_Owner
  TR_ParamReader* Snapshot() override { return reader.get(); }
  bool KnowsOwnNode() override { return OwnNode() != nullptr; }
  void SetRebuildPending(bool pending) override { rebuildPending = pending; }
  void RefreshRolloutControls() override;
  void NotifyGeometryChanged() override;
  void SetIconSize(float size) override { iconSize = size; }
  void SetListUpdating(bool updating) override { listUpdating = updating; }
  void NodeAppended(int tabIndex) override;
  void NodeRemoved(int tabIndex) override;
  void NodeItemChanged(int position) override;
  void EnableModulationControls(bool on) override;
  void UpdatePathLabel() override;
  void ShowLinkToSpline(bool on) override;
  void UpdateVertexLabel() override;
  void SameShapeAxisChanged() override;

  // TR_RolloutOwner
  TR_ParamReader* RolloutSnapshot() override { return reader.get(); }
  IParamBlock2* RolloutBlock() override { return pblock2; }
  INode* RolloutOwnNode() override { return FindOwnNode(); }
  void RolloutGeometryChanged() override { NotifyGeometryChanged(); }
  std::wstring RolloutString(int id) override;
  void RolloutEvaluate(TimeValue t) override;

  ZRTimeChangeCallback timeCallback;
  Tab<ZR_Shape_Orders> shapeOrders;
  std::unique_ptr<SplineShape> pathShape;  // the generated path, kept for display
  Interval evalInstant = NEVER;
  bool nodeDeleted = false;
  bool nodeInDeletionSet = false;
  bool deletionInProgress = false;
  bool pathDeleted = false;
  float iconSize = 0.0f;
  std::unique_ptr<TR_ParamReader> reader;
  bool readyForDisplay = false;
  IParamBlock2* pblock2 = nullptr;
  BezierShape keyCopies, selectedCopies;
  // The path's splines at the last build, with the output's interpolation settings: with the
  // output (`shape`) they make the object's bounds and what picks it.
  BezierShape pathBounds;
  // Set when the last build made nothing because its output would not fit in the host's
  // memory budget; cleared by the next build.
  std::optional<ZR_Build_refusal> buildRefusal;
  MemoryReservation inputsReservation;  // the budget's bytes for the evaluated path and sources
  MemoryReservation outputReservation;  // and for the output of the last build

 protected:
  void SetReference(int i, ReferenceTarget* target) override;

 private:
  // The steps of BuildShape (build_shape.cpp).
  bool RebuildRequested();
  void RestartWatchers();
  // Releases the last build's reservations and reserves the inputs; on a refusal the outputs
  // are emptied, the node aligned and the change told, and the build ends.
  bool RefusedByBudget(TimeValue t, BezierShape& out);
  void RefreshSnapshot(TimeValue t);
  // Empties the outputs, handing their splines to the builder as spares.
  void EmptyOutputs(BezierShape& out, ZR_Flow_builder& builder);
  void RunFlow(TimeValue t, BezierShape& out, ZR_Flow_builder& builder);
  void FillCopyTable(const ZR_Flow_builder& builder);
  void KeepGeneratedPath(const ZR_Flow_builder& builder);
  // FillCopyTable on this thread while the worker threads make the three shapes' selection sets.
  void FillCopyTableAndSelections(BezierShape& out, const ZR_Flow_builder& builder);
  void KeepPathBounds(BezierShape& out, const ZR_Flow_builder& builder);
  void FinishBuild(TimeValue t);

  void RegisterHandlers();
  void UnregisterHandlers();
  bool WatchersReportChange();

  INode* ownNode_ = nullptr;
  uint32_t ownHandle_ = 0;
  std::vector<std::pair<uint32_t, void*>> properties_;
};

// The 13 scene notification codes the object listens to, in registration order.
extern const int kTressorNotifyCodes[13];
