#include "app/export/output_buffer.h"

#include <sys/uio.h>

#include <algorithm>
#include <cerrno>

namespace tressor {

namespace {

std::unique_ptr<char[]> NewBlock(size_t& size) {
  size = std::max(size, OutputBuffer::kMaxReserve);
  return std::unique_ptr<char[]>(new char[size]);  // left uninitialised: it is written first
}

}  // namespace

OutputBuffer::OutputBuffer(std::FILE* file, size_t blockSize) : file_(file), block_(NewBlock(blockSize)) {
  pos_ = block_.get();
  end_ = pos_ + blockSize;
}

OutputBuffer::OutputBuffer(std::string& target, size_t blockSize) : string_(&target), block_(NewBlock(blockSize)) {
  pos_ = block_.get();
  end_ = pos_ + blockSize;
}

OutputBuffer::OutputBuffer(InMemory, size_t blockSize) : memory_(true), block_(NewBlock(blockSize)) {
  pos_ = block_.get();
  end_ = pos_ + blockSize;
}

OutputBuffer::~OutputBuffer() {
  // Nothing may leave a destructor: a string that cannot grow any more keeps what it has.
  try {
    Flush();
  } catch (...) {
  }
}

void OutputBuffer::Deliver(const char* data, size_t n) {
  flushed_ += n;
  if (n == 0 || error_ != 0) return;
  if (string_) {
    string_->append(data, n);
    return;
  }
  errno = 0;
  if (std::fwrite(data, 1, n, file_) != n) {
    error_ = errno != 0 ? errno : EIO;
    return;
  }
  Delivered();
}

void OutputBuffer::Delivered() {
  if (onDelivered_ && flushed_ >= nextDelivered_) {
    nextDelivered_ = flushed_ + deliveredStep_;
    onDelivered_();
  }
}

// The texts straight to the file's descriptor, after what its stream holds, in as few calls
// as the system allows: a call may take less than it was given (a signal, a full disk), and
// the rest follows in the next.
void OutputBuffer::DeliverAll(std::span<const std::string_view> texts, size_t total) {
  flushed_ += total;
  if (total == 0 || error_ != 0) return;
  if (string_) {
    for (std::string_view t : texts) string_->append(t);
    return;
  }
  errno = 0;
  if (std::fflush(file_) != 0) {
    error_ = errno != 0 ? errno : EIO;
    return;
  }
  const int fd = fileno(file_);
  constexpr size_t kMostVectors = 64;  // far below IOV_MAX
  iovec v[kMostVectors];
  size_t next = 0, skip = 0;  // the first text not yet written whole, and what of it is
  while (next < texts.size()) {
    size_t n = 0;
    for (size_t i = next; i < texts.size() && n < kMostVectors; ++i, ++n) {
      const size_t from = i == next ? skip : 0;
      v[n].iov_base = const_cast<char*>(texts[i].data() + from);
      v[n].iov_len = texts[i].size() - from;
    }
    const ssize_t wrote = ::writev(fd, v, static_cast<int>(n));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      error_ = wrote < 0 && errno != 0 ? errno : EIO;
      return;
    }
    for (size_t left = static_cast<size_t>(wrote); left > 0;) {
      const size_t rest = texts[next].size() - skip;
      if (left < rest) {
        skip += left;
        break;
      }
      left -= rest;
      ++next;
      skip = 0;
    }
    while (next < texts.size() && texts[next].size() == skip) ++next, skip = 0;  // empty texts
  }
  Delivered();
}

void OutputBuffer::Grow(size_t n) {
  const size_t used = Buffered(), size = static_cast<size_t>(end_ - block_.get());
  if (size - used >= n && size - used >= kMaxReserve) return;
  size_t grown = std::max({2 * size, used + n, used + kMaxReserve});
  std::unique_ptr<char[]> block = NewBlock(grown);
  std::memcpy(block.get(), block_.get(), used);
  block_ = std::move(block);
  pos_ = block_.get() + used;
  end_ = block_.get() + grown;
}

void OutputBuffer::Spill() {
  if (memory_) return Grow(0);
  char* begin = block_.get();
  Deliver(begin, static_cast<size_t>(pos_ - begin));
  pos_ = begin;
}

void OutputBuffer::WriteLong(std::string_view s) {
  if (memory_) {
    Grow(s.size());
    std::memcpy(pos_, s.data(), s.size());
    pos_ += s.size();
    return;
  }
  // Fill the block up, then either deliver the rest directly or start a new block with it.
  size_t room = static_cast<size_t>(end_ - pos_);
  std::memcpy(pos_, s.data(), room);
  pos_ += room;
  s.remove_prefix(room);
  Spill();
  if (s.size() >= static_cast<size_t>(end_ - pos_)) {
    Deliver(s.data(), s.size());
  } else {
    std::memcpy(pos_, s.data(), s.size());
    pos_ += s.size();
  }
}

void OutputBuffer::WriteAssembled(std::string_view s) {
  if (s.size() < kDirectWrite || memory_) {
    Write(s);
    return;
  }
  Spill();
  Deliver(s.data(), s.size());
}

void OutputBuffer::WriteAssembled(std::span<const std::string_view> texts) {
  size_t total = 0;
  for (std::string_view t : texts) total += t.size();
  if (total < kDirectWrite || memory_) {
    for (std::string_view t : texts) Write(t);
    return;
  }
  Spill();
  DeliverAll(texts, total);
}

bool OutputBuffer::Flush() {
  if (memory_) return true;  // the text stays where it is
  Spill();
  if (file_ && error_ == 0) {
    errno = 0;
    if (std::fflush(file_) != 0) error_ = errno != 0 ? errno : EIO;
  }
  return error_ == 0;
}

}  // namespace tressor
