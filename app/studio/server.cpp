/*
 * Serves the studio over HTTP. Requests pass Host and Origin checks and, except for the page's
 * files, a token check; an API handler then typically parses its input on a server thread and runs
 * the studio's work on the host thread. Results and refusals go back as JSON, while page files,
 * exports and the event stream have their own types. The constructor registers the handlers, binds
 * the port and starts a listener thread. Stopping closes the event feed before the server, and the
 * destructor joins the listener.
 */
#include "app/studio/server.h"

#include <httplib.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <stdexcept>
#include <thread>

#include "app/json_parse.h"
#include "app/studio/page_assets.h"

namespace tressor::studio {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

constexpr const char* kTokenHeader = "X-Tressor-Token";
// Server-sent event streams each hold one of the server's threads while they last.
constexpr size_t kThreads = 32;
// Streams can take half of the threads at most, which leaves 32 - 16 = 16 for other requests.
constexpr int kMaxEventStreams = 16;
constexpr auto kEventPoll = std::chrono::milliseconds(500);
constexpr int kKeepAlivePolls = 20;  // a comment line every 10 s keeps the stream open

// Shared by the body and query readers below, so both pick out the same view fields.
const char* const kViewFields[] = {"view", "width", "height", "yaw", "pitch", "zoom", "panX", "panY"};

// Answers are not compressed: on this machine's loopback a compression (brotli, when a
// browser offers it) costs far more time than the bytes it saves. The library compresses
// only the bare types, so naming the charset keeps the answers as they are.
constexpr const char* kJsonType = "application/json; charset=utf-8";

// Takes any JSON type of the library. Text already written goes to the plain overload below, since
// a non-template wins an equal match, and so is not quoted a second time. Invalid UTF-8 is
// replaced, where the default handler would throw.
template <class J>
void Send(httplib::Response& res, int status, const J& body) {
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  res.set_content(body.dump(-1, ' ', false, J::error_handler_t::replace), kJsonType);
}

// An answer already written as JSON text.
void Send(httplib::Response& res, int status, const std::string& text) {
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  res.set_content(text, kJsonType);
}

void Refuse(httplib::Response& res, int status, const std::string& why) { Send(res, status, json{{"error", why}}); }

bool SameBytes(const std::string& a, const std::string& b) {
  // Every byte compared, whatever the first difference, so that the time tells nothing.
  unsigned char diff = a.size() == b.size() ? 0 : 1;
  // The index into b wraps, so a longer a never reads past b, and the divisor 1 avoids a division
  // by zero when b is empty. A difference in length is already in diff.
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i % (b.empty() ? 1 : b.size())]);
  // An empty expected token matches nothing, not even an empty one sent.
  return diff == 0 && !b.empty();
}

bool IsWildcard(const std::string& address) { return address == "0.0.0.0" || address == "::"; }

// An IPv6 address holds colons itself, so brackets set the port apart: "::" and 80 give "[::]:80".
std::string HostPort(const std::string& address, int port) {
  const bool v6 = address.find(':') != std::string::npos;
  return (v6 ? "[" + address + "]" : address) + ":" + std::to_string(port);
}

// An address written as numbers: IPv4 digits and dots, or IPv6 in brackets.
bool IsAddressLiteral(const std::string& host) {
  // The search starts after the opening bracket and must stop first at the closing one: in "[::]",
  // of size 4, it stops at 3.
  if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    return host.find_first_not_of("0123456789abcdefABCDEF:.", 1) == host.size() - 1;
  return !host.empty() && host.find_first_not_of("0123456789.") == std::string::npos;
}

// The Host header names the address and port the server is bound to. Bound to every address,
// it must name the port and an address written as numbers: a name could be rebound to us.
bool HostAllowed(const std::string& host, const std::string& bind, int port) {
  // The match is exact, so bound to an address in digits, a Host of "localhost" with the right
  // port is refused.
  if (!IsWildcard(bind)) return host == HostPort(bind, port);
  const std::string suffix = ":" + std::to_string(port);
  // The size test comes first: it keeps the subtraction from wrapping around and leaves at least
  // one character of host. For port 8080 the suffix is ":8080", and the 5 characters are cut off
  // before the address is checked.
  if (host.size() <= suffix.size() || host.compare(host.size() - suffix.size(), suffix.size(), suffix) != 0)
    return false;
  return IsAddressLiteral(host.substr(0, host.size() - suffix.size()));
}

