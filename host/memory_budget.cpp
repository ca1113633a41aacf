/*
 * Tracks reserved bytes against one limit: Reserve adds to the budget's total, and releasing or
 * overwriting a MemoryReservation subtracts its bytes again.
 */
#include "host/memory_budget.h"

#include <unistd.h>

#include <cassert>

MemoryReservation& MemoryReservation::operator=(MemoryReservation&& o) noexcept {
  if (this != &o) {
    Release();
    budget_ = o.budget_;
    bytes_ = o.bytes_;
    // With its budget gone, the source's Release gives nothing back, so the bytes are not
    // subtracted twice.
    o.budget_ = nullptr;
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
  // Whatever `out` held before is released by this assignment.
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
  const uint64_t physical = PhysicalMemoryBytes();
  // Half of physical memory, so 16 GiB gives 8 GiB; 4 GiB when the system reports no size.
  return physical > 0 ? physical / 2 : uint64_t{4} << 30;
}
