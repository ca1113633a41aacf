/*
 * Describes the plugin's class to the host: the descriptor registers the parameter block's
 * description when built and makes a new object on request.
 */
#include "plugin/class_desc.h"

#include "params/params_block.h"
#include "plugin/strings.h"
#include "plugin/tressor.h"

TressorClassDesc::TressorClassDesc() { AddParamBlockDesc(&TressorParamsDesc()); }

ReferenceTarget* TressorClassDesc::Create(bool) { return new Tressor(); }

const wchar_t* TressorClassDesc::ClassName() {
  // Held in a member so that the returned pointer outlives this call; the next call overwrites it.
  className_ = GetWString(3);
  return className_.c_str();
}

const wchar_t* TressorClassDesc::Category() {
  category_ = GetWString(2);
  return category_.c_str();
}

HINSTANCE TressorClassDesc::HInstance() { return TressorModule(); }

TressorClassDesc* GetTressorDesc() {
  static TressorClassDesc desc;
  return &desc;
}
