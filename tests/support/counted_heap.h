#pragma once
// A heap that counts: a program that compiles counted_heap.cpp has its operator new and
// delete replaced by ones that count the bytes alive and their peak, on every thread.

#include <cstddef>

namespace countedheap {

size_t Live();
size_t Peak();
// The peak from now on starts at the bytes alive now.
void RestartPeak();

}  // namespace countedheap
