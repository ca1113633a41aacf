/*
 * Holds one table of parameter rows and turns it into the block description the host works from.
 * Each row gives a parameter's type, default, limits, control and hooks; a conversion step copies
 * the rows into host definitions, and the description takes these together with the list of
 * rollouts. The name lookups read the rows directly, so they also find parameters whose internal
 * name is left empty. Everything is built on first use and then shared by all objects, so no value
 * of a single object may be kept here.
 */
#include "params/params_block.h"

#include <limits>

#include "params/param_ids.h"
#include "params/params_accessor.h"

// One accessor can serve every object because it keeps no state: its methods find the object
// through the `owner` argument of each call. The pointer refers to a function static, so callers
// must not delete it.
paramsPBAccessor* TheParamsAccessor() {
  static paramsPBAccessor accessor;
  return &accessor;
}

// Shared in the same way. It holds no scale of its own, since each conversion goes to stdWorldDim
// at the moment of the call.
DensityDimension* TheDensityDimension() {
  static DensityDimension dim;
  return &dim;
}

namespace {

// Stands in for "no practical limit" in float rows. An integer row must not use it: Definitions
// casts integer bounds to int, and 1e30 does not fit.
constexpr float kHuge = 1e30f;  // the float nearest to 10^30

// The rows are filled by position, so a field added, removed or moved here means changing every
// row of the table as well.
struct Row {
  ParamID id;
  const wchar_t* name;  // as the table lists it
  bool scriptName;      // the internal name is the name; otherwise it is empty
  int type;
  uint32_t flags;
  int nameString;
  PB2Value def;
  bool ranged;
  // Copied into the definition even when `ranged` is false, where the rows leave both at 0. The
  // pair means a limit only together with the flag.
  float lo, hi;
  ParamUIDesc ui;
  // Attaches the shared accessor. A case in paramsPBAccessor::Set needs true here, but true alone
  // causes no reaction: SizeX has it and falls through to the default case there.
  bool accessor;
  bool densityDim;
};

PB2Value F(float f) { PB2Value v; v.f = f; return v; }
PB2Value I(int i) { PB2Value v; v.i = i; return v; }
PB2Value P(float x, float y, float z) { PB2Value v; v.p = Point3(x, y, z); return v; }
PB2Value N() { return PB2Value(); }

// For parameters that get no control from the block, such as the per-node tables.
ParamUIDesc None() { return ParamUIDesc(); }
// The map must be one of those listed in TressorParamsDesc. Density, for example, passes map 2,
// edit 1041 and spinner 1042, which puts the pair on the Distribution rollout.
ParamUIDesc Spinner(MapID map, int edit, int spin, float step) { return ParamUIDesc{map, CTRL_SPINNER, {edit, spin}, step, {}}; }
ParamUIDesc Check(MapID map, int id) { return ParamUIDesc{map, CTRL_CHECKBOX, {id}, 0.0f, {}}; }
ParamUIDesc Combo(MapID map, int id, std::vector<int> items) { return ParamUIDesc{map, CTRL_INT_COMBO, {id}, 0.0f, std::move(items)}; }

// The 53 parameters in declaration order.
const std::vector<Row>& Rows() {
  // These defaults are separate from the initial values in ZR_flow_values, which hold until a
  // refresh reads the block. Curvature, for instance, is 1 here and 2 there, so changing one does
  // not change the other.
  static const std::vector<Row> rows = {
      {pb_IconSize, L"IconSize", true, TYPE_FLOAT, 0x20, 0, F(-1.0f), true, 0.0f, 1e7f, Spinner(3, 1142, 1143, 0.2f), true, true},
      {pb_SelectedNodeIndex, L"SelectedNodeIndex", true, TYPE_INT, 0x20, 0, I(-1), false, 0, 0, None(), true, false},
      {pb_Reserved_101, L"Reserved_101", false, TYPE_INT, 0x20, 0, I(-2), false, 0, 0, None(), false, false},
      {pb_Reserved_102, L"Reserved_102", false, TYPE_INT, 0x20, 0, I(-1), false, 0, 0, None(), false, false},
      {pb_Reserved_103, L"Reserved_103", false, TYPE_BOOL, 0x20, 0, I(0), false, 0, 0, None(), false, false},
      {pb_path, L"path", true, TYPE_INODE, 0x2020, 1045, N(), false, 0, 0, None(), true, false},
      {pb_LinkToSpline, L"LinkToSpline", true, TYPE_BOOL, 0x22, 1046, I(0), false, 0, 0, None(), true, false},
      {pb_SameShapeAxis, L"SameShapeAxis", false, TYPE_BOOL, 0x22, 1046, I(0), false, 0, 0, Check(0, 1096), true, false},
      {pb_Count, L"Count", true, TYPE_INT, 0x22, 1047, I(0), true, 0, 10000, None(), false, false},
      {pb_Density, L"Density", true, TYPE_FLOAT, 0x22, 1048, F(0.0f), true, 0, 10000, Spinner(2, 1041, 1042, 1.0f), false, true},
      {pb_Filling, L"Filling", true, TYPE_INT, 0x20, 1049, I(0), false, 0, 0, None(), false, false},
      {pb_Orientation_Type, L"Orientation_Type", false, TYPE_INT, 0x22, 1051, I(2), false, 0, 0, Combo(1, 1015, {1174, 1063, 1062}), false, false},
      {pb_NodeOrder, L"NodeOrder", false, TYPE_INT_TAB, 0x22, 1051, I(-1), false, 0, 0, None(), true, false},
      {pb_NodeList, L"NodeList", true, TYPE_INODE_TAB, 0x1004, 1050, N(), false, 0, 0, None(), true, false},
      {pb_SizeX, L"SizeX", true, TYPE_FLOAT_TAB, 0xA1, 1077, F(100.0f), true, -kHuge, kHuge, None(), true, false},
      {pb_SizeY, L"SizeY", true, TYPE_FLOAT_TAB, 0xA1, 1078, F(100.0f), true, -kHuge, kHuge, None(), true, false},
      {pb_SizeZ, L"SizeZ", true, TYPE_FLOAT_TAB, 0xA1, 1079, F(100.0f), true, -kHuge, kHuge, None(), true, false},
      {pb_OffsetX, L"OffsetX", true, TYPE_FLOAT_TAB, 0xA1, 1052, F(0.0f), true, -kHuge, kHuge, None(), true, false},
      {pb_OffsetY, L"OffsetY", true, TYPE_FLOAT_TAB, 0xA1, 1053, F(0.0f), true, -kHuge, kHuge, None(), true, false},
      {pb_OffsetZ, L"OffsetZ", true, TYPE_FLOAT_TAB, 0xA1, 1054, F(0.0f), true, -kHuge, kHuge, None(), true, false},
      {pb_RotationX, L"RotationX", true, TYPE_FLOAT_TAB, 0xA1, 1055, F(0.0f), true, -3.6e9f, 3.6e9f, None(), true, false},
      {pb_RotationY, L"RotationY", true, TYPE_FLOAT_TAB, 0xA1, 1056, F(0.0f), true, -3.6e9f, 3.6e9f, None(), true, false},
      {pb_RotationZ, L"RotationZ", true, TYPE_FLOAT_TAB, 0xA1, 1057, F(0.0f), true, -3.6e9f, 3.6e9f, None(), true, false},
      {pb_shape_axis, L"shape_axis", false, TYPE_BOOL_TAB, 0x22, 1051, I(2), false, 0, 0, None(), true, false},
      {pb_Reserved_124, L"Reserved_124", false, TYPE_BOOL_TAB, 0x22, 1051, I(0), false, 0, 0, None(), true, false},
      {pb_Reverse, L"Reverse", false, TYPE_BOOL_TAB, 0x22, 1051, I(0), false, 0, 0, None(), true, false},
      {pb_PivotPosition, L"PivotPosition", false, TYPE_INT_TAB, 0x22, 1051, I(4), false, 0, 0, None(), true, false},
      {pb_Curvature, L"Curvature", true, TYPE_FLOAT, 0xA1, 1051, F(1.0f), true, 0, 100, Spinner(2, 1094, 1095, 0.05f), false, false},
      {pb_PivotType, L"PivotType", false, TYPE_INT_TAB, 0x22, 0, I(1), false, 0, 0, None(), true, false},
      {pb_Amplitude, L"Amplitude", true, TYPE_FLOAT, 0xA1, 1051, F(100.0f), true, 0, 100, Spinner(2, 1106, 1107, 0.05f), false, false},
      {pb_Modulation_Type, L"Modulation_Type", true, TYPE_INT, 0x20, 1049, I(0), false, 0, 0, Combo(4, 1109, {1116, 1117, 1118}), false, false},
      {pb_Modulation_Frequency, L"Modulation_Frequency", true, TYPE_FLOAT, 0xA1, 1051, F(1.0f), true, 0, 10000, Spinner(4, 1111, 1112, 0.05f), false, false},
      {pb_Modulation_Amplitude, L"Modulation_Amplitude", true, TYPE_FLOAT, 0xA1, 1051, F(0.0f), true, -100, 100, Spinner(4, 1114, 1115, 0.05f), false, false},
      {pb_Modulation_On, L"Modulation_On", false, TYPE_BOOL, 0x22, 1046, I(0), false, 0, 0, Check(4, 1160), true, false},
      {pb_Phase, L"Phase", true, TYPE_FLOAT, 0xA1, 1051, F(1.0f), true, -100, 100, Spinner(4, 1126, 1127, 0.05f), false, false},
      {pb_Reserved_94, L"Reserved_94", false, TYPE_FLOAT, 0xA1, 1051, F(0.0f), true, 0, 1000, None(), false, false},
      {pb_Limit_Start, L"Limit_Start", true, TYPE_FLOAT, 0xA1, 1051, F(0.0f), true, 0, 100, Spinner(4, 1120, 1121, 0.05f), false, false},
      {pb_Limit_End, L"Limit_End", true, TYPE_FLOAT, 0xA1, 1051, F(100.0f), true, 0, 100, Spinner(4, 1135, 1119, 0.05f), false, false},
      {pb_path_axis, L"path_axis", true, TYPE_INT, 0x20, 1049, I(2), false, 0, 0, Combo(1, 1129, {1101, 1102, 1103}), false, false},
      {pb_LockScale, L"LockScale", false, TYPE_BOOL_TAB, 0x20, 1136, I(1), false, 0, 0, None(), true, false},
      {pb_LockedScales, L"LockedScales", true, TYPE_POINT3_TAB, 0, 1137, P(100, 100, 100), false, 0, 0, None(), true, false},
      {pb_Modulation_X, L"Modulation_X", false, TYPE_FLOAT, 0xA1, 0, F(100.0f), true, 0, 100, Spinner(4, 1165, 1166, 0.5f), true, false},
      {pb_Modulation_Y, L"Modulation_Y", false, TYPE_FLOAT, 0xA1, 0, F(100.0f), true, 0, 100, Spinner(4, 1168, 1169, 0.5f), true, false},
      {pb_Modulation_Z, L"Modulation_Z", false, TYPE_FLOAT, 0xA1, 0, F(100.0f), true, 0, 100, Spinner(4, 1171, 1172, 0.5f), true, false},
      {pb_PivotVertex, L"PivotVertex", false, TYPE_FLOAT_TAB, 0xA1, 0, F(1.0f), true, 1, kHuge, None(), true, false},
      {pb_NodeDisabled, L"NodeDisabled", false, TYPE_BOOL_TAB, 0x22, 1051, I(0), false, 0, 0, None(), true, false},
      {pb_Transform_Sources, L"Transform_Sources", false, TYPE_BOOL, 0x22, 1176, I(1), false, 0, 0, Check(2, 1175), true, false},
      {pb_ExplodeNodes, L"ExplodeNodes", false, TYPE_INODE_TAB, 0x1004, 1050, N(), false, 0, 0, None(), true, false},
      {pb_Exact_Spacing, L"Exact_Spacing", false, TYPE_BOOL, 0x22, 1182, I(1), false, 0, 0, Check(2, 1181), true, false},
      {pb_ExplodeGroup, L"ExplodeGroup", false, TYPE_INODE, 0x2020, 1045, N(), false, 0, 0, None(), true, false},
      {pb_SamePivot, L"SamePivot", false, TYPE_BOOL, 0x22, 1046, I(0), false, 0, 0, None(), false, false},
      {pb_No_Gaps, L"No_Gaps", false, TYPE_BOOL, 0x22, 1186, I(0), false, 0, 0, Check(2, 1185), true, false},
      {pb_Flow_Off, L"Flow_Off", false, TYPE_BOOL, 0x22, 1188, I(0), false, 0, 0, Check(2, 1187), true, false},
  };
  return rows;
}

std::vector<ParamDef> Definitions() {
  std::vector<ParamDef> defs;
  for (const Row& r : Rows()) {
    ParamDef d;
    d.id = r.id;
    // An empty internal name hides the parameter from lookup by script name; NodeOrder is one such
    // row, and ParamIDFromTableName still finds it.
    d.internalName = r.scriptName ? r.name : L"";
    d.type = r.type;
    d.flags = r.flags;
    d.localNameID = r.nameString;
    d.def = r.def;
    d.hasRange = r.ranged;
    d.rangeMin.f = r.lo;
    d.rangeMax.f = r.hi;
    // Integer and boolean bounds belong in the integer member, so they are written after the float
    // ones and have the last word. Count gets 0 and 10000 this way. BaseType lets the per-node
    // tables follow the same rule as single values.
    if (BaseType(r.type) == TYPE_INT || BaseType(r.type) == TYPE_BOOL) {
      d.rangeMin.i = static_cast<int>(r.lo);
      d.rangeMax.i = static_cast<int>(r.hi);
    }
    d.ui = r.ui;
    // Both pointers are borrowed from the function statics above; a definition owns neither.
    d.accessor = r.accessor ? TheParamsAccessor() : nullptr;
    d.dim = r.densityDim ? TheDensityDimension() : nullptr;
    defs.push_back(d);
  }
  return defs;
}

}  // namespace