// The pointer stays valid after the call because the table is static; null means that the path is
// no page file.
const PageAsset* AssetAt(const std::string& path) {
  for (const PageAsset& a : PageAssets())
    if (a.path == path) return &a;
  return nullptr;
}

json Body(const httplib::Request& req) {
  // No body counts as an empty object, so a handler that needs a field refuses with that field's
  // name rather than a parse fault.
  if (req.body.empty()) return json::object();
  json body;
  try {
    body = ParseJson(req.body);
  } catch (const JsonError& e) {
    throw StudioError(400, "the body is not JSON: " + (e.where.empty() ? "" : e.where + ": ") + e.what());
  }
  if (!body.is_object()) throw StudioError(400, "the body must be a JSON object");
  return body;
}

// Leaves out the other fields of the body, such as x or phase, and leaves missing ones missing for
// ParseViewRequest to settle.
json ViewFields(const json& from) {
  json fields = json::object();
  for (const char* f : kViewFields)
    if (auto it = from.find(f); it != from.end()) fields[f] = *it;
  return fields;
}

// Query parameters as the fields of a view: numbers where the text is one.
json QueryViewFields(const httplib::Request& req) {
  json fields = json::object();
  for (const char* f : kViewFields) {
    if (!req.has_param(f)) continue;
    const std::string text = req.get_param_value(f);
    char* end = nullptr;
    const double x = std::strtod(text.c_str(), &end);
    // The whole text must be read as a number: "640" becomes 640, while "12px" and an empty value
    // stay text. The view field is text even when it looks like a number.
    if (std::string(f) != "view" && !text.empty() && end == text.c_str() + text.size()) fields[f] = x;
    else fields[f] = text;
  }
  return fields;
}

// Turns the parser's invalid_argument into a 400; left alone, it would reach Serve as a plain
// exception and be answered as a 500.
ViewRequest ParseView(const json& fields) {
  try {
    return ParseViewRequest(fields);
  } catch (const std::invalid_argument& e) {
    throw StudioError(400, e.what());
  }
}

double Coordinate(const json& body, const char* name) {
  auto it = body.find(name);
  // The type is tested before the value is read, since get<double> throws on a string.
  if (it == body.end() || !it->is_number() || !std::isfinite(it->get<double>()))
    throw StudioError(400, std::string("field \"") + name + "\" must be a finite number");
  return it->get<double>();
}

Studio::ScreenPoint ScreenPointField(const json& body, const char* name) {
  auto it = body.find(name);
  // The size is tested before the elements are read, because indexing a const JSON array past its
  // end is undefined.
  if (it == body.end() || !it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number() ||
      !std::isfinite((*it)[0].get<double>()) || !std::isfinite((*it)[1].get<double>()))
    throw StudioError(400, std::string("field \"") + name + "\" must be two finite numbers");
  return {(*it)[0].get<double>(), (*it)[1].get<double>()};
}

// A phase of another type compares unequal to all three words, so it gets the same refusal as a
// missing one.
DragPhase PhaseField(const json& body) {
  const auto it = body.find("phase");
  if (it != body.end() && *it == "begin") return DragPhase::Begin;
  if (it != body.end() && *it == "move") return DragPhase::Move;
  if (it != body.end() && *it == "end") return DragPhase::End;
  throw StudioError(400, "field \"phase\" must be begin, move or end");
}

// With nullAllowed, a missing or null file gives nullopt. Without it, the result always holds a
// string, and callers rely on that when they dereference it directly.
std::optional<std::string> FileField(const json& body, bool nullAllowed) {
  auto it = body.find("file");
  if (nullAllowed && (it == body.end() || it->is_null())) return std::nullopt;
  if (it == body.end() || !it->is_string()) throw StudioError(400, "field \"file\" must be a file name");
  return it->get<std::string>();
}

}  // namespace

