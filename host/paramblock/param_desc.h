#pragma once
// The description of a parameter block: its identity, its rollout maps and one definition
// per parameter (ID, internal name, type, flags, default, range, control binding, accessor,
// dimension). Blocks (IParamBlock2) are made from a description.

#include <cstdint>
#include <string>
#include <vector>

#include "host/base/tab.h"
#include "host/base/time.h"
#include "host/core/reference.h"
#include "host/geometry/point3.h"

class INode;
class ClassDesc2;
class IParamBlock2;
class IParamMap2;
class ParamMap2UserDlgProc;

using ParamID = int;
using BlockID = int;
using MapID = int;

// Value types; a table type is its element type plus TYPE_TAB.
enum ParamType2 : int {
  TYPE_FLOAT = 0,
  TYPE_INT = 1,
  TYPE_POINT3 = 3,
  TYPE_BOOL = 4,
  TYPE_INODE = 17,
  TYPE_TAB = 0x800,
  TYPE_FLOAT_TAB = TYPE_FLOAT | TYPE_TAB,
  TYPE_INT_TAB = TYPE_INT | TYPE_TAB,
  TYPE_POINT3_TAB = TYPE_POINT3 | TYPE_TAB,
  TYPE_BOOL_TAB = TYPE_BOOL | TYPE_TAB,
  TYPE_INODE_TAB = TYPE_INODE | TYPE_TAB,
};
inline constexpr bool IsTabType(int type) { return (type & TYPE_TAB) != 0; }
inline constexpr int BaseType(int type) { return type & ~TYPE_TAB; }
// Node types as a block's owner sees them, with the host's variant bits.
inline constexpr bool IsNodeType(int type) {
  return type == 0x11 || type == 0x811 || type == 0x1811 || type == 0x2811;
}

// Parameter flags. Only the animatable bit changes what the block does; the others are
// kept as declared.
inline constexpr uint32_t P_ANIMATABLE = 0x01;

// One value of any parameter type; the parameter's type says which member counts.
// Ints and bools are both held in `i` (a bool table may hold 2).
struct PB2Value {
  float f = 0.0f;
  int i = 0;
  Point3 p;
  ReferenceTarget* n = nullptr;  // a node, held as its reference target (AsNode gives the node)
};

// Reactions to sets and table changes of the parameters it is attached to.
enum tab_changes : int {
  tab_append = 1,
  tab_delete = 2,
  tab_insert = 3,
  tab_setcount = 4,
};

class PBAccessor {
 public:
  virtual ~PBAccessor() = default;
  // After `id` (element `tabIndex` of a table) was set to `v` at t.
  virtual void Set(PB2Value& v, ReferenceMaker* owner, ParamID id, int tabIndex, TimeValue t) {
    (void)v; (void)owner; (void)id; (void)tabIndex; (void)t;
  }
  virtual void Get(PB2Value& v, ReferenceMaker* owner, ParamID id, int tabIndex, TimeValue t, Interval& valid) {
    (void)v; (void)owner; (void)id; (void)tabIndex; (void)t; (void)valid;
  }
  // After `count` elements changed at `tabIndex` (appended, deleted ...). The table itself
  // is not passed (null); read it through the block.
  virtual void TabChanged(tab_changes code, Tab<PB2Value>* tab, ReferenceMaker* owner, ParamID id, int tabIndex,
                          int count) {
    (void)code; (void)tab; (void)owner; (void)id; (void)tabIndex; (void)count;
  }
  virtual WStr GetLocalName(ReferenceMaker* owner, ParamID id, int tabIndex) {
    (void)owner; (void)id; (void)tabIndex;
    return WStr();
  }
};

// How a value is shown and entered in a control.
class ParamDimension {
 public:
  virtual ~ParamDimension() = default;
  virtual int DimensionType() { return 0; }
  virtual float Convert(float value) { return value; }    // stored -> shown
  virtual float UnConvert(float value) { return value; }  // shown -> stored
  virtual float GetDimScale() { return 1.0f; }
  virtual void SetDimScale(float) {}
  virtual WStr DimensionName() { return WStr(); }
};
// World units: values are shown as they are stored.
extern ParamDimension* stdWorldDim;