// The arguments are evaluated before the description is constructed, so the rows, the accessor and
// the dimension already exist by then. Being finished earlier, they are also destroyed later, and
// the pointers inside the description stay valid for its whole life.
ParamBlockDesc2& TressorParamsDesc() {
  // Block 0 "params", version 1, reference 1 of the object; flags 0x226: made automatically
  // with the object, versioned, with automatic rollouts on several maps.
  static ParamBlockDesc2 desc(kParamsBlockID, L"params", 0, nullptr, 0x226, 1, kParamsBlockRef,
                              {
                                  {0, 101, 4, 0, 0, nullptr},  // Shapes
                                  {1, 107, 46, 0, 0, nullptr},  // Path
                                  {2, 108, 47, 0, 0, nullptr},  // Distribution
                                  {4, 109, 51, 0, 0, nullptr},  // Modulation
                                  {3, 106, 48, 0, 0, nullptr},  // Transform
                                  {6, 103, 50, 0, 0, nullptr},  // About
                              },
                              Definitions());
  return desc;
}

// The result points to a string literal, so it stays valid and must not be freed. An ID without a
// row gives null, which callers have to check before building a string from it.
const wchar_t* ParamTableName(ParamID id) {
  for (const Row& r : Rows())
    if (r.id == id) return r.name;
  return nullptr;
}

// Compares the whole text with case, so "density" does not find Density. An empty name gives -1,
// as no row has an empty table name.
ParamID ParamIDFromTableName(const std::wstring& name) {
  for (const Row& r : Rows())
    if (name == r.name) return r.id;
  return -1;
}
