#pragma once
// OutputBuffer: a buffered writer over a FILE* or a std::string, in large blocks.
//
// The writers put their text in a block of memory and hand each full block to the target
// in one piece: fwrite for a file, append for a string. Text made elsewhere (the pieces of a
// parallel job) goes to a file as it stands, several pieces in one writev. The hot calls (Put, Write, Reserve,
// Commit) are inline and do one bounds check.
//
// Errors: the first failed fwrite or fflush is remembered with its errno (EIO when the C
// library gives none); after it everything written is dropped, so a writer can run to its
// end and check Ok() once. A string target never fails (running out of memory throws).
// The buffer neither opens nor closes a file; the destructor flushes what is left (and
// swallows a failure to grow a string there: call Flush first to see it).
//
// A third kind keeps its text itself: the block grows to hold all of it, Text() shows it
// and Clear() empties it, keeping the memory. A piece of a parallel job is formatted so,
// without a copy from the block into a string of its own.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace tressor {

class OutputBuffer {
 public:
  static constexpr size_t kDefaultBlock = size_t{1} << 20;
  // The most a single Reserve may ask for: every block is at least this large.
  static constexpr size_t kMaxReserve = 4096;

  explicit OutputBuffer(std::FILE* file, size_t blockSize = kDefaultBlock);
  // Appends to `target`, which must outlive the buffer.
  explicit OutputBuffer(std::string& target, size_t blockSize = kDefaultBlock);
  // Keeps the text in a block that starts at `blockSize` and grows as needed.
  struct InMemory {};
  OutputBuffer(InMemory, size_t blockSize);
  ~OutputBuffer();

  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

  void Put(char c) {
    if (pos_ == end_) Spill();
    *pos_++ = c;
  }
  void Write(std::string_view s) {
    if (s.size() <= static_cast<size_t>(end_ - pos_)) {
      std::memcpy(pos_, s.data(), s.size());
      pos_ += s.size();
    } else {
      WriteLong(s);
    }
  }
  // Writes text assembled elsewhere: a large one goes to the target as it stands, after what
  // is buffered, without being copied through the block first.
  static constexpr size_t kDirectWrite = size_t{1} << 15;
  void WriteAssembled(std::string_view s);
  // Several texts assembled elsewhere, one after another: as large together, they go to a
  // file in one call (writev), so that the system takes them in one piece as well.
  void WriteAssembled(std::span<const std::string_view> texts);

  // Room for at least n (<= kMaxReserve) bytes at the returned pointer; say with Commit how
  // far the text went. Nothing else may be written in between.
  char* Reserve(size_t n) {
    assert(n <= kMaxReserve);
    if (static_cast<size_t>(end_ - pos_) < n) Spill();
    return pos_;
  }
  void Commit(char* end) {
    assert(end >= pos_ && end <= end_);
    pos_ = end;
  }

  // Calls `f` each time another `bytes` or more have been handed to a file: a file that is
  // synced at the end can set the disk writing while the rest is still being made.
  void EveryDelivered(uint64_t bytes, std::function<void()> f) {
    deliveredStep_ = bytes;
    nextDelivered_ = flushed_ + bytes;
    onDelivered_ = std::move(f);
  }

  // Hands the buffered text to the target (and fflush-es a file). False once any write
  // has failed.
  bool Flush();
  bool Ok() const { return error_ == 0; }
  int Error() const { return error_; }  // errno of the first failure, 0 when none
  // Bytes accepted so far, buffered or not (dropped bytes after a failure included).
  uint64_t BytesWritten() const { return flushed_ + static_cast<uint64_t>(pos_ - block_.get()); }
  // Bytes in the block, not yet handed to the target.
  size_t Buffered() const { return static_cast<size_t>(pos_ - block_.get()); }
  // The text an in-memory buffer holds, valid until the next write.
  std::string_view Text() const { return {block_.get(), Buffered()}; }
  // Drops the text of an in-memory buffer (it still counts in BytesWritten).
  void Clear() {
    flushed_ += Buffered();
    pos_ = block_.get();
  }

 private:
  void Spill();  // empties the block into the target, or grows an in-memory one
  void Grow(size_t n);  // an in-memory block, to room for n more
  void WriteLong(std::string_view s);
  void Deliver(const char* data, size_t n);
  void DeliverAll(std::span<const std::string_view> texts, size_t total);
  void Delivered();

  std::FILE* file_ = nullptr;
  std::string* string_ = nullptr;
  bool memory_ = false;
  std::unique_ptr<char[]> block_;
  char* pos_ = nullptr;
  char* end_ = nullptr;
  uint64_t flushed_ = 0;
  int error_ = 0;
  uint64_t deliveredStep_ = 0, nextDelivered_ = 0;
  std::function<void()> onDelivered_;
};

}  // namespace tressor
