// WriteFileAtomically: a temporary file beside the target, renamed over it once complete.
// Readers of the target see the old file or the new one, never a part of either.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/export/result_writers.h"

namespace tressor {

namespace {

std::string Reason(int err) { return std::strerror(err != 0 ? err : EIO); }

// Removes the temporary unless the rename has taken it.
class Temporary {
 public:
  explicit Temporary(std::string path) : path_(std::move(path)) {}
  ~Temporary() {
    if (file_) std::fclose(file_);
    if (!kept_) ::unlink(path_.c_str());
  }
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;

  const std::string& Path() const { return path_; }
  std::FILE* file_ = nullptr;
  bool kept_ = false;

 private:
  std::string path_;
};

}  // namespace

bool WriteFileAtomically(const std::string& path, const std::function<void(OutputBuffer&)>& write,
                         std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (base.empty() || base == "." || base == "..") return fail("'" + path + "' does not name a file");

  // A replaced file keeps its permissions; a new one gets 0666 less the umask from open().
  struct stat target {};
  const bool replacing = ::stat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode);

  static std::atomic<unsigned> counter{0};
  const std::string prefix = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "." + base +
                             ".tmp-" + std::to_string(::getpid()) + "-";
  int fd = -1;
  std::string tmpPath;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    tmpPath = prefix + std::to_string(counter.fetch_add(1));
    fd = ::open(tmpPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return fail("cannot create a file in '" + dir + "': " + Reason(errno));
  }
  if (fd < 0) return fail("cannot create a file in '" + dir + "': " + Reason(EEXIST));

  Temporary tmp(tmpPath);
  if (replacing) ::fchmod(fd, target.st_mode & 07777);  // best effort: the contents matter more
  tmp.file_ = ::fdopen(fd, "wb");
  if (!tmp.file_) {
    int err = errno;
    ::close(fd);
    return fail("cannot write '" + tmpPath + "': " + Reason(err));
  }
  std::setvbuf(tmp.file_, nullptr, _IONBF, 0);  // OutputBuffer hands over whole blocks

  {
    OutputBuffer out(tmp.file_);
    try {
      write(out);
    } catch (const std::exception& e) {
      return fail("writing '" + path + "' failed: " + e.what());
    }
    if (!out.Flush()) return fail("cannot write '" + path + "': " + Reason(out.Error()));
  }
  // The data must be on the disk before the name points at it.
  if (::fsync(fileno(tmp.file_)) != 0 && errno != EINVAL && errno != ENOTSUP)
    return fail("cannot write '" + path + "': " + Reason(errno));
  std::FILE* f = tmp.file_;
  tmp.file_ = nullptr;
  if (std::fclose(f) != 0) return fail("cannot write '" + path + "': " + Reason(errno));
  if (::rename(tmp.Path().c_str(), path.c_str()) != 0) return fail("cannot replace '" + path + "': " + Reason(errno));
  tmp.kept_ = true;
  return true;
}

}  // namespace tressor
