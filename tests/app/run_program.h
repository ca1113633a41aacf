#pragma once
// Runs the tressor program as a person would, without a shell: in a folder, with its
// standard output and standard error kept, and standard input from a file when given. A
// run that hangs is ended by an alarm after two minutes (status 128 + SIGALRM).

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace apptest {

struct Outcome {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string out, err;
};

inline std::string ReadWhole(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A folder of its own for the running test, named from `prefix`, the process and the test,
// emptied when it was there; the test's fixture removes it afterwards.
inline std::filesystem::path TestFolder(const std::string& prefix) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() /
      (prefix + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

inline Outcome RunTressor(const std::filesystem::path& dir, const std::vector<std::string>& args,
                          const std::string& input = {}) {
  Outcome r;
  const std::filesystem::path out = dir / ".stdout", err = dir / ".stderr";
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0 || !freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(127);
    if (!input.empty() && !freopen(input.c_str(), "r", stdin)) _exit(127);
    alarm(120);
    std::vector<char*> argv{const_cast<char*>(TRESSOR_EXE)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(TRESSOR_EXE, argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = ReadWhole(out);
  r.err = ReadWhole(err);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return r;
}

}  // namespace apptest
