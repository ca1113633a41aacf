#pragma once
// The steps that make outputs durable (host/base/output_file.h), recorded in order while a
// RecordedCalls lives: "write a" (the disk set writing a's data), "sync a", "rename a",
// "folder f", a temporary named for its target. The real calls are still made, except a sync
// of a file whose name holds `failSync`, which fails with EIO.

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "host/base/output_file.h"

namespace hosttest {

struct RecordedCalls {
  static inline std::vector<std::string> steps;
  static inline std::string failSync;
  static std::string NameOf(int fd) {
    char path[PATH_MAX] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), path, sizeof path - 1);
    const std::string name = std::filesystem::path(std::string(path, n > 0 ? static_cast<size_t>(n) : 0)).filename().string();
    // ".a.tmp-PID-N" is a's temporary.
    return name.rfind('.', 0) == 0 && name.find(".tmp-") != std::string::npos ? name.substr(1, name.find(".tmp-") - 1) : name;
  }
  explicit RecordedCalls(std::string fail = {}) : saved_(TheDurableCalls()) {
    steps.clear();
    failSync = std::move(fail);
    DurableCalls& calls = TheDurableCalls();
    calls.startWriteback = [](int fd) {
      steps.push_back("write " + NameOf(fd));
      return Saved().startWriteback(fd);
    };
    calls.syncData = [](int fd) {
      steps.push_back("sync " + NameOf(fd));
      if (!failSync.empty() && NameOf(fd).find(failSync) != std::string::npos) {
        errno = EIO;
        return -1;
      }
      return Saved().syncData(fd);
    };
    calls.syncFolder = [](int fd) {
      steps.push_back("folder " + NameOf(fd));
      return Saved().syncFolder(fd);
    };
    calls.rename = [](const char* from, const char* to) {
      steps.push_back("rename " + std::filesystem::path(to).filename().string());
      return Saved().rename(from, to);
    };
    Saved() = saved_;
  }
  ~RecordedCalls() { TheDurableCalls() = saved_; }
  static DurableCalls& Saved() {
    static DurableCalls saved{};
    return saved;
  }
  DurableCalls saved_;
};

}  // namespace hosttest
