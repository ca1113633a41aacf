#pragma once
// Opaque handles of the host's window system. A window handle names a window of the host's
// window model (or none: null); nothing outside that model looks behind it.

using HWND = struct HWND__*;
using HCURSOR = struct HCURSOR__*;