std::string FreshToken() {
  std::random_device device;
  std::uniform_int_distribution<int> digit(0, 15);
  std::string token;
  // 32 digits of 4 bits each give 128 bits, in characters that need no escaping in a URL.
  for (int i = 0; i < 32; ++i) token += "0123456789abcdef"[digit(device)];
  return token;
}

struct Server::Impl {
  // Both are borrowed, and handlers use them from server threads, so they must outlive the server.
  HostThread& host;
  Studio& studio;
  httplib::Server http;
  std::thread listener;
  // Atomic, as streams open and end on different server threads.
  std::atomic<int> eventStreams{0};
  // Guards done, which the listener sets once and which is never reset.
  std::mutex stopMutex;
  std::condition_variable stopped;
  bool done = false;

  Impl(HostThread& h, Studio& s) : host(h), studio(s) {}

  // Runs a request's work and answers what it gives; a refusal or a fault is answered as
  // {"error": ...} with its status.
  template <class F>
  void Serve(httplib::Response& res, F work) {
    try {
      // The work ends before the answer is touched, so a throw leaves nothing half written for the
      // refusal to clear.
      Send(res, 200, work());
    } catch (const StudioError& e) {
      Refuse(res, e.status, e.what());
    } catch (const json::exception& e) {
      // This type and bad_alloc derive from std::exception, so their handlers must stand before
      // that one to keep their own status and text.
      Refuse(res, 400, e.what());
    } catch (const std::bad_alloc&) {
      Refuse(res, 500, "out of memory");
    } catch (const std::exception& e) {
      Refuse(res, 500, e.what());
    } catch (...) {
      Refuse(res, 500, "an unknown fault");
    }
  }
};

