/*
 * Resolves parameters and rollout maps within a block description. The constructor builds a table
 * from ID to position once; lookups by ID try it first and fall back to scanning the definitions.
 * Setting a map's dialog procedure stores it in the description first and then tells the installed
 * directory, if there is one, so an open rollout can follow.
 */
#include "host/paramblock/param_desc.h"

#include <algorithm>


namespace {
ParamDimension worldDimension;
}  // namespace

ParamDimension* stdWorldDim = &worldDimension;

ParamBlockDesc2::ParamBlockDesc2(BlockID id, std::wstring name, int localName, ClassDesc2* owner, uint16_t f,
                                 int v, int ref, std::vector<ParamMapDesc> m, std::vector<ParamDef> p)
    : ID(id), internalName(std::move(name)), localNameID(localName), classDesc(owner), flags(f), version(v),
      refNo(ref), maps(std::move(m)), params(std::move(p)) {
  if (params.empty()) return;
  int lo = params[0].id, hi = params[0].id;
  for (const ParamDef& d : params) {
    lo = std::min<int>(lo, d.id);
    hi = std::max<int>(hi, d.id);
  }
  constexpr int kMaxSpan = 1 << 16;
  if (hi - lo >= kMaxSpan) return;  // sparse IDs: found by the scan
  firstID_ = lo;
  indexByID_.assign(static_cast<size_t>(hi - lo + 1), -1);
  // Runs backwards so that the first definition of a repeated ID is written last and wins: IDs 3,
  // 5, 3 give lo 3 and the table 0, -1, 1.
  for (int i = Count() - 1; i >= 0; --i) indexByID_[static_cast<size_t>(params[static_cast<size_t>(i)].id - lo)] = i;
}

int ParamBlockDesc2::IDtoIndex(ParamID id) const {
  const long slot = static_cast<long>(id) - firstID_;
  if (slot >= 0 && slot < static_cast<long>(indexByID_.size())) {
    const int i = indexByID_[static_cast<size_t>(slot)];
    // The table is only a hint, since params is public and may have changed: a stale entry fails
    // this test and the scan below decides.
    if (i >= 0 && i < Count() && params[static_cast<size_t>(i)].id == id) return i;
  }
  for (int i = 0; i < Count(); ++i)
    if (params[static_cast<size_t>(i)].id == id) return i;
  return -1;
}

const ParamDef* ParamBlockDesc2::GetParamDefByID(ParamID id) const {
  int i = IDtoIndex(id);
  // Points into params, so adding or removing definitions can leave the pointer dangling.
  return i < 0 ? nullptr : &params[static_cast<size_t>(i)];
}

const ParamDef* ParamBlockDesc2::FindByName(const std::wstring& name) const {
  if (name.empty()) return nullptr;
  for (const ParamDef& d : params)
    if (d.internalName == name) return &d;
  return nullptr;
}

ParamMapDesc* ParamBlockDesc2::GetMap(MapID map) {
  for (ParamMapDesc& m : maps)
    if (m.map == map) return &m;
  return nullptr;
}

void ParamBlockDesc2::SetUserDlgProc(MapID map, ParamMap2UserDlgProc* proc) {
  ParamMapDesc* m = GetMap(map);
  if (m == nullptr) return;
  m->dlgProc = proc;
  if (ParamMapDirectory* maps = GetParamMapDirectory()) maps->ProcChanged(this, map, proc);
}

namespace {
ParamMapDirectory* gParamMaps = nullptr;
}  // namespace

void SetParamMapDirectory(ParamMapDirectory* directory) { gParamMaps = directory; }
ParamMapDirectory* GetParamMapDirectory() { return gParamMaps; }
