/*
 * Forks workers and serves their output from one poll loop in the parent. Each worker has two
 * pipes, one that replaces its standard error and one for the records WorkerChannel::Send writes,
 * and the parent cuts the bytes from both into lines and records for the events. A shared word
 * carries the request to stop from the parent to the workers. A worker is reaped once both of its
 * pipes have ended, and the loop finishes when no pipe is left open.
 */
#include "app/worker_processes.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <system_error>
#include <vector>

#include "app/command_edge.h"

namespace tressor {

namespace {

// A record on the wire: its kind, the payload's length (one byte) and the payload.
constexpr size_t kRecordHead = 2;
constexpr size_t kMostPayload = 255;

// A write may take only part of the bytes or be interrupted by a signal, so it is repeated until
// all n are out. After a failure part of the data may already have been sent.
bool WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w, n -= static_cast<size_t>(w);
  }
  return true;
}

// What the parent knows of one worker.
struct Worker {
  pid_t pid = -1;
  int err = -1, rec = -1;  // the read ends of its standard error and of its records, -1 once at their end
  std::string errText, recBytes;  // what came and is not yet a whole line or record
};

// The status a worker ended with, as the run counts it.
int StatusOf(pid_t pid) {
  int status = 0;
  // A signal handled by the parent can interrupt the wait, which is then repeated; any other error
  // counts as a failed worker.
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return 1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  std::fprintf(stderr, "tressor: a worker process ended on signal %d\n", WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  return 1;
}

// The shared word through which the parent asks the workers to stop.
class StopWord {
 public:
  StopWord() {
    // MAP_SHARED makes a store by the parent visible in the workers, where an ordinary variable
    // would be copied by the fork. The mapping must therefore exist before the first fork.
    void* p = ::mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::system_error(errno, std::generic_category(), "cannot map the workers' shared word");
    word_ = new (p) std::atomic<int>(0);
  }
  ~StopWord() { ::munmap(word_, sizeof(std::atomic<int>)); }
  StopWord(const StopWord&) = delete;
  StopWord& operator=(const StopWord&) = delete;
  std::atomic<int>* Get() const { return word_; }

 private:
  std::atomic<int>* word_ = nullptr;
};

[[noreturn]] void RunChild(unsigned k, const std::vector<Worker>& others, int errFd, int recFd, std::atomic<int>* stopping,
                           const std::function<int(unsigned, WorkerChannel&)>& body) {
  // These are the read ends of the workers started earlier, inherited through the fork. Held open
  // here, they would keep an earlier worker's writes from failing once the parent is gone.
  for (const Worker& w : others) {
    if (w.err >= 0) ::close(w.err);
    if (w.rec >= 0) ::close(w.rec);
  }
  ::signal(SIGPIPE, SIG_IGN);  // a parent that is gone makes writes fail, not the worker die
  if (::dup2(errFd, STDERR_FILENO) < 0) ::_exit(1);
  ::close(errFd);
  WorkerChannel channel(recFd, stopping);
  const int status = RunAtEdge([&] { return body(k, channel); });
  // _exit does not flush stream buffers, so whatever the body left in them would be lost without
  // these calls.
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  ::_exit(status);
}

}  // namespace

bool WorkerChannel::Send(char kind, std::string_view payload) {
  // The length travels in one byte, so a longer payload is refused before anything is written.
  if (payload.size() > kMostPayload) return false;
  char record[kRecordHead + kMostPayload];
  record[0] = kind;
  record[1] = static_cast<char>(static_cast<unsigned char>(payload.size()));
  if (!payload.empty()) std::memcpy(record + kRecordHead, payload.data(), payload.size());
  return WriteAll(fd_, record, kRecordHead + payload.size());
}

