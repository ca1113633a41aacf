#pragma once
// The accessor shared by the parameters of "params" that react to single sets, and the
// dimension through which Density and IconSize are shown.

#include "host/paramblock/param_desc.h"

class paramsPBAccessor : public PBAccessor {
 public:
  void Set(PB2Value& v, ReferenceMaker* owner, ParamID id, int tabIndex, TimeValue t) override;
  // Entries appended to NodeList get their list order and per-node settings at once, and
  // become the selected entry; a deletion tells the list and the owner's dependents.
  void TabChanged(tab_changes code, Tab<PB2Value>* tab, ReferenceMaker* owner, ParamID id, int tabIndex,
                  int count) override;
  WStr GetLocalName(ReferenceMaker*, ParamID, int) override { return WStr(); }
};

// Density and IconSize are entered in world units of the scene.
class DensityDimension : public ParamDimension {
 public:
  int DimensionType() override { return 8; }  // a custom dimension
  float Convert(float value) override { return stdWorldDim->Convert(value); }
  float UnConvert(float value) override { return stdWorldDim->UnConvert(value); }
  float GetDimScale() override { return 1.0f; }
  void SetDimScale(float) override {}
  WStr DimensionName() override { return WStr(); }
};

paramsPBAccessor* TheParamsAccessor();
DensityDimension* TheDensityDimension();
