#pragma once
// Work spread over the cores: ParallelFor runs a function over the ranges of [0, n) on worker
// threads that the process keeps, the calling thread one of them.
//
// - WorkerThreads() threads take part, the calling thread counted: the usable cores (the
//   process's affinity mask where the system has one) unless SetWorkerThreads chose another
//   count. With one, everything runs on the calling thread.
// - Workers sleep between jobs and while the calling thread finishes: a busy machine loses no
//   core to a waiting thread.
// - One job at a time: a ParallelFor called while another runs (from another thread, or from
//   inside the function) runs on its own calling thread alone.
// - Ranges are claimed `grain` items at a time (at least 1), in no particular order. f must be
//   safe to run on several threads at once for disjoint ranges and must touch nothing shared
//   without its own synchronisation. The first exception f throws is rethrown on the calling
//   thread once no range is running any more; ranges not yet started then are not run.

#include <cstddef>
#include <functional>

// The cores the process may run on, at least 1.
unsigned UsableCores();
unsigned WorkerThreads();
// The threads of the next jobs; 0: UsableCores(). Meant for start-up and tests, not while a
// job runs.
void SetWorkerThreads(unsigned n);

void ParallelFor(size_t n, size_t grain, const std::function<void(size_t begin, size_t end)>& f);
// The same, the calling thread running `beside` first while the workers start on the ranges,
// then taking ranges too: for work of the caller's own that touches nothing f touches. Where
// the job runs on the calling thread alone, beside runs first, then the ranges. An exception
// from beside stops the job as one from f does; the first exception of either is rethrown.
void ParallelForBeside(size_t n, size_t grain, const std::function<void(size_t begin, size_t end)>& f,
                       const std::function<void()>& beside);
