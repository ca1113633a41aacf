#pragma once
// Opaque handles of the host's windowing services, held by plug-in records before the
// window service exists for them.

class HostWindow;
using HWND = HostWindow*;

class INode;
class IParamBlock2;
