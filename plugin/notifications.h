#pragma once
// The object's handlers of the host's scene notifications: one handler, registered with
// each object for each of its 13 codes, dispatching by code.

struct NotifyInfo;

void TressorNotify(void* param, NotifyInfo* info);
