/*
 * Runs posted jobs first in, first out on a single thread, with the queue and the stopping flag
 * shared under one mutex.
 */
#include "app/studio/host_thread.h"

namespace tressor::studio {

HostThread::HostThread() : thread_([this] { Loop(); }) {}

HostThread::~HostThread() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void HostThread::Post(std::function<void()> job) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void HostThread::Loop() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;
      // Moved out so that it runs after the lock is released; otherwise posting would block for
      // the whole job.
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // A packaged task keeps what the job throws for its caller.
    job();
  }
}

}  // namespace tressor::studio
