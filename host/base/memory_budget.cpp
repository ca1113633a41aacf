/*
 * Keeps the running total of reserved bytes: Reserve adds to it, and the reservation handed out
 * subtracts the same amount when released. Reservations point back to their budget, so the budget
 * must outlive them.
 */
#include "host/base/memory_budget.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>

MemoryReservation& MemoryReservation::operator=(MemoryReservation&& o) noexcept {
  if (this != &o) {
    Release();
    budget_ = o.budget_;
    bytes_ = o.bytes_;
    o.budget_ = nullptr;
    o.bytes_ = 0;
  }
  return *this;
}

void MemoryReservation::Release() {
  if (budget_ != nullptr) {
    assert(budget_->reserved_ >= bytes_);
    budget_->reserved_ -= bytes_;
  }
  budget_ = nullptr;
  bytes_ = 0;
}

bool MemoryBudget::Reserve(uint64_t bytes, MemoryReservation& out) {
  if (bytes > Available()) return false;
  // The assignment first releases whatever out held, but only after the check above, so a
  // reservation being replaced still counts against its successor: with a limit of 100 and out
  // holding 60, a request for 50 is refused and the 60 stay.
  out = MemoryReservation(this, bytes);
  reserved_ += bytes;
  return true;
}

MemoryBudget& TheMemoryBudget() {
  // Never destroyed: objects that still hold reservations may go after static destruction began.
  static MemoryBudget* budget = new MemoryBudget(DefaultMemoryLimit());
  return *budget;
}

uint64_t PhysicalMemoryBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

uint64_t DefaultMemoryLimit() {
  uint64_t memory = PhysicalMemoryBytes();
  if (memory == 0) memory = uint64_t{8} << 30;
  // A process limited in its address space (ulimit -v) cannot use more than that.
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    memory = std::min(memory, static_cast<uint64_t>(limit.rlim_cur));
  return memory / 2;
}
