/*
 * Registers the embedded strings and dialog templates as one module and looks strings up in it by
 * ID. TressorAttach must succeed before GetString can find anything; the module handle and one
 * text buffer are shared by all callers.
 */
#include "plugin/strings.h"

#include <string_view>

#include "host/windows/dialog_template.h"

// The string table, embedded by the build from resources/strings.tsv.
extern const unsigned char kTressorStrings[];
extern const unsigned long kTressorStringsSize;
extern const unsigned char kTressorDialogs[];
extern const unsigned long kTressorDialogsSize;

namespace {

HINSTANCE module = nullptr;
char16_t buffer[256];

}  // namespace

HINSTANCE TressorModule() { return module; }

bool TressorAttach() {
  // Repeated calls register nothing more, while a failed registration leaves the handle null and
  // is tried again.
  if (module == nullptr) {
    std::string_view table(reinterpret_cast<const char*>(kTressorStrings), kTressorStringsSize);
    module = RegisterModuleResources(L"Tressor", table);
    // The dialog templates of the rollouts come with the strings.
    if (module != nullptr)
      RegisterModuleDialogs(module, std::string_view(reinterpret_cast<const char*>(kTressorDialogs), kTressorDialogsSize));
  }
  return module != nullptr;
}

const char16_t* GetString(int id) {
  if (module == nullptr) return nullptr;
  if (LoadStringW(module, id, buffer, 256) == 0) return nullptr;
  // Valid only until the next lookup; callers that keep the text must copy it.
  return buffer;
}

std::wstring GetWString(int id) { return WideFromUtf16(GetString(id)); }
