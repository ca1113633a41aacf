/*
 * Keeps the loaded libraries and one flat list of their classes, which lookup and creation search.
 * Load gathers a library's classes in a local list and commits them only when all are described,
 * so a failed load leaves the registry as it was. The class descriptors stay the property of the
 * libraries; the registry never deletes them.
 */
#include "host/registry/plugin_registry.h"

bool PluginRegistry::Load(const PluginExports& lib, std::string* error) {
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return false;
  };
  if (!lib.LibDescription || !lib.LibNumberClasses || !lib.LibClassDesc || !lib.LibVersion || !lib.LibInitialize ||
      !lib.LibShutdown)
    return fail("the library does not export every entry point");
  // Checked before LibInitialize, so a library built for another host version is not initialised
  // and needs no LibShutdown.
  if (lib.LibVersion() != kHostApiVersion) return fail("the library was built for another host version");
  if (!lib.LibInitialize()) return fail("the library failed to initialise");
  std::vector<ClassDesc*> found;
  const int n = lib.LibNumberClasses();
  for (int i = 0; i < n; ++i) {
    ClassDesc* cd = lib.LibClassDesc(i);
    if (cd == nullptr) {
      lib.LibShutdown();
      return fail("the library lists a class it does not describe");
    }
    found.push_back(cd);
  }
  libraries_.push_back(lib);
  classes_.insert(classes_.end(), found.begin(), found.end());
  return true;
}

void PluginRegistry::UnloadAll() {
  // Shuts down in reverse order of loading, so a library goes before those that were already there
  // when it was loaded.
  for (auto it = libraries_.rbegin(); it != libraries_.rend(); ++it) it->LibShutdown();
  libraries_.clear();
  classes_.clear();
}

ClassDesc* PluginRegistry::GetClass(int i) const {
  return i >= 0 && i < NumClasses() ? classes_[static_cast<size_t>(i)] : nullptr;
}

ClassDesc* PluginRegistry::FindClass(SClass_ID super, Class_ID id) const {
  // When two libraries offer the same pair of IDs, the one loaded first is found.
  for (ClassDesc* cd : classes_)
    if (cd->SuperClassID() == super && cd->ClassID() == id) return cd;
  return nullptr;
}

ReferenceTarget* PluginRegistry::Create(SClass_ID super, Class_ID id, bool loading) const {
  ClassDesc* cd = FindClass(super, id);
  return cd ? cd->Create(loading) : nullptr;
}

PluginRegistry& ThePluginRegistry() {
  static PluginRegistry registry;
  return registry;
}
