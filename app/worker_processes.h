#pragma once
// Work spread over worker processes forked from this one. The host keeps its state in
// globals, one scene a process, so the program runs frames in parallel as processes: each
// worker starts with a copy of what this process holds (the scene it opened), does its share
// and exits.
//
// RunWorkers(count, body, events) forks `count` workers. Worker k runs body(k, channel) and
// exits with the status body gives (what it throws is reported as RunAtEdge does, status 1);
// nothing of it runs at exit (no static destructors, no atexit handlers). The parent:
//   - passes each line a worker writes on standard error to events.message, as it comes
//     (the caller tells a line that several workers write, a warning every one of them
//     finds, once);
//   - passes each record a worker sends (a kind and up to 255 bytes) to events.record, in
//     the order that worker sent them;
//   - once a worker has ended with a status other than 0, sets the others stopping
//     (WorkerChannel::Stopping), so that they end after the frame they are on;
//   - gives the status of the first worker that failed, 0 when none did.
// Call it from a process with no other thread: a forked worker holds only the thread that
// forked it. Standard output and standard error are flushed before the fork.

#include <atomic>
#include <functional>
#include <string>
#include <string_view>

namespace tressor {

class WorkerChannel {
 public:
  WorkerChannel(int fd, const std::atomic<int>* stopping) : fd_(fd), stopping_(stopping) {}
  // Sends a record; false when the parent no longer reads.
  bool Send(char kind, std::string_view payload = {});
  // True once the parent asked the workers to stop.
  bool Stopping() const { return stopping_->load() != 0; }

 private:
  int fd_;
  const std::atomic<int>* stopping_;  // shared with the parent
};

struct WorkerEvents {
  std::function<void(unsigned worker, char kind, std::string_view payload)> record;
  std::function<void(const std::string& line)> message;
};

int RunWorkers(unsigned count, const std::function<int(unsigned worker, WorkerChannel& channel)>& body,
               const WorkerEvents& events);

}  // namespace tressor
