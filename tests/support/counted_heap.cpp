/*
 * Replaces the global new and delete so that tests can read how many bytes are live and the
 * highest number since the last restart. Each block carries its requested size in a hidden header,
 * from which the delete forms here learn what to subtract. The counters are atomic, so threads can
 * allocate at the same time.
 */
#include "tests/support/counted_heap.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<size_t> gLive{0}, gPeak{0};

void* Counted(size_t n) {
  // A header of 16 bytes keeps the block aligned and remembers its size.
  auto* p = static_cast<size_t*>(std::malloc(n + 16));
  if (p == nullptr) throw std::bad_alloc();
  *p = n;
  const size_t live = gLive.fetch_add(n) + n;
  size_t peak = gPeak.load();
  // A failed exchange reloads peak, so the loop also ends when another thread has already stored a
  // value at least as high.
  while (live > peak && !gPeak.compare_exchange_weak(peak, live)) {
  }
  return reinterpret_cast<char*>(p) + 16;
}

void Uncounted(void* q) {
  if (q == nullptr) return;
  auto* p = reinterpret_cast<size_t*>(static_cast<char*>(q) - 16);
  gLive.fetch_sub(*p);
  std::free(p);
}

}  // namespace

namespace countedheap {

size_t Live() { return gLive.load(); }
size_t Peak() { return gPeak.load(); }
// The new peak starts from what is live now, not from 0.
void RestartPeak() { gPeak.store(gLive.load()); }

}  // namespace countedheap

void* operator new(size_t n) { return Counted(n); }
void* operator new[](size_t n) { return Counted(n); }
void operator delete(void* p) noexcept { Uncounted(p); }
void operator delete[](void* p) noexcept { Uncounted(p); }
void operator delete(void* p, size_t) noexcept { Uncounted(p); }
void operator delete[](void* p, size_t) noexcept { Uncounted(p); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  try {
    return Counted(n);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Uncounted(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Uncounted(p); }
