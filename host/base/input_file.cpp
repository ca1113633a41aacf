/*
 * Reads a whole named file or standard input into a string, chunk by chunk. A named file is
 * checked by path, opened, then checked again through its descriptor before the shared read loop
 * runs. Every failure goes through one lambda that empties the buffer, so the caller never gets
 * partial contents.
 */
#include "host/base/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

std::string Reason(int err) { return std::strerror(err != 0 ? err : EIO); }

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "of an unknown kind";
}

std::string TooLong(uint64_t limit) {
  return "longer than the limit of " + std::to_string(limit) + " bytes for a file the program reads";
}

// Appends what `fd` holds up to its end, reading at most limit + 1 bytes in all; false with
// *why set when reading fails or there is more than `limit`.
bool ReadToEnd(int fd, std::string& bytes, uint64_t limit, std::string* why) {
  constexpr size_t kChunk = size_t{1} << 16;
  for (;;) {
    // Room counts one byte past the limit, so an input of exactly the limit still reaches its end
    // while a longer one is caught: with a limit of 10, room starts at 11 and is 0 only once 11
    // bytes are held.
    const uint64_t room = limit + 1 - std::min<uint64_t>(bytes.size(), limit + 1);
    if (room == 0) {
      *why = TooLong(limit);
      return false;
    }
    const size_t want = static_cast<size_t>(std::min<uint64_t>(room, kChunk));
    const size_t had = bytes.size();
    bytes.resize(had + want);
    const ssize_t n = ::read(fd, bytes.data() + had, want);
    // Trims to what arrived; a failed read counts as 0 bytes, so a retry after EINTR continues
    // from the same length.
    bytes.resize(had + static_cast<size_t>(std::max<ssize_t>(n, 0)));
    if (n == 0) return true;
    if (n < 0 && errno != EINTR) {
      *why = "cannot read: " + Reason(errno);
      return false;
    }
  }
}

}  // namespace

bool ReadInputFile(const std::string& path, std::string& bytes, std::string* error, uint64_t limit) {
  bytes.clear();
  std::string why;
  auto fail = [&](std::string what) {
    bytes.clear();
    if (error) *error = std::move(what);
    return false;
  };
  if (path == "-") return ReadToEnd(STDIN_FILENO, bytes, limit, &why) || fail(why);

  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return fail("cannot open: " + Reason(errno));
  if (!S_ISREG(st.st_mode)) return fail(std::string("not a regular file but ") + KindOf(st.st_mode));
  if (static_cast<uint64_t>(st.st_size) > limit) return fail(TooLong(limit));

  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return fail("cannot open: " + Reason(errno));
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (!ok) why = "changed while it was opened";
  if (ok) {
    // The reported size only reserves capacity; the loop still reads to the real end, so a file
    // that grows meanwhile is read on, up to the limit.
    bytes.reserve(static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(st.st_size), limit)));
    ok = ReadToEnd(fd, bytes, limit, &why);
  }
  ::close(fd);
  return ok || fail(why);
}
