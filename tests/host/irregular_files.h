#pragma once
// Files that are not regular files, made in a test's own folder: FIFOs, with or without a
// reader, and device nodes (only where the test runs as root). No test writes to a device
// of the system itself.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>

namespace filetest {

// A character device node at `path` with the given major and minor numbers: major 1 with
// minor 3 acts as /dev/null, minor 5 as /dev/zero and minor 7 as /dev/full. False where it
// cannot be made and used (not root, a file system mounted nodev).
inline bool MakeDevice(const std::filesystem::path& path, unsigned major, unsigned minor) {
  if (::geteuid() != 0 || ::mknod(path.c_str(), S_IFCHR | 0666, makedev(major, minor)) != 0) return false;
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    ::unlink(path.c_str());
    return false;
  }
  ::close(fd);
  return true;
}

inline void MakeFifo(const std::filesystem::path& path) { ::mkfifo(path.c_str(), 0644); }

// Reads a FIFO from its own thread, from before a writer comes until the last writer has
// gone and Take() is called. It holds a write end of its own, so that the FIFO does not
// end before the writer under test has opened it.
class FifoReader {
 public:
  explicit FifoReader(const std::filesystem::path& path) {
    read_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    hold_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ::fcntl(read_, F_SETFL, ::fcntl(read_, F_GETFL) & ~O_NONBLOCK);
    thread_ = std::thread([this] {
      char buffer[1 << 16];
      ssize_t n = 0;
      while ((n = ::read(read_, buffer, sizeof buffer)) > 0) text_.append(buffer, static_cast<size_t>(n));
    });
  }
  ~FifoReader() { Take(); }
  FifoReader(const FifoReader&) = delete;
  FifoReader& operator=(const FifoReader&) = delete;

  // What was read, once every writer has closed the FIFO.
  const std::string& Take() {
    if (hold_ >= 0) ::close(hold_);
    hold_ = -1;
    if (thread_.joinable()) thread_.join();
    if (read_ >= 0) ::close(read_);
    read_ = -1;
    return text_;
  }

 private:
  int read_ = -1, hold_ = -1;
  std::thread thread_;
  std::string text_;
};

}  // namespace filetest
