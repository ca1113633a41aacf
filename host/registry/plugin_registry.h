#pragma once
// Loading plug-in libraries: the host calls a library's exports, checks that it was built
// for this host, and lists and creates its classes.

#include <string>
#include <vector>

#include "host/registry/class_desc.h"

// The API version a library must answer from LibVersion: release 25000 in the upper 16
// bits, API number 62 in bits 8 to 15, revision 0.
inline constexpr unsigned long kHostApiVersion = 0x61A83E00ul;

struct PluginExports {
  const wchar_t* (*LibDescription)() = nullptr;
  int (*LibNumberClasses)() = nullptr;
  ClassDesc* (*LibClassDesc)(int i) = nullptr;
  unsigned long (*LibVersion)() = nullptr;
  int (*LibInitialize)() = nullptr;
  int (*LibShutdown)() = nullptr;
};

class PluginRegistry {
 public:
  ~PluginRegistry() { UnloadAll(); }

  // Loads a library: every export present, the version this host's, LibInitialize true.
  // On failure nothing is kept and `error` says why.
  bool Load(const PluginExports& lib, std::string* error = nullptr);
  // Calls LibShutdown of every loaded library and forgets their classes.
  void UnloadAll();

  int NumClasses() const { return static_cast<int>(classes_.size()); }
  ClassDesc* GetClass(int i) const;
  ClassDesc* FindClass(SClass_ID super, Class_ID id) const;
  // A new object of that class, or null when no loaded library offers it.
  ReferenceTarget* Create(SClass_ID super, Class_ID id, bool loading = false) const;

 private:
  std::vector<PluginExports> libraries_;
  std::vector<ClassDesc*> classes_;
};

// The host's one registry.
PluginRegistry& ThePluginRegistry();
