// How many worker processes a frames run takes: by its work, its frames and its memory.

#include <gtest/gtest.h>

#include <limits>

#include "app/frames_workers.h"

namespace {

using tressor::FramesWork;

// Each row gives one run's work and a jobs number to FramesWorkers and expects an exact process
// count, so a changed threshold shows up in the row that depends on it. The count is never below
// 1, even with no frames or a frame larger than the budget.
TEST(FramesWorkers, TakeWorkersForEnoughWorkWithinTheFramesAndTheMemoryBudget) {
  // The 64-bit type matters: 8 * kGiB is 2^33, too large for 32 bits.
  constexpr uint64_t kGiB = uint64_t{1} << 30, kMost = std::numeric_limits<uint64_t>::max();
  struct Case {
    const char* what;
    // The memory rows fit two frames a worker: at 1 GiB a frame, 4 GiB gives 2 workers and 3 GiB
    // gives 1. Zero bytes a frame lifts this bound.
    FramesWork work;  // view frames, files, knots a frame, bytes a frame, budget
    unsigned jobs;
    // When true, jobs is only a ceiling and the work decides: three small frames get 1 of 15. When
    // false, they get all 3 jobs asked for.
    bool sized;
    // Thirty pictures at four a worker give 7, rounded down.
    unsigned workers;
  } cases[] = {
      {"a few small frames", {3, 3, 160, 4096, 8 * kGiB}, 15, true, 1},
      {"many small frames: the files' work", {0, 100, 160, 4096, 8 * kGiB}, 15, true, 8},
      {"thirty middling pictures", {30, 30, 20000, 1 << 20, 8 * kGiB}, 15, true, 7},
      {"a long run of large frames", {1000, 1000, 200000, 1 << 24, 8 * kGiB}, 15, true, 15},
      {"a few large frames: too few to share", {4, 4, 1000000, 1 << 24, 8 * kGiB}, 15, true, 1},
      {"eight large frames: four a worker", {8, 8, 1000000, 1 << 24, 8 * kGiB}, 15, true, 2},
      {"one frame", {1, 1, 1000000, 1 << 24, 8 * kGiB}, 15, true, 1},
      {"no frame (an empty shard)", {0, 0, 0, 0, 8 * kGiB}, 15, true, 1},
      {"the budget holds two workers' frames", {100, 100, 200000, kGiB, 4 * kGiB}, 15, true, 2},
      {"the budget holds one worker's frames", {100, 100, 200000, kGiB, 3 * kGiB}, 15, true, 1},
      {"a frame larger than the budget: one process", {100, 100, 200000, 8 * kGiB, 4 * kGiB}, 15, true, 1},
      {"no reservation: no bound from the budget", {100, 100, 200000, 0, 1}, 15, true, 15},
      {"jobs given: small runs fork too", {3, 3, 160, 4096, 8 * kGiB}, 3, false, 3},
      {"jobs given: one a frame", {0, 2, 160, 4096, 8 * kGiB}, 64, false, 2},
      {"jobs given: the budget still bounds", {100, 100, 160, kGiB, 4 * kGiB}, 64, false, 2},
      {"work beyond counting", {1, 1000000, kMost, 1, kMost}, 7, true, 7},
  };
  for (const Case& c : cases) EXPECT_EQ(tressor::FramesWorkers(c.work, c.jobs, c.sized), c.workers) << c.what;
}

}  // namespace
