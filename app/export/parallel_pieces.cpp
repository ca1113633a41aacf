#include "app/export/parallel_pieces.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <utility>

#include "host/base/worker_pool.h"

namespace tressor {

namespace {

PieceSettings& CurrentSettings() {
  static PieceSettings settings;
  return settings;
}

struct SharedPool {
  std::mutex mu;
  std::unique_ptr<PiecePool> pool;
  PieceSettings settings;  // what it was made with
};

SharedPool& TheSharedPool() {
  static SharedPool shared;
  return shared;
}

}  // namespace

// The cores this process may run on: those of its affinity mask (host/base/worker_pool.h),
// so that a write started under taskset or in a container with fewer cores does not put
// more threads on them than they can run.
unsigned UsableCores() { return ::UsableCores(); }

// Measured on the result writers (bench_app_export, rows threads:N: a million knots into a
// string, the median of four runs, 15 cores, load average 7 to 15 from other work):
//   threads      1     2     4     8    15
//   JSON, ms   298   159    85    49    41
//   SVG, ms    178   113    63    31    43
// The time halves with each doubling up to 8 threads; beyond, it gains little or loses, by
// the machine's other load: the pieces are written in order, so a worker the system leaves
// waiting holds up the writing, and the more workers the likelier one is. Hence at most 8.
unsigned WriterThreads() { return std::min(UsableCores(), kMostWriterThreads); }

PieceSettings GetPieceSettings() { return CurrentSettings(); }
void SetPieceSettings(const PieceSettings& s) { CurrentSettings() = s; }

PieceCut::PieceCut(std::vector<size_t> units, size_t numbersPerUnit, size_t numbersPerPiece, bool splitItems)
    : units_(std::move(units)) {
  numbersPerUnit = std::max<size_t>(numbersPerUnit, 1);
  const size_t perPiece = std::max<size_t>(numbersPerPiece / numbersPerUnit, 1);
  size_t acc = 0;  // units in the piece being filled
  for (size_t i = 0; i < units_.size(); ++i) {
    const size_t u = units_[i];
    numbers_ += u * numbersPerUnit;
    if (i == 0 || acc >= perPiece) {
      starts_.push_back({i, 0});
      acc = 0;
    }
    size_t at = 0;
    if (splitItems) {
      while (u - at > perPiece - acc) {
        at += perPiece - acc;
        starts_.push_back({i, at});
        acc = 0;
      }
    }
    acc += u == 0 ? 1 : u - at;
  }
}

PiecePool::PiecePool() : PiecePool(GetPieceSettings()) {}

PoolLease::PoolLease() : lock_(TheSharedPool().mu, std::try_to_lock) {
  if (!lock_.owns_lock()) {
    own_ = std::make_unique<PiecePool>();
    pool_ = own_.get();
    return;
  }
  SharedPool& shared = TheSharedPool();
  const PieceSettings s = GetPieceSettings();
  if (!shared.pool || !(shared.settings == s)) {
    shared.pool.reset();  // its threads are joined before the new ones start
    shared.pool = std::make_unique<PiecePool>(s);
    shared.settings = s;
  }
  pool_ = shared.pool.get();
}

PiecePool::PiecePool(const PieceSettings& s) : settings_(s) {
  settings_.piecesPerThread = std::max<size_t>(settings_.piecesPerThread, 1);
  settings_.numbersPerPiece = std::max<size_t>(settings_.numbersPerPiece, 1);
  threads_ = settings_.threads != 0 ? settings_.threads : WriterThreads();
  threads_ = std::max(threads_, 1u);
}

PiecePool::~PiecePool() {
  {
    std::lock_guard lock(mu_);
    quit_ = true;
  }
  workCv_.notify_all();
  for (std::thread& t : workers_) t.join();
}

const std::vector<std::unique_ptr<TextSlot>>& PiecePool::TextSlots(size_t numbers) {
  const size_t n = SlotsFor(numbers);
  // A slot a failed job left text in is replaced: that text must never reach a later output.
  for (std::unique_ptr<TextSlot>& slot : textSlots_)
    if (!slot->Empty()) slot = std::make_unique<TextSlot>();
  while (textSlots_.size() < n) textSlots_.push_back(std::make_unique<TextSlot>());
  return textSlots_;
}

void PiecePool::Start() {
  // Started one by one: should a thread fail to start, the ones that did are joined by the
  // destructor and the exception goes to the caller.
  workers_.reserve(threads_ - 1);
  while (workers_.size() + 1 < threads_) workers_.emplace_back([this] { Work(); });
}

namespace {

// Waits until done() holds, asleep on `a` until it differs from what it was when last
// looked at: a waiting thread takes no processor from the ones doing the work.
template <typename T, typename Done>
void AwaitChange(const std::atomic<T>& a, Done&& done) {
  for (;;) {
    const T seen = a.load(std::memory_order_acquire);
    if (done()) return;
    a.wait(seen, std::memory_order_acquire);
  }
}

}  // namespace

void PiecePool::Work() {
  std::unique_lock lock(mu_);
  uint64_t last = 0;  // the job this worker last left: it has nothing more for it
  for (;;) {
    workCv_.wait(lock, [&] { return quit_ || (job_ && jobSerial_.load() != last && !job_->stop.load()); });
    if (quit_) return;
    Job& job = *job_;
    last = jobSerial_.load();
    ++busy_;
    lock.unlock();
    MakePieces(job);
    lock.lock();
    if (--busy_ == 0) doneCv_.notify_all();
  }
}

// Claims pieces one after another until none is left or the job stops. A piece claimed is
// made unless the calling thread has left: it may be waiting for it.
void PiecePool::MakePieces(Job& job) {
  while (!job.stop.load(std::memory_order_acquire)) {
    const size_t piece = job.next.fetch_add(1);
    if (piece >= job.pieces) return;
    // Its slot is free once the piece `slots` before it has been written: once the slot has
    // been delivered from as often as its round.
    std::atomic<uint32_t>& round = job.round[piece % job.slots];
    const size_t mine = piece / job.slots;
    AwaitChange(round, [&] { return round.load(std::memory_order_acquire) >= mine || job.over.load(); });
    if (job.over.load()) return;
    Make(job, piece);
  }
}

// For the calling thread, about to write piece `front`: claims the next piece if there is
// one it can make now, one whose slot is free.
bool PiecePool::ClaimWithin(Job& job, size_t front, size_t& piece) {
  size_t n = job.next.load();
  while (!job.stop.load() && n < job.pieces && n < front + job.slots)
    if (job.next.compare_exchange_weak(n, n + 1)) {
      piece = n;
      return true;
    }
  return false;
}

void PiecePool::Make(Job& job, size_t piece) {
  const size_t slot = piece % job.slots;
  try {
    (*job.make)(piece, slot);
    job.state[slot].store(kReady, std::memory_order_release);
  } catch (...) {
    job.error[slot] = std::current_exception();
    job.stop.store(true);  // the pieces after it are not wanted any more
    job.state[slot].store(kFailed, std::memory_order_release);
  }
  job.state[slot].notify_one();
}

// Takes the job away from the workers once none of them is inside it any more.
void PiecePool::Finish(Job& job) {
  job.stop.store(true);
  job.over.store(true);
  for (size_t s = 0; s < job.slots; ++s) {  // wakes any worker waiting for a slot, to see `over`
    job.round[s].store(UINT32_MAX, std::memory_order_release);
    job.round[s].notify_all();
  }
  std::unique_lock lock(mu_);
  doneCv_.wait(lock, [&] { return busy_ == 0; });
  job_ = nullptr;
}

void PiecePool::Run(size_t pieces, size_t numbers, const std::function<void(size_t, size_t)>& make,
                    const std::function<void(size_t, size_t)>& deliver) {
  const size_t slots = SlotsFor(numbers);
  RunInRuns(pieces, numbers, make, [&](size_t first, size_t end) {
    for (size_t p = first; p < end; ++p) deliver(p, p % slots);
  });
}

void PiecePool::RunInRuns(size_t pieces, size_t numbers, const std::function<void(size_t, size_t)>& make,
                          const std::function<void(size_t, size_t)>& deliverRun) {
  if (!Parallel(numbers)) {
    for (size_t p = 0; p < pieces; ++p) {
      make(p, 0);
      deliverRun(p, p + 1);
    }
    return;
  }
  RunJob(pieces, SlotsFor(numbers), make, deliverRun);
}

void MoveRunTo(OutputBuffer& target, const std::vector<std::unique_ptr<TextSlot>>& slots, size_t count, size_t first,
               size_t end) {
  assert(end - first <= PiecePool::kMostRun);
  std::string_view texts[PiecePool::kMostRun];
  for (size_t p = first; p < end; ++p) texts[p - first] = slots[p % count]->out.Text();
  target.WriteAssembled(std::span<const std::string_view>(texts, end - first));
  for (size_t p = first; p < end; ++p) slots[p % count]->out.Clear();
}

void PiecePool::ForEach(size_t pieces, size_t numbers, const std::function<void(size_t)>& f) {
  if (!Parallel(numbers)) {
    for (size_t p = 0; p < pieces; ++p) f(p);
    return;
  }
  // Nothing waits to be written, so every piece may be under way at once: a long piece
  // holds up no others.
  RunJob(
      pieces, std::max<size_t>(pieces, 1), [&](size_t p, size_t) { f(p); }, [](size_t, size_t) {});
}

void PiecePool::RunJob(size_t pieces, size_t slots, const std::function<void(size_t, size_t)>& make,
                       const std::function<void(size_t, size_t)>& deliverRun) {
  assert(pieces / slots < UINT32_MAX);
  if (workers_.empty()) Start();

  Job job;
  job.pieces = pieces;
  job.slots = slots;
  job.make = &make;
  job.state = std::make_unique<std::atomic<int>[]>(slots);  // each kEmpty
  job.round = std::make_unique<std::atomic<uint32_t>[]>(slots);  // each 0
  job.error.resize(slots);
  {
    std::lock_guard lock(mu_);
    job_ = &job;
    ++jobSerial_;
  }
  workCv_.notify_all();
  // A run is the next piece, once ready, and those after it that are ready as well: a slot
  // within `slots` of the next piece holds no other piece than its own, so "ready" is that
  // piece's state.
  const size_t mostRun = std::min(kMostRun, slots);
  try {
    for (size_t p = 0; p < pieces;) {
      const size_t slot = p % job.slots;
      std::atomic<int>& state = job.state[slot];
      const auto ready = [&] { return state.load(std::memory_order_acquire) != kEmpty; };
      for (size_t other; !ready() && ClaimWithin(job, p, other);) Make(job, other);
      AwaitChange(state, ready);
      if (state.load(std::memory_order_acquire) == kFailed) std::rethrow_exception(job.error[slot]);
      size_t end = p + 1;
      while (end < pieces && end - p < mostRun && job.state[end % job.slots].load(std::memory_order_acquire) == kReady)
        ++end;
      for (size_t q = p; q < end; ++q) job.state[q % job.slots].store(kEmpty, std::memory_order_relaxed);
      deliverRun(p, end);
      // Each slot is free for the piece `slots` further on.
      for (; p < end; ++p) {
        std::atomic<uint32_t>& round = job.round[p % job.slots];
        round.store(static_cast<uint32_t>(p / job.slots + 1), std::memory_order_release);
        round.notify_all();
      }
    }
  } catch (...) {
    Finish(job);
    throw;
  }
  Finish(job);
}

}  // namespace tressor
