#include "host/base/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

namespace {

std::string Reason(int err) { return std::strerror(err != 0 ? err : EIO); }

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The name a chain of symbolic links ends at (`path` itself when it is no link), resolved
// one link at a time: a link's text counts from the folder the link lies in. A name whose
// folders cannot be looked at is left for the opening to report.
bool FollowLinks(std::string& path, std::string* why) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    char text[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), text, sizeof text);
    if (n < 0 || static_cast<size_t>(n) >= sizeof text) {
      *why = "cannot follow the link: " + Reason(n < 0 ? errno : ENAMETOOLONG);
      return false;
    }
    const std::string to(text, static_cast<size_t>(n));
    path = !to.empty() && to.front() == '/' ? to : path.substr(0, path.rfind('/') + 1) + to;
  }
  *why = "cannot follow the link: " + Reason(ELOOP);
  return false;
}

// Root may write any file, so access() alone does not see a read-only one: a file with no
// write bit at all is read-only for everyone.
int WriteRefusal(const std::string& path, const struct stat& st) {
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return EACCES;
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return errno;
  return 0;
}

int StartWriteback(int fd) {
#if defined(__linux__)
  return ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
  (void)fd;
  return 0;
#endif
}

// The data and what it takes to read it back (the size), not the times: fdatasync.
int SyncData(int fd) { return ::fdatasync(fd); }
int SyncFolder(int fd) { return ::fsync(fd); }
int Rename(const char* from, const char* to) { return ::rename(from, to); }

// A file system that cannot sync (some special ones) has nothing to wait for.
bool Unsyncable(int err) { return err == EINVAL || err == ENOTSUP; }

// A pipe holds 64 KiB unless told otherwise: the writers hand over blocks of 1 MiB, and a
// pipe that holds one takes it with one wake-up of its reader rather than sixteen. Best
// effort: a system that allows less keeps its size.
void WidenPipe(int fd) {
#if defined(__linux__)
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode) && ::fcntl(fd, F_GETPIPE_SZ) < (1 << 20))
    ::fcntl(fd, F_SETPIPE_SZ, 1 << 20);
#else
  (void)fd;
#endif
}

}  // namespace

DurableCalls& TheDurableCalls() {
  static DurableCalls calls{StartWriteback, SyncData, SyncFolder, Rename};
  return calls;
}

// Gives the hints of one file on a thread of its own: a hint asked for while one runs is
// given once that one is done, and any number of them asked meanwhile count as one (each
// covers the whole file). The destructor waits for the hint under way, if any, and gives no
// other.
class OutputFile::Aside {
 public:
  explicit Aside(int fd) : fd_(fd), thread_([this] { Run(); }) {}
  ~Aside() {
    {
      std::lock_guard lock(mu_);
      quit_ = true;
    }
    cv_.notify_one();
    thread_.join();
  }
  Aside(const Aside&) = delete;
  Aside& operator=(const Aside&) = delete;

  void Ask() {
    {
      std::lock_guard lock(mu_);
      asked_ = true;
    }
    cv_.notify_one();
  }

 private:
  void Run() {
    std::unique_lock lock(mu_);
    for (;;) {
      cv_.wait(lock, [&] { return asked_ || quit_; });
      if (quit_) return;
      asked_ = false;
      lock.unlock();
      TheDurableCalls().startWriteback(fd_);
      lock.lock();
    }
  }

  const int fd_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool asked_ = false, quit_ = false;
  std::thread thread_;  // last: it starts with the members above in place
};

OutputFile::OutputFile() = default;
OutputFile::~OutputFile() { Close(); }

void OutputFile::StopAside() { aside_.reset(); }

// The file a commit replaces goes when its name is taken over, and the system frees its
// cached pages then, on the committing thread: about a millisecond for every 12 MB. A large
// one is let go of from the cache beforehand, on a thread of its own, while the new file is
// written. Its contents stay as they are until the rename; a commit that never comes leaves
// it whole, only read from the disk again when next read. Not for a file with other names,
// which stays after the rename, nor for one that was replaced meanwhile.
constexpr off_t kReleaseFrom = 4 << 20;

void OutputFile::ReleaseReplacedAside(const struct stat& replaced) {
  if (!S_ISREG(replaced.st_mode) || replaced.st_nlink != 1 || replaced.st_size < kReleaseFrom) return;
  try {
    release_ = std::thread([path = target_, dev = replaced.st_dev, ino = replaced.st_ino] {
      const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      if (fd < 0) return;
      struct stat now {};
      if (::fstat(fd, &now) == 0 && now.st_dev == dev && now.st_ino == ino)
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
      ::close(fd);
    });
  } catch (const std::system_error&) {
    // No thread to spare: the pages go at the rename, as they would anyway.
  }
}

void OutputFile::JoinRelease() {
  if (release_.joinable()) release_.join();
}