// Kinds of automatic control a parameter can be bound to.
enum ControlKind : int {
  CTRL_NONE = 0,
  CTRL_SPINNER = 1,      // an edit field and a spinner, float entry
  CTRL_CHECKBOX = 2,     // a single check box
  CTRL_INT_COMBO = 3,    // a combo box whose item index is the int value
};

struct ParamUIDesc {
  MapID map = -1;
  ControlKind kind = CTRL_NONE;
  std::vector<int> controlIDs;    // spinner: edit, spinner; others: one control
  float scale = 0.0f;             // spinner step
  std::vector<int> itemStrings;   // combo items, string IDs
};

struct ParamDef {
  ParamID id = 0;
  std::wstring internalName;
  int type = TYPE_FLOAT;
  uint32_t flags = 0;
  int localNameID = 0;  // string ID of the display name, 0 for none
  PB2Value def;
  bool hasRange = false;
  PB2Value rangeMin, rangeMax;
  ParamUIDesc ui;
  PBAccessor* accessor = nullptr;
  ParamDimension* dim = nullptr;

  bool Animatable() const { return (flags & P_ANIMATABLE) != 0; }
};

struct ParamMapDesc {
  MapID map = 0;
  int dialogTemplate = 0;
  int titleString = 0;
  uint32_t flagMask = 0;
  int rollupFlags = 0;
  ParamMap2UserDlgProc* dlgProc = nullptr;
};

class ParamBlockDesc2 {
 public:
  ParamBlockDesc2(BlockID id, std::wstring internalName, int localNameID, ClassDesc2* owner, uint16_t flags,
                  int version, int refNo, std::vector<ParamMapDesc> maps, std::vector<ParamDef> params);

  BlockID ID;
  std::wstring internalName;
  int localNameID;
  ClassDesc2* classDesc;
  uint16_t flags;
  int version;
  int refNo;  // the reference number of the block in its owner
  std::vector<ParamMapDesc> maps;  // in declared order
  std::vector<ParamDef> params;    // in declared order

  int Count() const { return static_cast<int>(params.size()); }
  int IDtoIndex(ParamID id) const;                      // -1 when unknown
  const ParamDef* GetParamDefByID(ParamID id) const;    // null when unknown
  // The definition with that internal name; names that are empty match nothing.
  const ParamDef* FindByName(const std::wstring& name) const;
  ParamMapDesc* GetMap(MapID map);
  // The procedure of a map's rollout (ParamMap2UserDlgProc, host/windows/param_map.h). When that
  // map's rollout is open, its map takes the procedure at once (and releases the one it
  // had); the next rollout of the map is made with it.
  void SetUserDlgProc(MapID map, ParamMap2UserDlgProc* proc);

 private:
  // Every read and write of a block looks its parameter up by ID: the index of each ID
  // (its first definition), from firstID_ on, made with the description. A lookup checks
  // the definition it finds, so definitions changed later are still found by a scan.
  std::vector<int> indexByID_;
  int firstID_ = 0;
};

// The open rollouts of parameter blocks, as the parameter maps (host/windows/param_map.h)
// know them. Blocks and descriptions sit below the window model, so the maps install
// their directory here when the first map is made; until then no rollout is open.
class ParamMapDirectory {
 public:
  virtual ~ParamMapDirectory() = default;
  // The open map `map` of `block`, null when none is open.
  virtual IParamMap2* Find(IParamBlock2* block, MapID map) = 0;
  // A description's procedure for `map` changed: the open map of that ID takes it.
  virtual void ProcChanged(ParamBlockDesc2* desc, MapID map, ParamMap2UserDlgProc* proc) = 0;
};
// Installs the directory (not owned; it must outlive every block). Null removes it.
void SetParamMapDirectory(ParamMapDirectory* directory);
ParamMapDirectory* GetParamMapDirectory();
