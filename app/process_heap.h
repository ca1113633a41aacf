#pragma once
// How the program's heap grows, set once at start-up before any thread is started.

namespace tressor {

// A build fills its copies on worker threads, each allocating from its own part of the C
// library's heap. That part grows a page range at a time, one system call each, and those
// calls queue on the process's one address-space lock behind every other thread's page
// faults: at a thousand copies of 400 knots on 15 cores they took a fifth of the build's
// processor time. Each part is therefore made writable kHeapPad at a time when it is set up
// (address space only: the pages are not touched until used, nor counted as memory in use).
// The main part keeps up to kHeapPad free when it shrinks, which a short-lived program never
// misses.
inline constexpr long kHeapPad = 16L << 20;
void TuneHeapForBuilds();

}  // namespace tressor
