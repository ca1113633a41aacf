#include "app/export/parallel_pieces.h"

#include <algorithm>
#include <utility>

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
  threads_ = settings_.threads != 0 ? settings_.threads : std::thread::hardware_concurrency();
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
  workers_.reserve(threads_);
  while (workers_.size() < threads_) workers_.emplace_back([this] { Work(); });
}

void PiecePool::Work() {
  std::unique_lock lock(mu_);
  for (;;) {
    workCv_.wait(lock, [&] {
      return quit_ || (job_ && !job_->stop && job_->next < job_->pieces && job_->next < job_->delivered + job_->slots);
    });
    if (quit_) return;
    Job& job = *job_;
    const size_t piece = job.next++;
    const size_t slot = piece % job.slots;
    ++busy_;
    lock.unlock();
    std::exception_ptr error;
    try {
      (*job.make)(piece, slot);
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    --busy_;
    if (error) {
      job.state[slot] = State::kFailed;
      job.error[slot] = std::move(error);
      job.stop = true;  // the pieces after it are not wanted any more
    } else {
      job.state[slot] = State::kReady;
    }
    doneCv_.notify_one();
  }
}

// Takes the job away from the workers once none of them is inside it any more.
void PiecePool::Finish(std::unique_lock<std::mutex>& lock) {
  job_->stop = true;
  doneCv_.wait(lock, [&] { return busy_ == 0; });
  job_ = nullptr;
}

void PiecePool::Run(size_t pieces, size_t numbers, const std::function<void(size_t, size_t)>& make,
                    const std::function<void(size_t, size_t)>& deliver) {
  if (!Parallel(numbers)) {
    for (size_t p = 0; p < pieces; ++p) {
      make(p, 0);
      deliver(p, 0);
    }
    return;
  }
  RunJob(pieces, SlotsFor(numbers), make, deliver);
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
                       const std::function<void(size_t, size_t)>& deliver) {
  if (workers_.empty()) Start();

  Job job;
  job.pieces = pieces;
  job.slots = slots;
  job.make = &make;
  job.state.assign(job.slots, State::kEmpty);
  job.error.resize(job.slots);

  std::unique_lock lock(mu_);
  job_ = &job;
  workCv_.notify_all();
  try {
    for (size_t p = 0; p < pieces; ++p) {
      const size_t slot = p % job.slots;
      doneCv_.wait(lock, [&] { return job.state[slot] != State::kEmpty; });
      if (job.state[slot] == State::kFailed) std::rethrow_exception(job.error[slot]);
      job.state[slot] = State::kEmpty;
      lock.unlock();
      deliver(p, slot);
      lock.lock();
      ++job.delivered;
      workCv_.notify_one();  // its slot is free for the piece `slots` further on
    }
  } catch (...) {
    if (!lock.owns_lock()) lock.lock();
    Finish(lock);
    throw;
  }
  Finish(lock);
}

}  // namespace tressor