void OutputFile::Close() {
  StopAside();
  JoinRelease();
  if (file_ != nullptr && !standardOutput_) std::fclose(file_);
  file_ = nullptr;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

bool OutputFile::Fail(std::string* error, const std::string& why) {
  Close();
  if (error) *error = why;
  return false;
}

bool OutputFile::Open(const std::string& path, std::string* error) {
  Close();
  finished_ = false;
  writebackTo_ = 0;
  standardOutput_ = path == "-";
  if (standardOutput_) {
    file_ = stdout;
    WidenPipe(fileno(stdout));
    return true;
  }
  std::string why;
  target_ = path;
  if (!FollowLinks(target_, &why)) return Fail(error, why);
  const size_t slash = target_.rfind('/');
  const std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  if (base.empty() || base == "." || base == "..") return Fail(error, "does not name a file");

  struct stat st {};
  const bool exists = ::stat(target_.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return Fail(error, Reason(errno));
  if (exists && S_ISDIR(st.st_mode)) return Fail(error, Reason(EISDIR));

  int fd = -1;
  if (exists && !S_ISREG(st.st_mode)) {
    // Written in place. O_NONBLOCK makes a FIFO with no reader fail at once instead of
    // waiting for one; writing then blocks as usual.
    fd = ::open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno == ENXIO) return Fail(error, Reason(ENXIO) + ": nothing reads from it");
    if (fd < 0) return Fail(error, Reason(errno));
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || S_ISREG(opened.st_mode) || S_ISDIR(opened.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
      ::close(fd);
      return Fail(error, "changed while it was opened");
    }
    WidenPipe(fd);
  } else {
    if (exists) {
      if (const int err = WriteRefusal(target_, st); err != 0)
        return Fail(error, Reason(err) + ": the file may not be written");
    }
    // The temporary lies beside the target, so that the rename stays on one file system.
    static std::atomic<unsigned> counter{0};
    const std::string folder = FolderOf(target_);
    const std::string prefix = folder + "/." + base + ".tmp-" + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
      temporary_ = prefix + std::to_string(counter.fetch_add(1));
      fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
      const int err = errno;
      temporary_.clear();
      if (err == ENOENT) return Fail(error, Reason(err) + ": there is no folder " + folder);
      return Fail(error, Reason(err) + ": cannot create a file in " + folder);
    }
    if (exists) {
      ::fchmod(fd, st.st_mode & 07777);  // best effort: the contents matter more
      ReleaseReplacedAside(st);
    }
  }
  file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    const int err = errno;
    ::close(fd);
    return Fail(error, Reason(err));
  }
  std::setvbuf(file_, nullptr, _IONBF, 0);  // writers hand over whole blocks
  return true;
}

bool OutputFile::Write(std::string_view bytes, std::string* error) {
  if (file_ == nullptr || finished_) return Fail(error, "the file is not open");
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size()) return true;
  return Fail(error, Reason(errno));
}

bool OutputFile::Flush(std::string* error) {
  if (finished_) return true;
  if (file_ == nullptr) return Fail(error, "the file is not open");
  StopAside();
  errno = 0;
  if (std::fflush(file_) != 0 || std::ferror(file_) != 0) return Fail(error, Reason(errno));
  StartWriteback();
  return true;
}

void OutputFile::StartWriteback() {
  if (file_ == nullptr || InPlace()) return;
  // Only when there is more to write than last time; only a hint: a failure to start shows,
  // if it matters, in the sync.
  const off_t end = ::lseek(fileno(file_), 0, SEEK_CUR);
  if (end >= 0 && end == writebackTo_) return;
  writebackTo_ = end;
  TheDurableCalls().startWriteback(fileno(file_));
}

void OutputFile::StartWritebackAside() {
  if (file_ == nullptr || InPlace()) return;
  if (!aside_) {
    try {
      aside_ = std::make_unique<Aside>(fileno(file_));
    } catch (const std::system_error&) {
      // No thread to spare: the hint is given here.
      StartWriteback();
      return;
    }
  }
  aside_->Ask();
}

std::string OutputFile::Folder() const { return temporary_.empty() ? std::string() : FolderOf(target_); }

bool OutputFile::Finish(std::string* error) {
  if (finished_) return true;
  if (!Flush(error)) return false;
  if (standardOutput_) {
    finished_ = true;
    return true;
  }
  // The data must be on the disk before the name points at it.
  if (!InPlace() && TheDurableCalls().syncData(fileno(file_)) != 0 && !Unsyncable(errno))
    return Fail(error, Reason(errno));
  std::FILE* f = file_;
  file_ = nullptr;
  if (std::fclose(f) != 0) return Fail(error, Reason(errno));
  finished_ = true;
  return true;
}

bool OutputFile::Commit(std::string* error) {
  if (!Finish(error)) return false;
  if (InPlace()) return true;
  JoinRelease();
  if (TheDurableCalls().rename(temporary_.c_str(), target_.c_str()) != 0) return Fail(error, Reason(errno));
  temporary_.clear();
  return true;
}

void OutputGroup::Add(std::unique_ptr<OutputFile> file) { files_.push_back(std::move(file)); }

bool OutputGroup::Finish(std::string* error, size_t* failed) {
  const auto stop = [&](size_t i) {
    if (failed) *failed = i;
    files_.clear();  // their temporaries go
    return false;
  };
  // Every file's data is set writing before the first wait, so the waits overlap.
  for (size_t i = 0; i < files_.size(); ++i)
    if (!files_[i]->Flush(error)) return stop(i);
  for (size_t i = 0; i < files_.size(); ++i)
    if (!files_[i]->Finish(error)) return stop(i);
  return true;
}

bool OutputGroup::Commit(std::string* error, size_t* failed) {
  if (!Finish(error, failed)) return false;
  std::set<std::string> folders;
  for (size_t i = 0; i < files_.size(); ++i) {
    const std::string folder = files_[i]->Folder();
    if (!files_[i]->Commit(error)) {
      if (failed) *failed = i;
      files_.clear();
      return false;
    }
    if (!folder.empty()) folders.insert(folder);
  }
  files_.clear();
  // The names taken reach the disk too. The files are complete whatever happens here, so a
  // folder that cannot be synced does not undo the write.
  for (const std::string& folder : folders) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) continue;
    TheDurableCalls().syncFolder(fd);
    ::close(fd);
  }
  return true;
}

bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string* error) {
  OutputFile file;
  return file.Open(path, error) && file.Write(bytes, error) && file.Commit(error);
}
