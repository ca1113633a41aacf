// The block "params": every parameter with its ID, name, type, flags, default, range and
// control binding, the maps in declared order.

#include <cmath>
#include <set>

#include "params/params_accessor.h"
#include "params_fixture.h"

using namespace paramstest;

namespace {

// Compares the descriptor returned by TressorParamsDesc() with literal tables of IDs, flags,
// defaults, ranges and control bindings, then checks a live block made from it. Cases declared
// with TEST read the descriptor and its helper objects alone, while those on ParamsFixture get a
// fresh block. Since the expected numbers are written out and not taken from the constants,
// renumbering or reordering a parameter fails here.
TEST(ParamsBlock, IdentityAndMaps) {
  const ParamBlockDesc2& d = TressorParamsDesc();
  EXPECT_EQ(d.ID, 0);
  EXPECT_EQ(d.internalName, L"params");
  EXPECT_EQ(d.flags, 0x226);
  EXPECT_EQ(d.version, 1);
  EXPECT_EQ(d.refNo, 1);
  ASSERT_EQ(d.maps.size(), 6u);
  // A row is map ID, dialog template, title string. The index is the position in the descriptor,
  // not the map ID: position 3 holds map 4, and map 3 follows at position 4.
  const int maps[6][3] = {{0, 101, 4}, {1, 107, 46}, {2, 108, 47}, {4, 109, 51}, {3, 106, 48}, {6, 103, 50}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(d.maps[i].map, maps[i][0]);
    EXPECT_EQ(d.maps[i].dialogTemplate, maps[i][1]);
    EXPECT_EQ(d.maps[i].titleString, maps[i][2]);
    EXPECT_EQ(d.maps[i].flagMask, 0u);
    EXPECT_EQ(d.maps[i].dlgProc, nullptr);
  }
}

TEST(ParamsBlock, FiftyThreeParametersInDeclarationOrder) {
  const ParamBlockDesc2& d = TressorParamsDesc();
  // Declaration order is not numeric order: position 1 holds 106 and position 2 holds 101, so code
  // that walks params by position must not treat the position as an ID.
  const int order[] = {100, 106, 101, 102, 103, 104, 105, 111, 107, 108, 109, 110, 113, 112, 114, 115, 116, 117,
                       118, 119, 120, 121, 122, 125, 124, 126, 127, 123, 128, 96,  97,  98,  99,  93,  95,  94,
                       91,  92,  90,  130, 129, 84,  85,  86,  132, 131, 83,  82,  81,  80,  79,  78,  77};
  // An ASSERT, because the loop below indexes both params and order up to 53 and must not run past
  // either.
  ASSERT_EQ(d.Count(), 53);
  std::set<int> ids;
  for (int i = 0; i < 53; ++i) {
    EXPECT_EQ(d.params[i].id, order[i]) << i;
    ids.insert(d.params[i].id);
    // Every parameter has a table name; the script names are that name or empty.
    const wchar_t* name = ParamTableName(d.params[i].id);
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(d.params[i].internalName.empty() || d.params[i].internalName == name);
    // The round trip from ID to table name and back also proves that no two parameters share a
    // table name.
    EXPECT_EQ(ParamIDFromTableName(name), d.params[i].id);
    // The per-node tables are exactly 113..122 and 124..132, all tables.
    if (IsPerNodeParam(d.params[i].id)) {
      // The implication runs one way: 112 and 82 are node tables as well, yet lie outside the
      // per-node ranges.
      EXPECT_TRUE(IsTabType(d.params[i].type)) << d.params[i].id;
    }
  }
  // The set drops duplicates, so a size of 53 means that no ID is used twice. The IDs run from 77
  // to 132, which is 56 numbers, less the three unused ones checked next.
  EXPECT_EQ(ids.size(), 53u);
  for (int unused : {87, 88, 89}) {
    EXPECT_EQ(d.GetParamDefByID(unused), nullptr);
  }
  // The last letter is missing: a lookup needs the whole name, and a miss gives -1.
  EXPECT_EQ(ParamIDFromTableName(L"Curvatur"), -1);
}

// The expected definition of one parameter. Default and bounds are doubles so that one column
// serves integers and floats; the test casts them according to the base type. The bounds mean
// something only where ranged is true, and map is -1 where no control is bound.
struct DefRow {
  int id;
  const wchar_t* internalName;
  int type;
  uint32_t flags;
  int nameString;
  double def;
  bool ranged;
  double lo, hi;
  ControlKind kind;
  MapID map;
  std::vector<int> controls;
  bool accessor, densityDim;
};

TEST(ParamsBlock, DefinitionTable) {
  // A sample of 23 of the 53 definitions, chosen by ID and not in full declaration order.
  const DefRow rows[] = {
      {100, L"IconSize", TYPE_FLOAT, 0x20, 0, -1.0, true, 0, 1e7, CTRL_SPINNER, 3, {1142, 1143}, true, true},
      {106, L"SelectedNodeIndex", TYPE_INT, 0x20, 0, -1, false, 0, 0, CTRL_NONE, -1, {}, true, false},
      {101, L"", TYPE_INT, 0x20, 0, -2, false, 0, 0, CTRL_NONE, -1, {}, false, false},
      {104, L"path", TYPE_INODE, 0x2020, 1045, 0, false, 0, 0, CTRL_NONE, -1, {}, true, false},
      {111, L"", TYPE_BOOL, 0x22, 1046, 0, false, 0, 0, CTRL_CHECKBOX, 0, {1096}, true, false},
      {107, L"Count", TYPE_INT, 0x22, 1047, 0, true, 0, 10000, CTRL_NONE, -1, {}, false, false},
      {108, L"Density", TYPE_FLOAT, 0x22, 1048, 0, true, 0, 10000, CTRL_SPINNER, 2, {1041, 1042}, false, true},
      {110, L"", TYPE_INT, 0x22, 1051, 2, false, 0, 0, CTRL_INT_COMBO, 1, {1015}, false, false},
      {112, L"NodeList", TYPE_INODE_TAB, 0x1004, 1050, 0, false, 0, 0, CTRL_NONE, -1, {}, true, false},
      {114, L"SizeX", TYPE_FLOAT_TAB, 0xA1, 1077, 100, true, -1e30, 1e30, CTRL_NONE, -1, {}, true, false},
      {120, L"RotationX", TYPE_FLOAT_TAB, 0xA1, 1055, 0, true, -3.6e9, 3.6e9, CTRL_NONE, -1, {}, true, false},
      {125, L"", TYPE_BOOL_TAB, 0x22, 1051, 2, false, 0, 0, CTRL_NONE, -1, {}, true, false},
      {123, L"Curvature", TYPE_FLOAT, 0xA1, 1051, 1, true, 0, 100, CTRL_SPINNER, 2, {1094, 1095}, false, false},
      {128, L"", TYPE_INT_TAB, 0x22, 0, 1, false, 0, 0, CTRL_NONE, -1, {}, true, false},
      {95, L"Phase", TYPE_FLOAT, 0xA1, 1051, 1, true, -100, 100, CTRL_SPINNER, 4, {1126, 1127}, false, false},
      {92, L"Limit_End", TYPE_FLOAT, 0xA1, 1051, 100, true, 0, 100, CTRL_SPINNER, 4, {1135, 1119}, false, false},
      {90, L"path_axis", TYPE_INT, 0x20, 1049, 2, false, 0, 0, CTRL_INT_COMBO, 1, {1129}, false, false},
      {130, L"", TYPE_BOOL_TAB, 0x20, 1136, 1, false, 0, 0, CTRL_NONE, -1, {}, true, false},
      {132, L"", TYPE_FLOAT_TAB, 0xA1, 0, 1, true, 1, 1e30, CTRL_NONE, -1, {}, true, false},
      {82, L"", TYPE_INODE_TAB, 0x1004, 1050, 0, false, 0, 0, CTRL_NONE, -1, {}, true, false},
      {80, L"", TYPE_INODE, 0x2020, 1045, 0, false, 0, 0, CTRL_NONE, -1, {}, true, false},
      {79, L"", TYPE_BOOL, 0x22, 1046, 0, false, 0, 0, CTRL_NONE, -1, {}, false, false},
      {77, L"", TYPE_BOOL, 0x22, 1188, 0, false, 0, 0, CTRL_CHECKBOX, 2, {1187}, true, false},
  };
  const ParamBlockDesc2& d = TressorParamsDesc();
  for (const DefRow& r : rows) {
    const ParamDef* p = d.GetParamDefByID(r.id);
    ASSERT_NE(p, nullptr) << r.id;
    EXPECT_EQ(p->internalName, r.internalName) << r.id;
    EXPECT_EQ(p->type, r.type) << r.id;
    EXPECT_EQ(p->flags, r.flags) << r.id;
    EXPECT_EQ(p->localNameID, r.nameString) << r.id;
    // Reduces a table type to its element type, so the FLOAT_TAB row 114 has its default of 100
    // compared through def.f just like a plain float. Node types match neither branch below; the 0
    // in their default column is filler.
    const int base = BaseType(r.type);
    if (base == TYPE_FLOAT) {
      EXPECT_FLOAT_EQ(p->def.f, static_cast<float>(r.def)) << r.id;
    }
    if (base == TYPE_INT || base == TYPE_BOOL) {
      // Booleans are read through the integer member, which is how the default 2 of the boolean
      // table 125 stays 2 and does not become 1.
      EXPECT_EQ(p->def.i, static_cast<int>(r.def)) << r.id;
    }
    EXPECT_EQ(p->hasRange, r.ranged) << r.id;
    if (r.ranged && base == TYPE_FLOAT) {
      // The bounds are narrowed to float before comparing, since values such as 1e30 and 3.6e9 are
      // stored as floats in the definition.
      EXPECT_FLOAT_EQ(p->rangeMin.f, static_cast<float>(r.lo)) << r.id;
      EXPECT_FLOAT_EQ(p->rangeMax.f, static_cast<float>(r.hi)) << r.id;
    }
    EXPECT_EQ(p->ui.kind, r.kind) << r.id;
    EXPECT_EQ(p->ui.map, r.map) << r.id;
    EXPECT_EQ(p->ui.controlIDs, r.controls) << r.id;
    EXPECT_EQ(p->accessor != nullptr, r.accessor) << r.id;
    EXPECT_EQ(p->dim != nullptr, r.densityDim) << r.id;
  }
  // Item strings, spinner scales and point defaults have no column in DefRow, so they are checked
  // by ID here. The order of the strings counts, because the vectors are compared element by
  // element.
  EXPECT_EQ(d.GetParamDefByID(pb_Orientation_Type)->ui.itemStrings, (std::vector<int>{1174, 1063, 1062}));
  EXPECT_EQ(d.GetParamDefByID(pb_Modulation_Type)->ui.itemStrings, (std::vector<int>{1116, 1117, 1118}));
  EXPECT_FLOAT_EQ(d.GetParamDefByID(pb_Modulation_X)->ui.scale, 0.5f);
  EXPECT_FLOAT_EQ(d.GetParamDefByID(pb_IconSize)->ui.scale, 0.2f);
  EXPECT_EQ(d.GetParamDefByID(pb_LockedScales)->def.p, Point3(100, 100, 100));
}

TEST_F(ParamsFixture, ANewBlockHoldsTheDefaults) {
  EXPECT_EQ(block->GetFloat(pb_IconSize), -1.0f);  // below its own range: creation replaces it
  EXPECT_EQ(block->GetInt(pb_Reserved_101), -2);
  // Block defaults are not the snapshot's initial values: the orientation type is 2 here, but 1 in
  // a TR_ParamReader made without a block.
  EXPECT_EQ(block->GetInt(pb_Orientation_Type), 2);
  EXPECT_EQ(block->GetInt(pb_Transform_Sources), 1);
  EXPECT_EQ(block->GetINode(pb_path), nullptr);
  for (const ParamDef& p : TressorParamsDesc().params)
    if (IsTabType(p.type)) {
      // Tables start with no elements, whatever default the definition gives; the next test sizes
      // its table with SetCount before writing.
      EXPECT_EQ(block->Count(p.id), 0) << p.id;
    }
}

TEST_F(ParamsFixture, AxisTwoSurvivesInABoolTable) {
  block->SetCount(pb_shape_axis, 3);
  // The arguments are ID, time, value, index: this stores axis 2 in element 0. Narrowing the
  // stored value to true or false would read back as 1 and lose the third axis.
  block->SetValue(pb_shape_axis, 0, 2, 0);
  block->SetValue(pb_shape_axis, 0, 1, 1);
  block->SetValue(pb_shape_axis, 0, 0, 2);
  EXPECT_EQ(block->GetInt(pb_shape_axis, 0, 0), 2);
  EXPECT_EQ(block->GetInt(pb_shape_axis, 0, 1), 1);
  EXPECT_EQ(block->GetInt(pb_shape_axis, 0, 2), 0);
}

TEST(ParamsBlock, DensityDimensionShowsWorldUnits) {
  DensityDimension* d = TheDensityDimension();
  EXPECT_EQ(d->DimensionType(), 8);
  // Conversion is one to one in both directions, so 12.5 in the block is also 12.5 in the control.
  EXPECT_EQ(d->Convert(12.5f), 12.5f);
  EXPECT_EQ(d->UnConvert(12.5f), 12.5f);
  EXPECT_EQ(d->GetDimScale(), 1.0f);
  EXPECT_TRUE(d->DimensionName().isNull());
  EXPECT_TRUE(TheParamsAccessor()->GetLocalName(nullptr, 0, 0).isNull());
}

}  // namespace
