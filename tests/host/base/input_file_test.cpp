// The one reader of every input: regular files and standard input, within a limit; other
// kinds of file refused without being read or waited on.

#include "host/base/input_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "tests/host/irregular_files.h"

namespace {

namespace fs = std::filesystem;

// The temporary stream closes at the end of the statement, so the bytes are in the file before the
// caller goes on. Opening it truncates an existing file.
void Put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

class InputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tressor_input_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that ended before TearDown may have left a folder of the same name.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
};

TEST_F(InputFileTest, OnlyRegularFilesWithinTheLimitAreRead) {
  const bool root = ::geteuid() == 0;
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;  // makes "in" in the folder
    uint64_t limit;
    std::string bytes;  // what is read
    std::string error;  // a part of the message; empty: read
  } cases[] = {
      {"a file", [](const fs::path& d) { Put(d / "in", "abc"); }, kInputFileLimit, "abc", ""},
      {"an empty file", [](const fs::path& d) { Put(d / "in", ""); }, kInputFileLimit, "", ""},
      {"a file at the limit", [](const fs::path& d) { Put(d / "in", "abc"); }, 3, "abc", ""},
      {"a file over the limit", [](const fs::path& d) { Put(d / "in", "abcd"); }, 3, "",
       "longer than the limit of 3 bytes"},
      {"a sparse file over the real limit, refused unread",
       [](const fs::path& d) {
         // Starts empty and is then stretched to one byte over the limit, 1073741825 bytes,
         // without writing them; where the file system supports holes this takes hardly any disk
         // space.
         Put(d / "in", "");
         fs::resize_file(d / "in", kInputFileLimit + 1);
       },
       kInputFileLimit, "", "longer than the limit of 1073741824 bytes"},
      {"a link to a file",
       [](const fs::path& d) {
         Put(d / "t", "abc");
         // The target is relative, so it resolves against the link's own folder and means d / "t".
         fs::create_symlink("t", d / "in");
       },
       kInputFileLimit, "abc", ""},
      {"nothing", [](const fs::path&) {}, kInputFileLimit, "", "cannot open: No such file or directory"},
      {"a directory", [](const fs::path& d) { fs::create_directories(d / "in"); }, kInputFileLimit, "",
       "not a regular file but a directory"},
      {"a FIFO that nothing writes", [](const fs::path& d) { filetest::MakeFifo(d / "in"); }, kInputFileLimit, "",
       "not a regular file but a FIFO"},
      {"a link to a FIFO",
       [](const fs::path& d) {
         filetest::MakeFifo(d / "t");
         fs::create_symlink("t", d / "in");
       },
       kInputFileLimit, "", "not a regular file but a FIFO"},
      // Where no device node can be made, a FIFO stands in for the endless device.
      {"a device like /dev/zero",
       [root](const fs::path& d) {
         // Without root the node is not even tried. The entry may thus be a device or a FIFO, so
         // the expected text stops at "not a regular file", before the kind is named.
         if (!root || !filetest::MakeDevice(d / "in", 1, 5)) filetest::MakeFifo(d / "in");
       },
       kInputFileLimit, "", "not a regular file"},
  };
  for (const Case& c : cases) {
    // All cases make the same name "in", so what the last one left has to go first; creating a
    // link over an existing entry would throw.
    for (const auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
    c.make(dir_);
    // Starts non-empty so that the refused cases, which expect "", show that a refusal clears the
    // caller's string.
    std::string bytes = "stale", error;
    const bool read = ReadInputFile((dir_ / "in").string(), bytes, &error, c.limit);
    EXPECT_EQ(read, c.error.empty()) << c.name << ": " << error;
    EXPECT_EQ(bytes, c.bytes) << c.name;
    if (!c.error.empty()) {
      EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
  }
}

// "-" reads standard input, here a pipe put in its place, within the same limit.
TEST_F(InputFileTest, StandardInputIsReadWithinTheLimit) {
  // The whole text is written before anything reads it, so it has to fit in the pipe's buffer or
  // the write would block. Closing the write end is what lets the reader meet the end of input.
  auto fromStdin = [](const std::string& fed, uint64_t limit, std::string& bytes, std::string& error) {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    (void)!::write(fds[1], fed.data(), fed.size());
    ::close(fds[1]);
    // Keeps the real standard input, which is put back before returning so that later tests find
    // it unchanged.
    const int saved = ::dup(STDIN_FILENO);
    ::dup2(fds[0], STDIN_FILENO);
    ::close(fds[0]);
    const bool read = ReadInputFile("-", bytes, &error, limit);
    ::dup2(saved, STDIN_FILENO);
    ::close(saved);
    return read;
  };
  std::string bytes, error;
  EXPECT_TRUE(fromStdin("scene", 5, bytes, error)) << error;
  EXPECT_EQ(bytes, "scene");
  // Six bytes against a limit of five, where the call above read exactly five. The string still
  // holds "scene" here, so the empty result below comes from the refusal.
  EXPECT_FALSE(fromStdin("scenes", 5, bytes, error));
  EXPECT_NE(error.find("longer than the limit of 5 bytes"), std::string::npos) << error;
  EXPECT_EQ(bytes, "");
}

}  // namespace
