#pragma once
// The library's entry points, as the host's plug-in loader calls them.

#include "host/registry/plugin_registry.h"

extern "C" {
const wchar_t* LibDescription();
int LibNumberClasses();
ClassDesc* LibClassDesc(int i);
unsigned long LibVersion();
int LibInitialize();
int LibShutdown();
}

// The exports gathered for the host's registry; taking them attaches the library.
PluginExports TressorExports();
