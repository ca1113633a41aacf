#pragma once
// The one class the library offers, and its descriptor.

#include "host/registry/class_desc.h"

inline constexpr Class_ID TRESSOR_CLASS_ID{0x7923E1A5, 0xB24CA1AB};

class TressorClassDesc : public ClassDesc2 {
 public:
  TressorClassDesc();
  int IsPublic() override { return 1; }
  // Objects made for loading are built exactly like new ones; Load fills them.
  ReferenceTarget* Create(bool loading = false) override;
  const wchar_t* ClassName() override;
  const wchar_t* NonLocalizedClassName() override { return L"Tressor"; }
  const wchar_t* InternalName() override { return L"Tressor"; }
  SClass_ID SuperClassID() override { return SHAPE_CLASS_ID; }
  Class_ID ClassID() override { return TRESSOR_CLASS_ID; }
  const wchar_t* Category() override;
  HINSTANCE HInstance() override;

 private:
  std::wstring className_, category_;
};

TressorClassDesc* GetTressorDesc();
