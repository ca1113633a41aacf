#include "app/command_edge.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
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

void ExitAfterCommand(int status) {
#if defined(__SANITIZE_ADDRESS__)
  std::exit(status);
#else
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  ::_exit(status);
#endif
}

}  // namespace tressor
