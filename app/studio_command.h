#pragma once
// The studio command. It runs as a program of its own, tressor-studio, beside tressor: the
// HTTP server and what it links (the TLS and compression libraries of the HTTP library)
// then load only when a studio starts, not with every other command. `tressor studio ...`
// checks its command line as every command does and hands over to that program with the
// same arguments.

#include <string>

namespace CLI {
class App;
}

namespace tressor {

struct StudioCommandOptions {
  std::string scene;  // empty: an empty scene
  int port = 0;       // 0: a free port
  std::string bind = "127.0.0.1";
  bool open = false;   // start the desktop's browser on the page
  std::string record;  // a replay script of what is done; empty: none
};

// Adds the "studio" command with its options to `app`; `maxMemory` takes --max-memory.
CLI::App* AddStudioCommand(CLI::App& app, StudioCommandOptions& o, std::string& maxMemory);

// Replaces this process by tressor-studio from the folder of the running program, with the
// same arguments. Returns only when that fails: the message on standard error, status 1.
int ExecStudio(char** argv);

// Opens the scene and serves the studio (app/studio/server.h) in the folder the program runs
// in, printing "Tressor studio: URL" with the page's address and token, until the page's Quit,
// Ctrl+C or a termination signal. The scene is never saved unless the page asks. Status 2 for
// a scene that cannot be read, 1 when the server cannot listen or the record cannot be written.
// In tressor-studio only.
int RunStudio(const StudioCommandOptions& o);

}  // namespace tressor
