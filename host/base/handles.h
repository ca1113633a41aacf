#pragma once
// Opaque handles of the host's windowing services, held by plug-in records before the
// window service exists for them.

#include "host/base/hwnd.h"

class INode;
class IParamBlock2;
