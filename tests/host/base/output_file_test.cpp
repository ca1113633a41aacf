// The one writer of every output: new files, replaced files, links, devices, FIFOs and the
// targets it refuses, each with the folder as it was before and after.

#include "host/base/output_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/base/recorded_calls.h"
#include "tests/host/irregular_files.h"

namespace {

namespace fs = std::filesystem;
using hosttest::RecordedCalls;

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void Put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tressor_output_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  void Clear() {
    for (const auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
  }

  // Every entry under the folder, sorted: "name: text" for a file, "name -> text" for a link,
  // "name/" for a folder, "name: FIFO" and "name: device" for the others. Temporaries show.
  std::vector<std::string> Listing() const {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir_)) {
      const std::string name = e.path().lexically_relative(dir_).string();
      const fs::file_status st = e.symlink_status();
      if (fs::is_symlink(st)) out.push_back(name + " -> " + fs::read_symlink(e.path()).string());
      else if (fs::is_directory(st)) out.push_back(name + "/");
      else if (fs::is_fifo(st)) out.push_back(name + ": FIFO");
      else if (fs::is_character_file(st)) out.push_back(name + ": device");
      else out.push_back(name + ": " + Read(e.path()));
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  fs::path dir_;
};

using Strings = std::vector<std::string>;

TEST_F(OutputFileTest, EveryKindOfTargetIsWrittenOrRefusedAndLeftAsItShouldBe) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> before;
    std::string path;   // in the folder
    std::string error;  // a part of the message; empty: written
    Strings after;
  } cases[] = {
      {"a new file", [](const fs::path&) {}, "a.txt", "", {"a.txt: new"}},
      {"a file replaced", [](const fs::path& d) { Put(d / "a.txt", "old"); }, "a.txt", "", {"a.txt: new"}},
      {"a chain of relative links: the file at its end is replaced, the links stay",
       [](const fs::path& d) {
         fs::create_directories(d / "sub");
         Put(d / "sub" / "t", "old");
         fs::create_symlink("t", d / "sub" / "l1");
         fs::create_symlink("sub/l1", d / "l2");
       },
       "l2", "", {"l2 -> sub/l1", "sub/", "sub/l1 -> t", "sub/t: new"}},
      {"a link to nothing yet makes the file it names",
       [](const fs::path& d) { fs::create_symlink("made.txt", d / "l"); }, "l", "", {"l -> made.txt", "made.txt: new"}},
      {"a loop of links",
       [](const fs::path& d) {
         fs::create_symlink("b", d / "a");
         fs::create_symlink("a", d / "b");
       },
       "a", "Too many levels of symbolic links", {"a -> b", "b -> a"}},
      {"a read-only file, for root too",
       [](const fs::path& d) {
         Put(d / "ro", "old");
         fs::permissions(d / "ro", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
       },
       "ro", "Permission denied", {"ro: old"}},
      {"a link to a read-only file",
       [](const fs::path& d) {
         Put(d / "ro", "old");
         fs::permissions(d / "ro", fs::perms::owner_read);
         fs::create_symlink("ro", d / "l");
       },
       "l", "Permission denied", {"l -> ro", "ro: old"}},
      {"a directory", [](const fs::path& d) { fs::create_directories(d / "d" / "in"); }, "d", "Is a directory",
       {"d/", "d/in/"}},
      {"a folder that does not exist", [](const fs::path&) {}, "no/a.txt", "there is no folder", {}},
      {"a file where a folder should be", [](const fs::path& d) { Put(d / "f", "old"); }, "f/a.txt",
       "Not a directory", {"f: old"}},
      {"a FIFO that nothing reads, refused at once", [](const fs::path& d) { filetest::MakeFifo(d / "p"); }, "p",
       "No such device or address", {"p: FIFO"}},
      {"a name that is no file", [](const fs::path& d) { fs::create_directories(d / "d"); }, "d/", "does not name a file",
       {"d/"}},
  };
  for (const Case& c : cases) {
    Clear();
    c.before(dir_);
    std::string error;
    const bool written = WriteWholeFile((dir_ / c.path).string(), "new", &error);
    EXPECT_EQ(written, c.error.empty()) << c.name << ": " << error;
    if (!c.error.empty()) {
      EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
    EXPECT_EQ(Listing(), c.after) << c.name;
  }
}

TEST_F(OutputFileTest, AFifoWithAReaderIsWrittenInPlace) {
  filetest::MakeFifo(dir_ / "p");
  filetest::FifoReader reader(dir_ / "p");
  std::string error;
  ASSERT_TRUE(WriteWholeFile((dir_ / "p").string(), std::string(200000, 'x'), &error)) << error;
  EXPECT_EQ(reader.Take(), std::string(200000, 'x'));
  EXPECT_EQ(Listing(), Strings{"p: FIFO"});
}

// Device nodes of our own, made only when the test runs as root.
TEST_F(OutputFileTest, DevicesAreWrittenInPlaceAndTheirErrorsReported) {
  if (!filetest::MakeDevice(dir_ / "null", 1, 3) || !filetest::MakeDevice(dir_ / "full", 1, 7))
    GTEST_SKIP() << "device nodes need root";
  std::string error;
  EXPECT_TRUE(WriteWholeFile((dir_ / "null").string(), "new", &error)) << error;
  EXPECT_FALSE(WriteWholeFile((dir_ / "full").string(), "new", &error));
  EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
  EXPECT_EQ(Listing(), (Strings{"full: device", "null: device"}));
}

TEST_F(OutputFileTest, ANewFileGetsTheUmaskAndAReplacedOneKeepsItsMode) {
  const mode_t old = ::umask(027);
  std::string error;
  EXPECT_TRUE(WriteWholeFile((dir_ / "new").string(), "new", &error)) << error;
  Put(dir_ / "kept", "old");
  fs::permissions(dir_ / "kept", fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  EXPECT_TRUE(WriteWholeFile((dir_ / "kept").string(), "new", &error)) << error;
  EXPECT_EQ(::umask(old), 027u);  // the writer left the process umask alone
  EXPECT_EQ(fs::status(dir_ / "new").permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(fs::status(dir_ / "kept").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
}

// Two outputs written together: neither takes its name before both are finished, and an
// abandoned one leaves its target as it was.
TEST_F(OutputFileTest, FinishedFilesTakeTheirNamesOnlyWhenCommitted) {
  Put(dir_ / "a", "old");
  std::string error;
  {
    OutputFile a, b;
    ASSERT_TRUE(a.Open((dir_ / "a").string(), &error) && a.Write("new", &error) && a.Finish(&error)) << error;
    ASSERT_TRUE(b.Open((dir_ / "b").string(), &error) && b.Write("new", &error) && b.Finish(&error)) << error;
    EXPECT_FALSE(a.InPlace());
    EXPECT_EQ(Read(dir_ / "a"), "old");
    EXPECT_FALSE(fs::exists(dir_ / "b"));
  }
  EXPECT_EQ(Listing(), Strings{"a: old"});  // both abandoned, no temporary left
  {
    OutputFile a, b;
    ASSERT_TRUE(a.Open((dir_ / "a").string(), &error) && a.Write("new", &error) && a.Finish(&error)) << error;
    ASSERT_TRUE(b.Open((dir_ / "b").string(), &error) && b.Write("new", &error) && b.Finish(&error)) << error;
    EXPECT_TRUE(a.Commit(&error) && b.Commit(&error)) << error;
  }
  EXPECT_EQ(Listing(), (Strings{"a: new", "b: new"}));
}

// Outputs written together: every file's data is set writing, then synced, before the first
// takes its name; the names are taken in order, and each folder is synced once after them.
// A sync that fails names no file at all and leaves no temporary.
TEST_F(OutputFileTest, AGroupSyncsEveryFileBeforeItRenamesAnyThenEachFolderOnce) {
  fs::create_directories(dir_ / "f");
  fs::create_directories(dir_ / "g");
  Put(dir_ / "f" / "b", "old");
  auto group = [&](OutputGroup& g) {
    for (const char* name : {"f/a", "f/b", "g/c"}) {
      auto file = std::make_unique<OutputFile>();
      std::string error;
      ASSERT_TRUE(file->Open((dir_ / name).string(), &error) && file->Write(std::string("new ") + name, &error)) << error;
      g.Add(std::move(file));
    }
  };
  {
    RecordedCalls calls;
    OutputGroup g;
    group(g);
    std::string error;
    ASSERT_TRUE(g.Commit(&error)) << error;
    EXPECT_EQ(g.Size(), 0u);
    EXPECT_EQ(calls.steps, (Strings{"write a", "write b", "write c", "sync a", "sync b", "sync c", "rename a",
                                    "rename b", "rename c", "folder f", "folder g"}));
  }
  EXPECT_EQ(Listing(), (Strings{"f/", "f/a: new f/a", "f/b: new f/b", "g/", "g/c: new g/c"}));

  Clear();
  fs::create_directories(dir_ / "f");
  fs::create_directories(dir_ / "g");
  Put(dir_ / "f" / "b", "old");
  {
    RecordedCalls calls("c");
    OutputGroup g;
    group(g);
    std::string error;
    size_t failed = 0;
    EXPECT_FALSE(g.Commit(&error, &failed));
    EXPECT_EQ(failed, 2u);
    EXPECT_NE(error.find("Input/output error"), std::string::npos) << error;
    EXPECT_EQ(std::count_if(calls.steps.begin(), calls.steps.end(), [](const std::string& s) { return s.rfind("rename", 0) == 0; }), 0);
  }
  EXPECT_EQ(Listing(), (Strings{"f/", "f/b: old", "g/"}));
}

// Hints given aside while a file is written come before its sync, however many of them the
// file's thread has given by then; a file dropped while one may be under way leaves nothing.
TEST_F(OutputFileTest, HintsGivenAsideComeBeforeTheSync) {
  const auto fill = [](OutputFile& file, std::string& want) {
    for (int i = 0; i < 40; ++i) {
      const std::string chunk(20000, static_cast<char>('a' + i % 26));
      std::string error;
      ASSERT_TRUE(file.Write(chunk, &error)) << error;
      want += chunk;
      file.StartWritebackAside();
    }
  };
  {
    RecordedCalls calls;
    OutputFile file;
    std::string error, want;
    ASSERT_TRUE(file.Open((dir_ / "a").string(), &error)) << error;
    fill(file, want);
    ASSERT_TRUE(file.Commit(&error)) << error;
    // The hints given aside, then Flush's own, the sync and the rename.
    ASSERT_GE(calls.steps.size(), 3u);
    EXPECT_EQ(Strings(calls.steps.end() - 2, calls.steps.end()), (Strings{"sync a", "rename a"}));
    EXPECT_TRUE(std::all_of(calls.steps.begin(), calls.steps.end() - 2, [](const std::string& s) { return s == "write a"; }));
    EXPECT_TRUE(Read(dir_ / "a") == want);
  }
  {
    OutputFile file;
    std::string error, want;
    ASSERT_TRUE(file.Open((dir_ / "b").string(), &error)) << error;
    fill(file, want);
  }
  ASSERT_EQ(Listing().size(), 1u);
  EXPECT_EQ(Listing()[0].rfind("a: ", 0), 0u);
}

// The file size limit makes write() fail the way a full disk does, during the writing.
TEST_F(OutputFileTest, AFailedWriteKeepsTheOldTarget) {
  Put(dir_ / "keep", "old");
  struct rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit small = old;
  small.rlim_cur = 64 * 1024;
  auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string error;
  const bool written = WriteWholeFile((dir_ / "keep").string(), std::string(3 << 20, 'n'), &error);
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(written);
  EXPECT_NE(error.find("File too large"), std::string::npos) << error;
  EXPECT_EQ(Listing(), Strings{"keep: old"});
}

// A large file that is replaced leaves the cache beforehand on a thread of its own (one with
// other names does not): whether the commit comes or not, the target is then the whole new
// file or the whole old one, and a second name keeps the old one.
TEST_F(OutputFileTest, ALargeReplacedFileIsWholeOldOrWholeNew) {
  const std::string before(5 << 20, 'o'), after(1 << 20, 'n');
  struct Case {
    const char* name;
    bool secondName, commit;
  } cases[] = {
      {"committed", false, true}, {"given up", false, false},
      {"committed, with a second name", true, true}, {"given up, with a second name", true, false},
  };
  for (const Case& c : cases) {
    const fs::path target = dir_ / "large", other = dir_ / "other";
    Put(target, before);
    if (c.secondName) fs::create_hard_link(target, other);
    {
      OutputFile file;
      std::string error;
      ASSERT_TRUE(file.Open(target.string(), &error)) << c.name << ": " << error;
      ASSERT_TRUE(file.Write(after, &error)) << c.name << ": " << error;
      if (c.commit) {
        ASSERT_TRUE(file.Commit(&error)) << c.name << ": " << error;
      }
    }
    EXPECT_EQ(Read(target), c.commit ? after : before) << c.name;
    if (c.secondName) {
      EXPECT_EQ(Read(other), before) << c.name;
    }
    fs::remove(target);
    fs::remove(other);
  }
}

}  // namespace
