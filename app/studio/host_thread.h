#pragma once
// HostThread: the one thread every host call of the studio runs on. The host keeps its scene,
// its undo and its windows in plain globals, so requests that arrive on the server's threads
// hand their work over and wait for it; jobs run one after another, in the order given.

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <type_traits>

namespace tressor::studio {

class HostThread {
 public:
  HostThread();
  // Runs the jobs already queued, then ends the thread.
  ~HostThread();
  HostThread(const HostThread&) = delete;
  HostThread& operator=(const HostThread&) = delete;

  // Runs `job` on the host thread and returns what it returns; an exception it throws is
  // thrown here. Called on the host thread itself, it runs the job at once.
  template <class F>
  auto Call(F job) -> std::invoke_result_t<F> {
    using R = std::invoke_result_t<F>;
    if (OnThread()) return job();
    std::packaged_task<R()> task(std::move(job));
    std::future<R> done = task.get_future();
    Post([&task] { task(); });
    return done.get();
  }

  bool OnThread() const { return std::this_thread::get_id() == thread_.get_id(); }

 private:
  void Post(std::function<void()> job);
  void Loop();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::thread thread_;  // last: it starts once the queue exists
};

}  // namespace tressor::studio
