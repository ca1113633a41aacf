/*
 * Keeps one process-wide list of handlers and calls those whose code matches a broadcast.
 * Registering, removing and broadcasting share the list behind Registry(), whose order is the
 * order of calls.
 */
#include "host/core/broadcast.h"

#include <algorithm>
#include <vector>

namespace {

struct Registration {
  NotifyProc proc;
  void* param;
  int code;
  bool operator==(const Registration&) const = default;
};

// Built on first use, so a static initialiser in another source file can already register.
std::vector<Registration>& Registry() {
  static std::vector<Registration> registry;
  return registry;
}

}  // namespace

bool RegisterNotification(NotifyProc proc, void* param, int code) {
  auto& r = Registry();
  Registration entry{proc, param, code};
  if (proc == nullptr || std::find(r.begin(), r.end(), entry) != r.end()) return false;
  r.push_back(entry);
  return true;
}

bool UnRegisterNotification(NotifyProc proc, void* param, int code) {
  auto& r = Registry();
  auto it = std::find(r.begin(), r.end(), Registration{proc, param, code});
  if (it == r.end()) return false;
  r.erase(it);
  return true;
}

void UnRegisterNotification(NotifyProc proc, void* param) {
  auto& r = Registry();
  // Removes the pair under every code at once; remove_if keeps the order of the rest, and so their
  // order of calls.
  r.erase(std::remove_if(r.begin(), r.end(), [&](const Registration& e) { return e.proc == proc && e.param == param; }),
          r.end());
}

void BroadcastNotification(int code, void* callParam) {
  // Walk a copy, and skip registrations removed by an earlier handler of this broadcast.
  const std::vector<Registration> handlers = Registry();
  // A handler registered during this broadcast is not in the copy and first hears the next one.
  for (const Registration& h : handlers) {
    if (h.code != code) continue;
    auto& r = Registry();
    if (std::find(r.begin(), r.end(), h) == r.end()) continue;
    // Made anew for each handler, so what one writes into it does not reach the next.
    NotifyInfo info{code, callParam};
    h.proc(h.param, &info);
  }
}

int NotificationCount(int code) {
  const auto& r = Registry();
  return static_cast<int>(std::count_if(r.begin(), r.end(), [code](const Registration& e) { return e.code == code; }));
}
