#include "app/process_heap.h"

#include <malloc.h>

namespace tressor {

void TuneHeapForBuilds() {
  // Only a hint: a C library that ignores it leaves the heap as it was.
  (void)::mallopt(M_TOP_PAD, static_cast<int>(kHeapPad));
}

}  // namespace tressor
