// The edge of a command: what escapes it becomes a status and one line on standard error,
// and an output it had begun is not left behind.

#include "app/command_edge.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <new>
#include <stdexcept>
#include <string>

#include "host/base/output_file.h"

namespace {

// The message is compared with everything that reached standard error, so an empty one proves that
// a status the command returns itself, 0 or 2, passes through without a word.
TEST(CommandEdge, WhatEscapesACommandIsAnInternalErrorWithStatusOne) {
  struct Case {
    const char* name;
    std::function<int()> command;
    int status;
    std::string message;
  } cases[] = {
      {"success", [] { return 0; }, 0, ""},
      {"a fault the command reported", [] { return 2; }, 2, ""},
      {"allocation failed", []() -> int { throw std::bad_alloc(); }, 1,
       "tressor: out of memory: the run needs more memory than it could get\n"},
      {"a standard exception", []() -> int { throw std::out_of_range("index 7 of 3"); }, 1,
       "tressor: internal error: index 7 of 3\n"},
      {"anything else", []() -> int { throw 42; }, 1, "tressor: internal error: an exception of unknown type\n"},
  };
  for (const Case& c : cases) {
    ::testing::internal::CaptureStderr();
    const int status = tressor::RunAtEdge(c.command);
    // Reading the capture also ends it, so this comes before the status check, whose own failure
    // text then reaches the real standard error.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.message) << c.name;
    EXPECT_EQ(status, c.status) << c.name;
  }
}

// The throw happens while the output is open and partly written, so it is unwinding that has to
// clean up after it.
TEST(CommandEdge, AnOutputBegunBeforeTheFailureIsNotLeftBehind) {
  const auto dir = std::filesystem::temp_directory_path() / ("tressor_edge_" + std::to_string(::getpid()));
  // A process id can come round again, so the remains of an earlier run are cleared first.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "out.json") << "old";
  ::testing::internal::CaptureStderr();
  const int status = tressor::RunAtEdge([&]() -> int {
    OutputFile out;
    std::string error;
    if (!out.Open((dir / "out.json").string(), &error) || !out.Write("{\"partial\": ", &error)) return 1;
    throw std::bad_alloc();
  });
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  int entries = 0;
  // The old file counts 1 and anything else 100, so the sum is 1 only for that file alone: a
  // leftover beside it gives 101, a lost file 0.
  for (const auto& e : std::filesystem::directory_iterator(dir)) entries += e.path().filename() == "out.json" ? 1 : 100;
  EXPECT_EQ(entries, 1);  // no temporary
  std::ifstream in(dir / "out.json");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
  std::filesystem::remove_all(dir);
}

}  // namespace
