#pragma once
// The library's string resources.

#include "host/base/resources.h"

// The library's module handle, set when the library is attached; null before.
HINSTANCE TressorModule();
// Attaching the library: hands its string table to the host and stores the module handle.
// Runs once; later calls do nothing. True when the handle is set.
bool TressorAttach();

// Loads string `id` into the one shared buffer of 256 UTF-16 units and returns it; null
// when the module is not attached or has no such string. The buffer is overwritten by the
// next lookup: copy the result at once.
const char16_t* GetString(int id);
// GetString copied into a wide string (empty when missing).
std::wstring GetWString(int id);