int RunWorkers(unsigned count, const std::function<int(unsigned, WorkerChannel&)>& body, const WorkerEvents& events) {
  StopWord stop;
  std::vector<Worker> workers;
  int failed = 0;
  // Text still buffered at the fork would be copied into each worker and printed again when the
  // worker flushes.
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  for (unsigned k = 0; k < count; ++k) {
    int errPipe[2], recPipe[2];
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
      failed = 1;
    } else if (::pipe2(recPipe, O_CLOEXEC) != 0) {
      ::close(errPipe[0]), ::close(errPipe[1]);
      failed = 1;
    }
    if (failed) {
      std::fprintf(stderr, "tressor: cannot start a worker process: %s\n", std::strerror(errno));
      break;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(errPipe[0]), ::close(recPipe[0]);
      RunChild(k, workers, errPipe[1], recPipe[1], stop.Get(), body);
    }
    // Saved because the closes that follow may change errno. The parent must give up its write
    // ends: while it held them, its reads would never reach the end of the pipes, and workers
    // forked later would inherit them.
    const int forkError = errno;
    ::close(errPipe[1]), ::close(recPipe[1]);
    if (pid < 0) {
      ::close(errPipe[0]), ::close(recPipe[0]);
      std::fprintf(stderr, "tressor: cannot start a worker process: %s\n", std::strerror(forkError));
      failed = 1;
      break;
    }
    Worker w;
    w.pid = pid;
    w.err = errPipe[0];
    w.rec = recPipe[0];
    workers.push_back(std::move(w));
  }
  // When not all workers could be started, those already running are asked to stop, but the loop
  // below still drains and reaps them.
  if (failed) stop.Get()->store(1);

  const auto tell = [&](const std::string& line) {
    if (events.message) events.message(line);
  };
  const auto takeLines = [&](Worker& w, bool all) {
    for (size_t nl; (nl = w.errText.find('\n')) != std::string::npos;) {
      tell(w.errText.substr(0, nl));
      w.errText.erase(0, nl + 1);
    }
    // At the end of the pipe, text without a final newline is passed on as a last line.
    if (all && !w.errText.empty()) tell(w.errText), w.errText.clear();
  };
  const auto takeRecords = [&](unsigned k, Worker& w) {
    size_t at = 0;
    while (w.recBytes.size() - at >= kRecordHead) {
      const size_t n = static_cast<unsigned char>(w.recBytes[at + 1]);
      // An incomplete record waits for more bytes: with a length of 3 and only 4 bytes held, 5 are
      // needed. The payload view below points into recBytes and is valid only during the callback.
      if (w.recBytes.size() - at < kRecordHead + n) break;
      if (events.record) events.record(k, w.recBytes[at], std::string_view(w.recBytes).substr(at + kRecordHead, n));
      at += kRecordHead + n;
    }
    w.recBytes.erase(0, at);
  };

  std::vector<char> buffer(1 << 16);
  for (;;) {
    // Both pipes of all workers are watched together, since a worker blocks when a pipe it writes
    // to is full. owner runs parallel to fds and maps each entry back to its worker and pipe.
    std::vector<pollfd> fds;
    std::vector<std::pair<unsigned, bool>> owner;  // worker, and whether it is the record pipe
    for (unsigned k = 0; k < workers.size(); ++k) {
      if (workers[k].err >= 0) fds.push_back({workers[k].err, POLLIN, 0}), owner.emplace_back(k, false);
      if (workers[k].rec >= 0) fds.push_back({workers[k].rec, POLLIN, 0}), owner.emplace_back(k, true);
    }
    if (fds.empty()) break;
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "cannot wait for the worker processes");
    }
    for (size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].revents == 0) continue;
      const auto [k, isRecord] = owner[i];
      Worker& w = workers[k];
      // Bytes left in a pipe whose writer has exited are still read first; only then does read
      // give 0. That, or an error other than an interruption, closes this end.
      const ssize_t n = ::read(fds[i].fd, buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n > 0) {
        (isRecord ? w.recBytes : w.errText).append(buffer.data(), static_cast<size_t>(n));
        isRecord ? takeRecords(k, w) : takeLines(w, false);
        continue;
      }
      ::close(fds[i].fd);
      (isRecord ? w.rec : w.err) = -1;
      if (!isRecord) takeLines(w, true);
      // Waiting for both ends means that the worker's lines and complete records have been
      // delivered before its status is taken.
      if (w.err < 0 && w.rec < 0) {
        const int status = StatusOf(w.pid);
        w.pid = -1;
        // Only the first failure seen is kept, so later statuses, including those of workers that
        // stopped on request, do not replace it.
        if (status != 0 && failed == 0) {
          failed = status;
          stop.Get()->store(1);
        }
      }
    }
  }
  return failed;
}

}  // namespace tressor
