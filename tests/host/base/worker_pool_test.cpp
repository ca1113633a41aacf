// The worker pool: every item of a job runs exactly once on any thread count, jobs follow one
// another without losing or repeating work, a failure comes back to the caller, and a job
// started from inside a job runs on its own thread, and the caller's task beside a job runs once.

#include "host/base/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

struct Threads {
  explicit Threads(unsigned n) { SetWorkerThreads(n); }
  ~Threads() { SetWorkerThreads(0); }
};

TEST(WorkerPool, EveryItemRunsOnceOnAnyThreadCount) {
  struct Case {
    unsigned threads;
    size_t n, grain;
  };
  const Case cases[] = {{1, 1000, 16}, {2, 1000, 16}, {4, 3, 1},     {8, 17, 4},
                        {16, 100000, 7}, {16, 5, 0},  {3, 0, 4},     {16, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.threads << " threads, " << c.n << " items by " << c.grain);
    const Threads threads(c.threads);
    EXPECT_EQ(WorkerThreads(), c.threads);
    // Many jobs in a row: workers woken for one job must not miss or repeat the next one.
    for (int job = 0; job < 50; ++job) {
      std::vector<std::atomic<int>> runs(c.n);
      ParallelFor(c.n, c.grain, [&](size_t begin, size_t end) {
        ASSERT_LE(begin, end);
        ASSERT_LE(end, c.n);
        for (size_t i = begin; i < end; ++i) runs[i].fetch_add(1);
      });
      for (size_t i = 0; i < c.n; ++i) ASSERT_EQ(runs[i].load(), 1) << "item " << i << " of job " << job;
    }
  }
}

TEST(WorkerPool, AFailureReachesTheCallerAndThePoolGoesOn) {
  const Threads threads(8);
  EXPECT_THROW(ParallelFor(1000, 1,
                           [](size_t begin, size_t) {
                             if (begin == 500) throw std::runtime_error("item 500");
                           }),
               std::runtime_error);
  std::atomic<size_t> sum{0};
  ParallelFor(1000, 10, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) sum += i;
  });
  EXPECT_EQ(sum.load(), 999u * 1000u / 2u);
}

TEST(WorkerPool, AJobInsideAJobRunsOnItsOwnThread) {
  const Threads threads(4);
  std::atomic<int> inner{0};
  ParallelFor(8, 1, [&](size_t, size_t) {
    const std::thread::id self = std::this_thread::get_id();
    ParallelFor(10, 1, [&](size_t, size_t) {
      EXPECT_EQ(std::this_thread::get_id(), self);
      ++inner;
    });
  });
  EXPECT_EQ(inner.load(), 80);
}

// The caller's own task beside a job runs once, on the calling thread, whatever the thread
// count and job size; its failure stops the job and reaches the caller, and the pool goes on.
TEST(WorkerPool, TheCallersTaskBesideAJobRunsOnceAndItsFailureComesBack) {
  for (unsigned count : {1u, 2u, 8u}) {
    for (size_t n : {size_t{0}, size_t{3}, size_t{5000}}) {
      SCOPED_TRACE(testing::Message() << count << " threads, " << n << " items");
      const Threads threads(count);
      std::vector<std::atomic<int>> runs(n);
      int besides = 0;
      const std::thread::id caller = std::this_thread::get_id();
      ParallelForBeside(
          n, 8,
          [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) runs[i].fetch_add(1);
          },
          [&] {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            ++besides;
          });
      EXPECT_EQ(besides, 1);
      for (size_t i = 0; i < n; ++i) ASSERT_EQ(runs[i].load(), 1) << "item " << i;

      std::atomic<size_t> after{0};
      EXPECT_THROW(ParallelForBeside(
                       n, 8, [&](size_t, size_t) {}, [] { throw std::runtime_error("beside"); }),
                   std::runtime_error);
      ParallelFor(n, 8, [&](size_t begin, size_t end) { after += end - begin; });
      EXPECT_EQ(after.load(), n);
    }
  }
}

}  // namespace
