#include "host/base/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

namespace {

// One ParallelFor's ranges, claimed through `next`.
struct Job {
  size_t n = 0, grain = 1;
  const std::function<void(size_t, size_t)>* f = nullptr;
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  std::exception_ptr error;  // the first failure, set once under the pool's mutex
};

class Pool {
 public:
  ~Pool() { Stop(); }

  unsigned Threads() {
    std::lock_guard lock(mu_);
    return ThreadsLocked();
  }
  void SetThreads(unsigned n) {
    std::lock_guard run(running_);
    Stop();
    std::lock_guard lock(mu_);
    wanted_ = n;
  }

  void Run(size_t n, size_t grain, const std::function<void(size_t, size_t)>& f, const std::function<void()>* beside) {
    grain = std::max<size_t>(grain, 1);
    std::unique_lock run(running_, std::try_to_lock);
    if (!run.owns_lock() || n <= grain || Threads() <= 1) {
      if (beside) (*beside)();
      for (size_t begin = 0; begin < n; begin += grain) f(begin, std::min(begin + grain, n));
      return;
    }
    Job job;
    job.n = n;
    job.grain = grain;
    job.f = &f;
    {
      std::lock_guard lock(mu_);
      if (workers_.empty()) Start();
      job_ = &job;
      ++serial_;
      // No more workers than the job has ranges for beside this thread's.
      const size_t ranges = (n + grain - 1) / grain;
      toWake_ = std::min(workers_.size(), ranges - 1);
    }
    // All are woken at once: on a busy machine a chain of workers waking one another starts
    // the last ones later than this thread's one call takes (measured in bench_app_rebuild).
    wake_.notify_all();
    if (beside) {
      // The caller's own task while the workers start on the ranges; when it fails, the job
      // claims nothing more and its ranges under way finish before the exception goes on.
      try {
        (*beside)();
      } catch (...) {
        std::lock_guard lock(mu_);
        if (!job.error) job.error = std::current_exception();
        job.failed.store(true);
      }
    }
    Work(job);
    {
      // The job leaves once no worker is inside it; a worker that wakes later finds none.
      std::unique_lock lock(mu_);
      done_.wait(lock, [&] { return busy_ == 0; });
      job_ = nullptr;
      toWake_ = 0;
    }
    if (job.error) std::rethrow_exception(job.error);
  }

 private:
  unsigned ThreadsLocked() const { return wanted_ != 0 ? wanted_ : UsableCores(); }

  void Start() {
    const unsigned extra = ThreadsLocked() - 1;
    for (unsigned i = 0; i < extra; ++i) workers_.emplace_back([this] { Serve(); });
  }

  void Stop() {
    {
      std::lock_guard lock(mu_);
      quit_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
    workers_.clear();
    std::lock_guard lock(mu_);
    quit_ = false;
  }

  void Serve() {
    std::unique_lock lock(mu_);
    uint64_t seen = 0;
    for (;;) {
      wake_.wait(lock, [&] { return quit_ || (job_ != nullptr && serial_ != seen && toWake_ > 0); });
      if (quit_) return;
      seen = serial_;
      Job& job = *job_;
      --toWake_;
      ++busy_;
      lock.unlock();
      Work(job);
      lock.lock();
      if (--busy_ == 0) done_.notify_all();
    }
  }

  void Work(Job& job) {
    while (!job.failed.load(std::memory_order_relaxed)) {
      const size_t begin = job.next.fetch_add(job.grain);
      if (begin >= job.n) return;
      try {
        (*job.f)(begin, std::min(begin + job.grain, job.n));
      } catch (...) {
        std::lock_guard lock(mu_);
        if (!job.error) job.error = std::current_exception();
        job.failed.store(true);
      }
    }
  }

  std::mutex running_;  // held by the job that runs
  std::mutex mu_;
  std::condition_variable wake_, done_;
  std::vector<std::thread> workers_;
  Job* job_ = nullptr;
  uint64_t serial_ = 0;  // counts the jobs, so that a worker joins each once
  size_t busy_ = 0;      // workers inside the job
  size_t toWake_ = 0;    // workers the job still has ranges for
  unsigned wanted_ = 0;
  bool quit_ = false;
};

Pool& ThePool() {
  static Pool pool;
  return pool;
}

}  // namespace

unsigned UsableCores() {
#if defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(std::max(CPU_COUNT(&set), 1));
#endif
  return std::max(std::thread::hardware_concurrency(), 1u);
}

unsigned WorkerThreads() { return ThePool().Threads(); }
void SetWorkerThreads(unsigned n) { ThePool().SetThreads(n); }

void ParallelFor(size_t n, size_t grain, const std::function<void(size_t, size_t)>& f) {
  if (n == 0) return;
  ThePool().Run(n, grain, f, nullptr);
}

void ParallelForBeside(size_t n, size_t grain, const std::function<void(size_t begin, size_t end)>& f,
                       const std::function<void()>& beside) {
  if (n == 0) {
    beside();
    return;
  }
  ThePool().Run(n, grain, f, &beside);
}
