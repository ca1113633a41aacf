#pragma once
// ZR_NotifyMgr: the reference maker that watches one scene node for its snapshot record.

#include "host/reference.h"

class ZR_NotifyMgr : public ReferenceMaker {
 public:
  ZR_NotifyMgr() = default;
  ~ZR_NotifyMgr() override = default;
  WStr ClassName() const override { return WStr(L"ReferenceMaker"); }
};
