// The studio command's options, and the hand-over to the studio's own program.

#include <CLI/CLI.hpp>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "app/memory_option.h"
#include "app/studio_command.h"

namespace tressor {

CLI::App* AddStudioCommand(CLI::App& app, StudioCommandOptions& o, std::string& maxMemory) {
  auto* st = app.add_subcommand("studio", "serve a web page with the object's rollouts and a viewport on this machine");
  st->add_option("SCENE", o.scene, "a scene file (JSON) or a scene saved by the host (none: an empty scene)");
  st->add_option("--port", o.port, "the port (0, the default: a free one)")->check(CLI::Range(0, 65535));
  st->add_option("--bind", o.bind, "the address to listen on (127.0.0.1 when left out)");
  st->add_flag("--open", o.open, "start the desktop's browser on the page");
  st->add_option("--record", o.record, "write what is done as a replay script");
  AddMaxMemoryOption(*st, maxMemory);
  return st;
}

int ExecStudio(char** argv) {
  // The program beside this one, found through the running executable itself: nothing from
  // the environment or the command line chooses what runs.
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    std::cerr << "tressor: studio: cannot find the running program: " << error.message() << "\n";
    return 1;
  }
  const std::string studio = (self.parent_path() / "tressor-studio").string();
  argv[0] = const_cast<char*>(studio.c_str());
  execv(studio.c_str(), argv);
  std::cerr << "tressor: studio: cannot start " << studio << ": " << std::strerror(errno) << "\n";
  return 1;
}

}  // namespace tressor
