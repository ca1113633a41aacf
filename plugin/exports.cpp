/*
 * Hands the host one class descriptor, a description and the API version, and installs the explode
 * service on initialization. TressorExports attaches the string resources first, because
 * LibDescription returns null without them.
 */
#include "plugin/exports.h"

#include <string>

#include "plugin/class_desc.h"
#include "plugin/explode.h"
#include "plugin/strings.h"

namespace {
std::wstring description;
}  // namespace

extern "C" {

const wchar_t* LibDescription() {
  const char16_t* s = GetString(1);
  if (s == nullptr) return nullptr;
  // Copied because GetString's buffer is overwritten by later lookups; the returned pointer holds
  // until the next call here.
  description = WideFromUtf16(s);
  return description.c_str();
}

int LibNumberClasses() { return 1; }

ClassDesc* LibClassDesc(int i) { return i == 0 ? GetTressorDesc() : nullptr; }

unsigned long LibVersion() { return kHostApiVersion; }

// The explode buttons of the Distribution rollout reach the plug-in's explode tool.
int LibInitialize() {
  InstallExplodeService();
  return 1;
}

int LibShutdown() { return 1; }

}  // extern "C"

PluginExports TressorExports() {
  TressorAttach();
  return PluginExports{&LibDescription, &LibNumberClasses, &LibClassDesc, &LibVersion, &LibInitialize, &LibShutdown};
}