Server::Server(HostThread& host, Studio& studio, ServerOptions options)
    : options_(std::move(options)), impl_(std::make_unique<Impl>(host, studio)) {
  // Filled in before the server listens, so the gate below never compares with an empty token.
  if (options_.token.empty()) options_.token = FreshToken();
  httplib::Server& http = impl_->http;
  Impl& impl = *impl_;
  // The library takes ownership of the pool.
  http.new_task_queue = [] { return new httplib::ThreadPool(kThreads); };
  http.set_payload_max_length(kMaxBody);
  http.set_keep_alive_max_count(1000);
  // Answers go out as they are written: waiting to fill a packet would add delayed-ack
  // pauses to every small answer.
  http.set_tcp_nodelay(true);

  http.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    using R = httplib::Server::HandlerResponse;
    const std::string host = req.get_header_value("Host");
    // Reads the bound port, which is set further down but before the listener thread starts.
    if (!HostAllowed(host, options_.bind, port_)) {
      Refuse(res, 403, "the Host header does not name this studio");
      return R::Handled;
    }
    // The Host value has passed the check above, so it can serve as the expected origin. A request
    // without an Origin header goes on to the token check.
    if (req.has_header("Origin") && req.get_header_value("Origin") != "http://" + host) {
      Refuse(res, 403, "requests from another site are refused");
      return R::Handled;
    }
    // The page's files need no token, but they have passed the Host and Origin checks. Other
    // methods on the same paths do need it.
    if (req.method == "GET" && AssetAt(req.path) != nullptr) return R::Unhandled;
    // The query comes first: a wrong token there is refused even when the header is right. The
    // query form is needed for the event stream, since a browser's EventSource cannot set headers.
    const std::string token =
        req.has_param("token") ? req.get_param_value("token") : req.get_header_value(kTokenHeader);
    if (!SameBytes(token, options_.token)) {
      Refuse(res, 403, "the token is missing or wrong");
      return R::Handled;
    }
    return R::Unhandled;
  });
  // Reached by what a handler lets through, such as a throw in the events handler; the answer does
  // not carry the exception's text.
  http.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    Refuse(res, 500, "the request failed");
  });
  http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    // The library also calls this for refusals the handlers wrote, and those keep their own text.
    // Only answers without a body, such as an unknown path, get one here.
    if (!res.body.empty()) return;
    const int status = res.status;
    // The 413 text states the limit in words, so it must change together with kMaxBody.
    Refuse(res, status, status == 404 ? "no such endpoint" : status == 413 ? "the body is larger than 1 MiB"
                                                                          : "the request was refused");
  });

  // Each handler keeps a reference to its table entry, not to the loop's variable, so it stays
  // valid after the loop.
  for (const PageAsset& a : PageAssets())
    http.Get(std::string(a.path), [&a](const httplib::Request&, httplib::Response& res) {
      res.set_header("Cache-Control", "no-store");
      res.set_header("X-Content-Type-Options", "nosniff");
      res.set_header("X-Frame-Options", "DENY");
      res.set_content(a.bytes.data(), a.bytes.size(), std::string(a.type).c_str());
    });

  http.Get("/api/state", [&impl](const httplib::Request&, httplib::Response& res) {
    impl.Serve(res, [&] { return impl.host.Call([&] { return impl.studio.State(); }); });
  });
  http.Get("/api/info", [&impl](const httplib::Request&, httplib::Response& res) {
    impl.Serve(res, [&] { return impl.host.Call([&] { return impl.studio.Info(); }); });
  });
  http.Post("/api/do", [&impl](const httplib::Request& req, httplib::Response& res) {
    impl.Serve(res, [&] {
      // Parsed before the call, so a malformed body is refused without waiting for the host
      // thread. The inner lambda can capture by reference because Call does not return until the
      // job is done.
      const json verb = Body(req);
      return impl.host.Call([&] { return impl.studio.Do(verb); });
    });
  });
  http.Get("/api/view", [&impl](const httplib::Request& req, httplib::Response& res) {
    impl.Serve(res, [&] {
      const ViewRequest view = ParseView(QueryViewFields(req));
      return impl.host.Call([&] { return impl.studio.View(view); });
    });
  });
  http.Post("/api/click", [&impl](const httplib::Request& req, httplib::Response& res) {
    impl.Serve(res, [&] {
      const json body = Body(req);
      const ViewRequest view = ParseView(ViewFields(body));
      const double x = Coordinate(body, "x"), y = Coordinate(body, "y");
      return impl.host.Call([&] { return impl.studio.Click(view, x, y); });
    });
  });
  http.Post("/api/hover", [&impl](const httplib::Request& req, httplib::Response& res) {
    impl.Serve(res, [&] {
      const json body = Body(req);
      const ViewRequest view = ParseView(ViewFields(body));
      const double x = Coordinate(body, "x"), y = Coordinate(body, "y");
      return impl.host.Call([&] { return impl.studio.Hover(view, x, y); });
    });
  });
  http.Post("/api/rightclick", [&impl](const httplib::Request& req, httplib::Response& res) {
    impl.Serve(res, [&] {
      Body(req);  // any body is checked, and ignored
      return impl.host.Call([&] { return impl.studio.RightClick(); });
    });
  });
  http.Post("/api/drag", [&impl](const httplib::Request& req, httplib::Response& res) {
    impl.Serve(res, [&] {
      const json body = Body(req);
      const ViewRequest view = ParseView(ViewFields(body));
      // The server keeps no state between the phases; each request carries its own view, phase and
      // point.
      const DragPhase p = PhaseField(body);
      const double x = Coordinate(body, "x"), y = Coordinate(body, "y");
      return impl.host.Call([&] { return impl.studio.Drag(p, view, x, y); });
    });
  });
  http.Post("/api/spinnerdrag", [&impl](const httplib::Request& req, httplib::Response& res) {
    impl.Serve(res, [&] {
      const json body = Body(req);
      const DragPhase p = PhaseField(body);
      const auto rollout = body.find("rollout");
      const auto control = body.find("control");
      if (rollout == body.end() || !rollout->is_string()) throw StudioError(400, "field \"rollout\" must be a string");
      if (control == body.end() || !control->is_number_integer() || std::abs(control->get<long long>()) > 1000000000)
        throw StudioError(400, "field \"control\" must be a whole number");
      // The press takes no value; the move and the release need one a float holds.
      float value = 0;
      if (p != DragPhase::Begin) {
        const double v = Coordinate(body, "value");
        // A number such as 1e39 is finite as a double but beyond the largest float, about 3.4e38,
        // and converting it would be undefined.
        if (!(std::fabs(v) <= std::numeric_limits<float>::max()))
          throw StudioError(422, "field \"value\" must be a number within the float range");
        value = static_cast<float>(v);
      }
      const std::string r = rollout->get<std::string>();
      const int c = static_cast<int>(control->get<long long>());
      return impl.host.Call([&] { return impl.studio.SpinnerDrag(p, r, c, value); });
    });
  });
  http.Post("/api/create", [&impl](const httplib::Request& req, httplib::Response& res) {
    impl.Serve(res, [&] {
      const json body = Body(req);
      const ViewRequest view = ParseView(ViewFields(body));
      // All three points are checked before the host thread is involved, so a bad release point
      // does not leave a creation half done.
      const auto press = ScreenPointField(body, "press"), drag = ScreenPointField(body, "drag"),
                 release = ScreenPointField(body, "release");
      return impl.host.Call([&] { return impl.studio.Create(view, press, drag, release); });
    });
  });
  http.Get("/api/files", [&impl](const httplib::Request&, httplib::Response& res) {
    impl.Serve(res, [&] { return impl.host.Call([&] { return impl.studio.Files(); }); });
  });
  http.Post("/api/open", [&impl](const httplib::Request& req, httplib::Response& res) {
    impl.Serve(res, [&] {
      const std::string file = *FileField(Body(req), false);
      return impl.host.Call([&] { return impl.studio.Open(file); });
    });
  });
  http.Post("/api/save", [&impl](const httplib::Request& req, httplib::Response& res) {
    impl.Serve(res, [&] {
      const std::string file = *FileField(Body(req), false);
      return impl.host.Call([&] { return impl.studio.Save(file); });
    });
  });
  http.Post("/api/record", [&impl](const httplib::Request& req, httplib::Response& res) {
    impl.Serve(res, [&] {
      // Nullopt is passed on as it is, so here a missing file is a request of its own and not a
      // fault.
      const std::optional<std::string> file = FileField(Body(req), true);
      return impl.host.Call([&] { return impl.studio.Record(file); });
    });
  });
  http.Get("/api/export", [&impl](const httplib::Request& req, httplib::Response& res) {
    // Does not go through Serve, which would label the text as JSON whatever its format.
    try {
      const std::string format = req.get_param_value("format");
      std::string text = impl.host.Call([&] { return impl.studio.Export(format); });
      const char* type = format == "svg" ? "image/svg+xml; charset=utf-8"
                         : format == "obj" ? "text/plain; charset=utf-8"
                                           : kJsonType;
      // Set only after the export has succeeded, so a refusal is not sent as an attachment.
      res.set_header("Content-Disposition", "attachment; filename=\"tressor." + format + "\"");
      res.set_header("Cache-Control", "no-store");
      res.set_content(std::move(text), type);
    } catch (const StudioError& e) {
      Refuse(res, e.status, e.what());
    } catch (const std::exception& e) {
      Refuse(res, 500, e.what());
    }
  });
  http.Post("/api/quit", [this](const httplib::Request&, httplib::Response& res) {
    // The answer is filled in before the stop. Stop does not join, so it can be called here, on
    // one of the server's own threads.
    Send(res, 200, json{{"quit", true}});
    Stop();
  });

  http.Get("/api/events", [&impl](const httplib::Request&, httplib::Response& res) {
    // Counting before comparing keeps two requests from both taking the last place. A refused
    // stream gives its place back at once, an accepted one when the library releases the provider.
    if (++impl.eventStreams > kMaxEventStreams) {
      --impl.eventStreams;
      Refuse(res, 503, "too many event streams are open");
      return;
    }
    // The feed is used directly from the server thread: waiting on it inside a host job would hold
    // up every other request.
    EventFeed& feed = impl.studio.Events();
    // Taken before the stream starts, and the first wait counts from it, so hello and the changes
    // after it share one starting point.
    const uint64_t first = feed.Serial();
    res.set_header("Cache-Control", "no-store");
    res.set_chunked_content_provider(
        "text/event-stream",
        [&feed, serial = first, hello = true, idle = 0](size_t, httplib::DataSink& sink) mutable {
          // False when the client is gone, which makes the library end the stream.
          auto put = [&](const std::string& text) { return sink.write(text.data(), text.size()); };
          if (hello) {
            hello = false;
            // Retry asks the browser to reconnect after 1000 ms, and the blank line ends the
            // event.
            return put("retry: 1000\nevent: hello\ndata: " + json{{"serial", serial}}.dump() + "\n\n");
          }
          const std::optional<EventFeed::Event> e = feed.WaitAfter(serial, kEventPoll);
          // Tested after every wait, so a closed feed ends the stream within about one poll of 500
          // ms; otherwise its thread would delay the server's end.
          if (feed.Closed()) {
            sink.done();
            return true;
          }
          if (!e) {
            // The first 19 empty waits only test the connection, and the 20th writes the comment:
            // 20 x 500 ms = 10 s.
            if (++idle < kKeepAlivePolls) return sink.is_writable();
            idle = 0;
            return put(": keep-alive\n\n");
          }
          // The next wait starts from this event, so it is not sent twice.
          serial = e->serial;
          idle = 0;
          return put("event: change\ndata: " + json{{"serial", e->serial}, {"cause", e->cause}}.dump() + "\n\n");
        },
        [&impl](bool) { --impl.eventStreams; });
  });

  // Port 0 lets the system choose, and the chosen port is kept for the Host check and the URL.
  port_ = options_.port == 0 ? http.bind_to_any_port(options_.bind) : options_.port;
  // The library answers a failed bind to any port with a negative number. A fixed port is bound
  // only in this condition. Throwing here is still possible without a join, since the listener
  // thread has not started.
  if (port_ <= 0 || (options_.port != 0 && !http.bind_to_port(options_.bind, options_.port)))
    throw std::runtime_error("cannot listen on " + HostPort(options_.bind, options_.port));
  // Listening returns after the pool's threads have finished, so done also means that no request
  // is still running.
  impl_->listener = std::thread([&impl] {
    impl.http.listen_after_bind();
    std::lock_guard<std::mutex> lock(impl.stopMutex);
    impl.done = true;
    impl.stopped.notify_all();
  });
  // A stop asked for before the server runs would be lost: return once it runs.
  for (;;) {
    // The library does not signal this state, so it is polled every millisecond. If listening
    // fails at once, is_running never turns true, and done ends the loop instead.
    if (http.is_running()) break;
    std::unique_lock<std::mutex> lock(impl.stopMutex);
    if (impl.stopped.wait_for(lock, std::chrono::milliseconds(1), [&] { return impl.done; })) break;
  }
}

// Must not run on the host thread: the join waits for open requests, and these may be waiting for
// that thread.
Server::~Server() {
  Stop();
  impl_->listener.join();
}

// Carries the token in the query, where the gate looks first.
std::string Server::Url() const { return "http://" + HostPort(options_.bind, port_) + "/?token=" + options_.token; }

// Only asks for the end and does not wait for it; WaitStopped or the destructor does. It runs a
// second time when the destructor follows a quit request.
void Server::Stop() {
  impl_->studio.Events().Close();
  impl_->http.stop();
}

// True once the listener has ended, at once if it already had; false when the timeout passes
// first.
bool Server::WaitStopped(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(impl_->stopMutex);
  return impl_->stopped.wait_for(lock, timeout, [&] { return impl_->done; });
}

}  // namespace tressor::studio
