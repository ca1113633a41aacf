// tressor-studio: the studio command as a program of its own (app/studio_command.h).

#include <CLI/CLI.hpp>
#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "app/command_edge.h"
#include "app/commands.h"
#include "app/input_error.h"
#include "app/memory_option.h"
#include "app/scene_builder.h"
#include "app/studio/host_thread.h"
#include "app/studio/server.h"
#include "app/studio/studio.h"
#include "app/studio_command.h"
#include "host/base/utf8.h"
#include "host/windows/ui_services.h"

namespace tressor {

namespace {

// Ctrl+C and termination, waited for rather than handled: blocked in every thread (the mask
// is inherited by the threads started afterwards) and polled by the main thread.
class BlockedSignals {
 public:
  // Built before the threads that should ignore these signals; the mask found here is kept so that
  // the destructor can put it back as it was.
  BlockedSignals() {
    sigemptyset(&set_);
    sigaddset(&set_, SIGINT);
    sigaddset(&set_, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set_, &previous_);
  }
  ~BlockedSignals() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  BlockedSignals(const BlockedSignals&) = delete;
  BlockedSignals& operator=(const BlockedSignals&) = delete;
  // The zero timeout turns the wait into a poll: a pending signal gives its number, none gives -1.
  // Taking a signal consumes it, so a later call reports false until another arrives.
  bool Arrived() const {
    const timespec none{0, 0};
    return sigtimedwait(&set_, nullptr, &none) > 0;
  }

 private:
  sigset_t set_{}, previous_{};
};

}  // namespace

int RunStudio(const StudioCommandOptions& o) {
  // Stands outside the try block, so the mask is set before the host and the server exist and is
  // restored after both are gone.
  const BlockedSignals signals;
  try {
    studio::HostThread host;
    host.Call([&] {
      if (o.scene.empty()) LoadPlugin();
      else OpenSceneFile(o.scene);
    });
    studio::StudioOptions options;
    options.folder = std::filesystem::current_path();
    options.record = o.record;
    options.evaluate = [](TimeValue t) { return EvaluateScene(t); };
    std::unique_ptr<studio::Studio> studio;
    // The studio is made and destroyed on the host thread, whatever happens in between.
    struct Drop {
      studio::HostThread& host;
      std::unique_ptr<studio::Studio>& studio;
      // Locals die in reverse order: first the server, which uses the studio, then this guard,
      // then the host thread, which must still take the call made here. If making the studio
      // threw, the pointer is null and the reset does nothing.
      ~Drop() { host.Call([this] { studio.reset(); }); }
    } drop{host, studio};
    host.Call([&] { studio = std::make_unique<studio::Studio>(options); });
    studio::ServerOptions serverOptions;
    serverOptions.bind = o.bind;
    serverOptions.port = o.port;
    studio::Server server(host, *studio, serverOptions);
    std::cout << "Tressor studio: " << server.Url() << std::endl;
    if (o.open) {
      const std::wstring url = WideFromUtf8(server.Url());
      // ShellExecuteW reports success with a value above 32. A failure is just a warning, since
      // the server is already up and its address printed.
      const INT_PTR r = host.Call([&] { return ShellExecuteW(nullptr, L"open", url.c_str(), nullptr, nullptr, 1); });
      if (r <= 32) std::cerr << "tressor: the browser could not be started; open the address above\n";
    }
    // Each round waits up to 200 ms, so a signal is noticed within about that time. Stop() does
    // not leave the loop; the loop ends once WaitStopped returns true.
    while (!server.WaitStopped(std::chrono::milliseconds(200)))
      if (signals.Arrived()) server.Stop();
    return 0;
  } catch (const InputError& e) {
    return ReportInputError(e);
  } catch (const studio::StudioError& e) {
    std::cerr << "tressor: " << e.what() << "\n";
    return 1;
  } catch (const std::runtime_error& e) {
    // Handlers are tried in order, so this general one stays last and leaves InputError and
    // StudioError to their own.
    std::cerr << "tressor: studio: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace tressor

namespace {

int Main(int argc, char** argv) {
  CLI::App app{"tressor studio: the object's rollouts and a viewport in a web page on this machine"};
  app.require_subcommand(1);
  tressor::StudioCommandOptions studio;
  std::string maxMemory;
  tressor::AddStudioCommand(app, studio, maxMemory);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 also throws for a help request, with exit code 0; app.exit then prints the help text.
    // Real mistakes return 2.
    if (e.get_exit_code() == 0) return app.exit(e);
    std::cerr << "tressor: " << e.what() << "\n(\"tressor help studio\" tells what it takes)\n";
    return 2;
  }
  // Applied before RunStudio, so that the limit is set before a scene is opened.
  tressor::ApplyMaxMemory(maxMemory);
  return tressor::RunStudio(studio);
}

}  // namespace

int main(int argc, char** argv) {
  return tressor::RunAtEdge([&] { return Main(argc, argv); });
}
