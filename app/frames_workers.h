#pragma once
// How many worker processes a frames run takes (app/worker_processes.h).
//
// A worker costs: it is forked, the pages it writes are copied, it syncs its own files, and
// the program already builds and writes each frame on every core. On a small run that costs
// more than the frames, so a run takes a worker only for enough work. The work is counted
// in knots, those the run's first frame makes (a frame's knots are built and written, and
// the union view's pass bounds them), plus kFileWork for each file (made, synced and named).
//
// The figures, measured with `tressor frames` on 15 cores at a load of 6 to 24 (other
// builds and tests beside): in one process a frame builds and writes about 16 000 knots a
// millisecond; a file costs 0.3 ms more on a quiet disk and 3 ms on a busy one, nearly all
// of it its sync, which workers do side by side (counted as about 1.2 ms); a worker's
// start, pages and sync cost 0.5 to 1 ms, plus some 3 ms for a pass on workers at all, and
// workers win from about 20 ms of work on. A few large frames gain nothing from workers
// either: the program's own process builds and writes each of them on every core, and
// workers of two frames each lost 30 to 50% against it on frames of 200 000 knots, while
// four each won 10 to 20%. So each worker takes at least kLeastWorkerWork (about 15 ms)
// and kLeastWorkerFrames frames, and a run with less than twice either runs in the
// program's own process.
//
// The memory budget (host/base/memory_budget.h) is shared out: each of N workers has 1/N of
// it, so that together they stay within it. A worker's share holds at least kFramesInShare
// frames of the size of the first one (a frame is made once the one before has given its
// memory back; the second is room for frames that grow). A later frame that outgrows a
// worker's share is refused as beyond the budget, where one process, with all of it, might
// make it.

#include <cstdint>

#include "app/export/build_result.h"

namespace tressor {

inline constexpr uint64_t kFileWork = 20000;           // knots
inline constexpr uint64_t kLeastWorkerWork = 240000;   // knots
inline constexpr long long kLeastWorkerFrames = 4;
inline constexpr uint64_t kFramesInShare = 2;

// What the workers are chosen by.
struct FramesWork {
  long long viewFrames = 0;     // frames of the union view's pass
  long long fileFrames = 0;     // frames written
  uint64_t frameKnots = 0;      // the knots one frame makes
  uint64_t frameBytes = 0;      // the budget one frame's outputs hold
  uint64_t memoryLimit = 0;     // the budget of the run
};

// The workers for `work`, at most `jobs` and one a frame; 1: the run in this process.
// With `sized`, the work chooses too (each worker takes kLeastWorkerWork and
// kLeastWorkerFrames); without, up to `jobs` run, as many as the memory budget holds.
unsigned FramesWorkers(const FramesWork& work, unsigned jobs, bool sized);

// The knots of every object's output.
uint64_t KnotsOf(const BuildResult& result);

}  // namespace tressor
