#pragma once
// The studio's HTTP server: the page and the API of docs/studio.md, on one address and port.
//
// Every request but the page's own files must carry the token (the `token` query parameter
// or the X-Tressor-Token header); a request whose Host header names another address or port,
// or whose Origin is another site, is refused, and so is a body over 1 MiB. Requests are
// served on the server's threads and hand their host work to the host thread, one job at a
// time; a fault in one request is answered (500) and ends nothing.

#include <memory>
#include <string>

#include "app/studio/host_thread.h"
#include "app/studio/studio.h"

namespace tressor::studio {

inline constexpr size_t kMaxBody = size_t{1} << 20;

struct ServerOptions {
  std::string bind = "127.0.0.1";
  int port = 0;       // 0: a free port
  std::string token;  // empty: a fresh one
};

// 32 hex digits from std::random_device.
std::string FreshToken();

class Server {
 public:
  // Binds the address; throws std::runtime_error when it cannot. `studio` lives on `host`;
  // both outlive the server.
  Server(HostThread& host, Studio& studio, ServerOptions options);
  // Stops serving and waits for the server's threads.
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  int Port() const { return port_; }
  const std::string& Token() const { return options_.token; }
  // http://ADDRESS:PORT/?token=TOKEN
  std::string Url() const;

  // Asks the server to stop (the page's Quit does too) and closes the studio's event feed
  // for good; WaitStopped tells when it has.
  void Stop();
  // True once stopped; waits up to `timeout` for it.
  bool WaitStopped(std::chrono::milliseconds timeout);

 private:
  struct Impl;
  ServerOptions options_;
  int port_ = 0;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tressor::studio
