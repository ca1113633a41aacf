#include "plugin/strings.h"

#include <string_view>

// The string table, embedded by the build from resources/strings.tsv.
extern const unsigned char kTressorStrings[];
extern const unsigned long kTressorStringsSize;

namespace {

HINSTANCE module = nullptr;
char16_t buffer[256];

}  // namespace

HINSTANCE TressorModule() { return module; }

bool TressorAttach() {
  if (module == nullptr) {
    std::string_view table(reinterpret_cast<const char*>(kTressorStrings), kTressorStringsSize);
    module = RegisterModuleResources(L"Tressor", table);
  }
  return module != nullptr;
}

const char16_t* GetString(int id) {
  if (module == nullptr) return nullptr;
  if (LoadStringW(module, id, buffer, 256) == 0) return nullptr;
  return buffer;
}

std::wstring GetWString(int id) { return WideFromUtf16(GetString(id)); }
