#include "app/command_edge.h"

#include <cstdio>
#include <exception>
#include <new>

namespace tressor {

// The messages are written with fputs: the report of a failed allocation must not allocate.
int RunAtEdge(const std::function<int()>& command) {
  try {
    return command();
  } catch (const std::bad_alloc&) {
    std::fputs("tressor: out of memory: the run needs more memory than it could get\n", stderr);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tressor: internal error: %s\n", e.what());
  } catch (...) {
    std::fputs("tressor: internal error: an exception of unknown type\n", stderr);
  }
  return 1;
}

}  // namespace tressor
