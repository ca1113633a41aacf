#pragma once
// Formatting in parallel, writing in order.
//
// Number text dominates the cost of every result writer, and the pieces of a document (a
// block of knots, a run of splines) can be formatted independently of each other. A
// PiecePool formats pieces on worker threads into per-piece buffers and hands the finished
// ones back to the calling thread strictly in piece order, so the output is the same byte
// for byte as formatting them one after the other.
//
// - One pool serves one write at a time and runs one job per part of the document. It works
//   on WriterThreads() threads unless told otherwise, the calling thread one of them: the others are started by the first job large enough to want them and joined
//   when the pool goes.
// - Look-ahead is bounded: at most PieceSettings::piecesPerThread pieces per thread are
//   formatted or waiting to be written at any time, so the memory held does not grow with
//   the result.
// - A job of fewer than PieceSettings::minParallelNumbers numbers, or a pool of one thread,
//   runs on the calling thread: format a piece, write it, and so on.
// - An exception from formatting a piece reaches the caller when that piece's turn comes
//   (the pieces before it are written first, as the sequential writer would have); one
//   from writing is passed on at once. Either way no worker still touches the job when
//   Run returns or throws.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/export/output_buffer.h"

namespace tressor {

// How the writers cut their work, measured in numbers to format (a knot of the result file
// is nine). Meant to be set once at start-up or by a test, never while a write runs.
struct PieceSettings {
  unsigned threads = 0;               // 0: WriterThreads()
  size_t numbersPerPiece = 8192;      // about this much work in one piece
  size_t minParallelNumbers = 32768;  // smaller jobs stay on the calling thread
  size_t piecesPerThread = 8;         // look-ahead: pieces in flight per thread
  bool operator==(const PieceSettings&) const = default;
};
PieceSettings GetPieceSettings();
// The cores the process may run on (its affinity mask where the system has one), at least 1.
unsigned UsableCores();
// The threads a writer works on when the settings leave it open: the usable cores, at most
// kMostWriterThreads (parallel_pieces.cpp says why).
inline constexpr unsigned kMostWriterThreads = 8;
unsigned WriterThreads();
void SetPieceSettings(const PieceSettings& s);

// A piece's part of one item (a spline): units [begin, end) of the item's `count`.
struct ItemPart {
  size_t item = 0;
  size_t begin = 0, end = 0;
  size_t count = 0;
  bool First() const { return begin == 0; }
  bool Last() const { return end == count; }
};

// Cuts a sequence of items, item i of units[i] units (knots, segments, ...) of
// `numbersPerUnit` numbers each, into pieces of about `numbersPerPiece` numbers. An item of
// no units still belongs to exactly one piece (as a part [0, 0)), so that its text is
// written once. With splitItems false a piece holds whole items only.
class PieceCut {
 public:
  PieceCut(std::vector<size_t> units, size_t numbersPerUnit, size_t numbersPerPiece, bool splitItems);
  size_t Pieces() const { return starts_.size(); }
  size_t TotalNumbers() const { return numbers_; }
  // Calls f(const ItemPart&) for each part of piece p, in order.
  template <typename F>
  void ForEachPart(size_t p, F&& f) const {
    const Mark a = starts_[p], b = p + 1 < starts_.size() ? starts_[p + 1] : Mark{units_.size(), 0};
    for (size_t i = a.item; i < units_.size() && (i < b.item || (i == b.item && b.unit > 0)); ++i) {
      ItemPart part{i, i == a.item ? a.unit : 0, i == b.item ? b.unit : units_[i], units_[i]};
      f(part);
    }
  }

 private:
  struct Mark {
    size_t item, unit;
  };
  std::vector<size_t> units_;
  std::vector<Mark> starts_;
  size_t numbers_ = 0;
};

// A piece's text: an in-memory OutputBuffer the piece is formatted into, kept with its slot
// so that its memory is reused from piece to piece. It starts large enough for a piece of
// the default size (8192 numbers of about 10 characters and their separators), so that a
// worker seldom has to grow it, and smaller than the blocks the C library maps one by one
// (128 KiB), which cost a system call each to make and to free.
struct TextSlot {
  OutputBuffer out{OutputBuffer::InMemory{}, 96 << 10};
  // Whether it holds nothing: a job that failed may leave text in the slots it had.
  bool Empty() const { return out.Buffered() == 0; }
};

class PiecePool {
 public:
  PiecePool();  // with the threads of GetPieceSettings()
  explicit PiecePool(const PieceSettings& s);
  ~PiecePool();
  PiecePool(const PiecePool&) = delete;
  PiecePool& operator=(const PiecePool&) = delete;

  const PieceSettings& Settings() const { return settings_; }
  unsigned Threads() const { return threads_; }
  // Whether a job of `numbers` goes to the workers.
  bool Parallel(size_t numbers) const { return threads_ > 1 && numbers >= settings_.minParallelNumbers; }
  // The slots such a job's pieces are formatted into: piece p uses slot p % SlotsFor(numbers).
  size_t SlotsFor(size_t numbers) const { return Parallel(numbers) ? threads_ * settings_.piecesPerThread : 1; }

