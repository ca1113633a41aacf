#pragma once
// What a render passes to the handlers of the frame it is about to render.

#include "host/base/time.h"

struct RenderGlobalContext {
  TimeValue time = 0;
};
