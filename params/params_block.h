#pragma once
// The description of the block "params": every setting of a Tressor object.

#include <string>

#include "host/paramblock/param_desc.h"

// The one description, built on first use.
ParamBlockDesc2& TressorParamsDesc();

// The name of a parameter as the block's table lists it. Scripts reach parameters by their
// internal names, some of which are empty; files and tools use these names, which never are.
const wchar_t* ParamTableName(ParamID id);
// The ID of the parameter with that table name, or -1.
ParamID ParamIDFromTableName(const std::wstring& name);
