#pragma once
// The edge of every command: what a command does not handle itself ends here as a message
// and an exit status, never as an abort.
//
// A command reports the faults it expects (bad input: status 2; an output that cannot be
// written: status 1). Any other exception reaching the edge is an internal error: status 1
// and one line on standard error, "tressor: out of memory: ..." for an allocation that
// failed, "tressor: internal error: WHAT" for anything else. No output is left behind:
// outputs take their names only when committed, and the unwinding on the way here removes
// their temporaries.

#include <functional>

namespace tressor {

int RunAtEdge(const std::function<int()>& command);

// Ends the process with `status` once its command is over: the standard streams are flushed,
// and what the system takes back anyway (the scene, the pools' threads and buffers) is left to
// it, not freed piece by piece; the command has committed or removed its outputs by then. A
// build with a sanitizer exits the ordinary way, so that its leak check still runs.
[[noreturn]] void ExitAfterCommand(int status);

}  // namespace tressor