  // Runs make(piece, slot) for every piece in [0, pieces), on the workers when the job is
  // `numbers` large, and deliver(piece, slot) on the calling thread in piece order. A slot
  // is not reused before its piece has been delivered.
  void Run(size_t pieces, size_t numbers, const std::function<void(size_t, size_t)>& make,
           const std::function<void(size_t, size_t)>& deliver);
  // The same, the pieces delivered in runs: deliverRun(first, end) delivers pieces [first,
  // end), in order, each from its slot (piece p is in slot p % SlotsFor(numbers)), at most
  // kMostRun of them: the next piece and those after it that are ready already, so that a
  // target takes them in one call.
  static constexpr size_t kMostRun = 16;
  void RunInRuns(size_t pieces, size_t numbers, const std::function<void(size_t, size_t)>& make,
                 const std::function<void(size_t, size_t)>& deliverRun);
  // At least SlotsFor(numbers) text slots, empty, kept from job to job so that their memory
  // is reused.
  const std::vector<std::unique_ptr<TextSlot>>& TextSlots(size_t numbers);

  // Runs f(piece) for every piece in [0, pieces), in no particular order, on the workers
  // when the job is `numbers` large; returns when all are done.
  void ForEach(size_t pieces, size_t numbers, const std::function<void(size_t)>& f);

 private:
  // A job's pieces are claimed, finished and written through atomics, not the mutex. The
  // calling thread makes pieces too while the one it is to write next is not ready, so the
  // pool has one worker thread fewer than Threads(). A thread that has to wait sleeps on the
  // atomic it waits for (a slot's state, or its round: how often it has been delivered), and workers sleep between
  // jobs: no thread spins, so a busy machine loses no processor to waiting. The mutex and
  // condition variables only start workers on a job and see them leave it.
  enum State : int { kEmpty, kReady, kFailed };
  struct Job {
    size_t pieces = 0, slots = 0;
    const std::function<void(size_t, size_t)>* make = nullptr;
    std::atomic<size_t> next{0};       // the next piece to claim
    std::atomic<bool> stop{false};     // claim nothing more: a piece failed, or the job is over
    std::atomic<bool> over{false};     // the calling thread has left: make nothing more
    std::unique_ptr<std::atomic<int>[]> state;       // of each slot
    std::unique_ptr<std::atomic<uint32_t>[]> round;  // of each slot: the pieces delivered from it
    std::vector<std::exception_ptr> error;      // of each slot, set before its state says so
  };
  void RunJob(size_t pieces, size_t slots, const std::function<void(size_t, size_t)>& make,
              const std::function<void(size_t, size_t)>& deliverRun);
  void Start();
  void Work();
  void MakePieces(Job& job);
  bool ClaimWithin(Job& job, size_t front, size_t& piece);
  void Make(Job& job, size_t piece);
  void Finish(Job& job);

  PieceSettings settings_;
  unsigned threads_ = 1;
  std::vector<std::thread> workers_;
  std::vector<std::unique_ptr<TextSlot>> textSlots_;
  std::mutex mu_;
  std::condition_variable workCv_, doneCv_;
  Job* job_ = nullptr;
  std::atomic<uint64_t> jobSerial_{0};  // counts the jobs, so that a worker joins each once; set under mu_
  size_t busy_ = 0;  // workers inside the job
  bool quit_ = false;
};

// The pool a writer works on. The process keeps one, so that a writer called again (frame
// after frame, format after format) finds its threads started and its text slots grown,
// rather than paying for them each time; it is made anew when the settings have changed.
// One writer at a time has it: a writer that asks while another holds it gets a pool of its
// own for the call.
class PoolLease {
 public:
  PoolLease();
  PoolLease(const PoolLease&) = delete;
  PoolLease& operator=(const PoolLease&) = delete;
  PiecePool& operator*() const { return *pool_; }

 private:
  std::unique_lock<std::mutex> lock_;
  std::unique_ptr<PiecePool> own_;
  PiecePool* pool_ = nullptr;
};

// Writes the texts of pieces [first, end) to `target`, in order, and empties their slots
// (piece p in slots[p % count]).
void MoveRunTo(OutputBuffer& target, const std::vector<std::unique_ptr<TextSlot>>& slots, size_t count, size_t first,
               size_t end);

// The common job: pieces of a cut, formatted by write(part, OutputBuffer&) for each part and
// handed to `out` in order, runs of them at once. A job that stays on the calling thread
// writes into `out` itself.
template <typename F>
void WriteParts(PiecePool& pool, OutputBuffer& out, const PieceCut& cut, F&& write) {
  if (!pool.Parallel(cut.TotalNumbers())) {
    for (size_t p = 0; p < cut.Pieces(); ++p) cut.ForEachPart(p, [&](const ItemPart& part) { write(part, out); });
    return;
  }
  const auto& slots = pool.TextSlots(cut.TotalNumbers());
  const size_t count = pool.SlotsFor(cut.TotalNumbers());
  pool.RunInRuns(
      cut.Pieces(), cut.TotalNumbers(),
      [&](size_t p, size_t s) {
        TextSlot& slot = *slots[s];
        cut.ForEachPart(p, [&](const ItemPart& part) { write(part, slot.out); });
      },
      [&](size_t first, size_t end) { MoveRunTo(out, slots, count, first, end); });
}

}  // namespace tressor
