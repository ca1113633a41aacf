#pragma once
// Chunked save and load streams.
//
// A chunk is a little-endian header, a 16-bit ID and a 32-bit length of what follows, then
// that many bytes: data, or further chunks. Chunks nest; a reader opens and closes them in
// turn and skips what it does not know. Every fault a reader meets (a chunk that runs past
// its parent or the end, a read past a chunk's end) is an IO_ERROR with the byte offset and
// the reason kept for the message.

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum IOResult : int { IO_OK = 0, IO_END = 1, IO_ERROR = 2 };

static_assert(std::endian::native == std::endian::little, "files are written in the machine's byte order");

class ISave {
 public:
  void BeginChunk(uint16_t id);
  IOResult EndChunk();
  IOResult Write(const void* data, size_t n, size_t* written = nullptr);
  template <class T>
  IOResult WriteValue(const T& v) { return Write(&v, sizeof(T)); }  // plain little-endian values
  IOResult WriteWString(const std::wstring& s);  // UTF-32 code units with a 32-bit count

  const std::string& Bytes() const { return bytes_; }
  bool Balanced() const { return open_.empty(); }

 private:
  std::string bytes_;
  std::vector<size_t> open_;  // offsets of the length fields of open chunks
};

class ILoad;

class PostLoadCallback {
 public:
  virtual ~PostLoadCallback() = default;
  virtual void proc(ILoad* iload) = 0;
};

class ILoad {
 public:
  // Reads `bytes`; `base` is their offset in the file, for messages.
  explicit ILoad(std::string_view bytes, size_t base = 0) : bytes_(bytes), base_(base), end_(bytes.size()) {}
  ~ILoad();

  // The next chunk at this level: IO_OK, IO_END when there is none, IO_ERROR when its
  // header or length does not fit.
  IOResult OpenChunk();
  uint16_t CurChunkID() const;
  uint32_t CurChunkLength() const;
  IOResult CloseChunk();  // skips the rest of the current chunk
  IOResult Read(void* data, size_t n, size_t* read = nullptr);
  template <class T>
  IOResult ReadValue(T& v) { return Read(&v, sizeof(T)); }
  IOResult ReadWString(std::wstring& s);

  // Kept and run, in order, by RunPostLoadCallbacks; the stream deletes them afterwards.
  void RegisterPostLoadCallback(PostLoadCallback* cb) { callbacks_.push_back(cb); }
  int NumPostLoadCallbacks() const { return static_cast<int>(callbacks_.size()); }
  void RunPostLoadCallbacks();

  // Where and why the last IO_ERROR happened.
  size_t ErrorOffset() const { return errorOffset_; }
  const std::string& ErrorReason() const { return errorReason_; }
  size_t Offset() const { return base_ + pos_; }

 private:
  IOResult Fail(size_t at, std::string why);
  struct Open {
    uint16_t id;
    uint32_t length;
    size_t start, end;  // payload
  };
  std::string_view bytes_;
  size_t base_, pos_ = 0, end_;
  std::vector<Open> open_;
  std::vector<PostLoadCallback*> callbacks_;
  size_t errorOffset_ = 0;
  std::string errorReason_;
};
