/*
 * Writes nested chunks into a byte string and reads them back within checked bounds. ISave
 * reserves a length field in BeginChunk and fills it in EndChunk, so the bytes are complete only
 * once every chunk is closed. ILoad keeps a stack of open chunks whose top one limits what
 * OpenChunk and the reads may reach.
 */
#include "host/core/chunk_io.h"

#include <cassert>
#include <cstdio>
#include <cstring>

namespace {

void PutLE(std::string& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

uint32_t GetLE(std::string_view in, size_t at, int n) {
  uint32_t v = 0;
  // The cast to unsigned char keeps a byte such as 0xFF from being sign-extended over the higher
  // bytes.
  for (int i = 0; i < n; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(in[at + static_cast<size_t>(i)])) << (8 * i);
  return v;
}

}  // namespace

static_assert(sizeof(uint32_t) == 4 && sizeof(float) == 4, "plain values are written as they are in memory");

void ISave::BeginChunk(uint16_t id) {
  bytes_.push_back(static_cast<char>(id & 0xFF));
  bytes_.push_back(static_cast<char>(id >> 8));
  open_.push_back(bytes_.size());
  bytes_.append(4, '\0');
}

IOResult ISave::EndChunk() {
  if (open_.empty()) return IO_ERROR;
  size_t at = open_.back();
  open_.pop_back();
  // Nested chunks count with their headers: a length field at 2 in 16 bytes gives 16 - 2 - 4 = 10.
  size_t length = bytes_.size() - at - 4;
  if (length > 0xFFFFFFFFu) return IO_ERROR;
  PutLE(bytes_, at, static_cast<uint32_t>(length));
  return IO_OK;
}

IOResult ISave::Write(const void* data, size_t n, size_t* written) {
  bytes_.append(static_cast<const char*>(data), n);
  if (written) *written = n;
  return IO_OK;
}

IOResult ISave::WriteWString(const std::wstring& s) {
  const uint32_t n = static_cast<uint32_t>(s.size());
  WriteValue(n);
  for (wchar_t c : s) WriteValue(static_cast<uint32_t>(c));
  return IO_OK;
}

ILoad::~ILoad() {
  for (PostLoadCallback* cb : callbacks_) delete cb;
}

IOResult ILoad::Fail(size_t at, std::string why) {
  errorOffset_ = base_ + at;
  errorReason_ = std::move(why);
  return IO_ERROR;
}

IOResult ILoad::OpenChunk() {
  const size_t limit = open_.empty() ? end_ : open_.back().end;
  // Ending exactly at the limit is a normal end; 1 to 5 bytes left over are a truncated header.
  if (pos_ >= limit) return IO_END;
  if (limit - pos_ < 6) return Fail(pos_, "truncated chunk header");
  const uint16_t id = static_cast<uint16_t>(GetLE(bytes_, pos_, 2));
  const uint32_t length = GetLE(bytes_, pos_ + 2, 4);
  const size_t start = pos_ + 6;
  // Compared with the room left rather than by adding, so a huge length cannot wrap around.
  if (length > limit - start)
    return Fail(pos_, "chunk 0x" + [&] {
      char buf[8];
      std::snprintf(buf, sizeof buf, "%04X", id);
      return std::string(buf);
    }() + " runs past the end of its container");
  open_.push_back(Open{id, length, start, start + length});
  pos_ = start;
  return IO_OK;
}

uint16_t ILoad::CurChunkID() const { return open_.empty() ? 0 : open_.back().id; }
uint32_t ILoad::CurChunkLength() const { return open_.empty() ? 0 : open_.back().length; }

IOResult ILoad::CloseChunk() {
  if (open_.empty()) return Fail(pos_, "no chunk is open");
  // Jumps to the payload's end however much was read, which is how unknown chunks are skipped.
  pos_ = open_.back().end;
  open_.pop_back();
  return IO_OK;
}

IOResult ILoad::Read(void* data, size_t n, size_t* read) {
  const size_t limit = open_.empty() ? end_ : open_.back().end;
  // pos_ never passes the limit, so the subtraction cannot wrap.
  if (n > limit - pos_) {
    if (read) *read = 0;
    return Fail(pos_, "read past the end of the chunk");
  }
  std::memcpy(data, bytes_.data() + pos_, n);
  pos_ += n;
  if (read) *read = n;
  return IO_OK;
}

IOResult ILoad::ReadWString(std::wstring& s) {
  uint32_t n = 0;
  if (ReadValue(n) != IO_OK) return IO_ERROR;
  const size_t limit = open_.empty() ? end_ : open_.back().end;
  // Checked before reserve, so a damaged count cannot ask for a huge buffer; with 10 bytes left,
  // at most 10 / 4 = 2 characters fit.
  if (n > (limit - pos_) / 4) return Fail(pos_, "string longer than its chunk");
  s.clear();
  s.reserve(n);
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t c = 0;
    [[maybe_unused]] const IOResult read = ReadValue(c);
    assert(read == IO_OK && "the count was checked to fit in the chunk");
    // ReadValue has already moved past the character, so 4 is taken off to report where it starts.
    if (c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return Fail(pos_ - 4, "invalid character in a string");
    s.push_back(static_cast<wchar_t>(c));
  }
  return IO_OK;
}

// Goes by index because a callback that registers another may move the vector's storage; deletion
// waits until the last one has run.
void ILoad::RunPostLoadCallbacks() {
  // Callbacks may register more; run until none is left.
  for (size_t i = 0; i < callbacks_.size(); ++i) callbacks_[i]->proc(this);
  for (PostLoadCallback* cb : callbacks_) delete cb;
  callbacks_.clear();
}
