#pragma once
// MemoryBudget: how much memory the outputs of the objects' evaluations may hold in all.
//
// An object that is about to make a large result estimates its size first and asks for a
// reservation; while the reservation lives, its bytes count against the budget. A request
// that would take the total past the limit is refused and nothing is reserved: the object
// then makes nothing and keeps the reason, rather than running the process out of memory.
//
// The limit is process-wide and outlives the scene (ResetCOREInterface does not touch it).
// By default it is half of the machine's physical memory (sysconf), or of the process's
// address-space limit (ulimit -v) when that is lower, or 4 GiB where neither can be read (half of 8 GiB);
// the program sets it from its command line. Used from the main thread only.

#include <cstdint>

class MemoryBudget;

// Bytes counted against the budget until the reservation is released or destroyed.
// Move-only; a default one holds nothing.
class MemoryReservation {
 public:
  MemoryReservation() = default;
  MemoryReservation(const MemoryReservation&) = delete;
  MemoryReservation& operator=(const MemoryReservation&) = delete;
  // The moved-from reservation holds nothing.
  MemoryReservation(MemoryReservation&& o) noexcept : budget_(o.budget_), bytes_(o.bytes_) {
    o.budget_ = nullptr;
    o.bytes_ = 0;
  }
  MemoryReservation& operator=(MemoryReservation&& o) noexcept;
  ~MemoryReservation() { Release(); }

  uint64_t Bytes() const { return bytes_; }
  void Release();

 private:
  friend class MemoryBudget;
  MemoryReservation(MemoryBudget* budget, uint64_t bytes) : budget_(budget), bytes_(bytes) {}
  MemoryBudget* budget_ = nullptr;
  uint64_t bytes_ = 0;
};

class MemoryBudget {
 public:
  explicit MemoryBudget(uint64_t limit) : limit_(limit) {}
  MemoryBudget(const MemoryBudget&) = delete;
  MemoryBudget& operator=(const MemoryBudget&) = delete;

  uint64_t Limit() const { return limit_; }
  void SetLimit(uint64_t bytes) { limit_ = bytes; }
  uint64_t Reserved() const { return reserved_; }
  // What a new request may still take: the limit less what is reserved (0 when none is left).
  uint64_t Available() const { return reserved_ < limit_ ? limit_ - reserved_ : 0; }

  // True and `out` holding `bytes` when they fit in what is available; false and `out`
  // untouched otherwise.
  bool Reserve(uint64_t bytes, MemoryReservation& out);

 private:
  friend class MemoryReservation;
  uint64_t limit_;
  uint64_t reserved_ = 0;
};

// The process's budget.
MemoryBudget& TheMemoryBudget();

// The machine's physical memory in bytes, 0 when it cannot be read.
uint64_t PhysicalMemoryBytes();
// Half of the physical memory or of the address-space limit, whichever is lower; half of
// 8 GiB when neither is known.
uint64_t DefaultMemoryLimit();
