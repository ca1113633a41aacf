#pragma once
// OutputFile: one file the program writes, written so that no target is lost, left half
// written, or replaced by something it is not.
//
// What the path names decides how it is written:
//   "-"                  standard output, written in place.
//   nothing yet          a new file: written as a temporary beside it and renamed into place
//                        when complete. It gets 0666 less the umask (the process umask is
//                        left alone).
//   a regular file       replaced the same way; the new file keeps the old one's mode. A file
//                        this user may not write is refused, and so is one with no write bit
//                        at all, for root too (root may write anything, so access() alone
//                        would not see it).
//   a symbolic link      followed, along a chain too, to the name it ends at, which is then
//                        written as above: the temporary lies beside that file and the links
//                        stay as they are.
//   a device, FIFO or    opened and written in place: nothing is created, truncated or
//   socket               renamed. A FIFO that nothing reads is refused at once (ENXIO)
//                        rather than waited for; a write that fails (ENOSPC on a full
//                        device) is reported.
//   a directory          refused.
// A name in a folder that does not exist is refused too; no folder is created.
//
// Writing: Write() hands bytes to the target; Stream() is the target as an unbuffered FILE*
// for writers that stream (hand it large blocks). Flush() hands over what is buffered and sets
// the disk writing it, without waiting; a long writer sets it writing as it goes, the hint
// given aside (StartWritebackAside). Finish() does every step that may still fail except
// the last: flush, sync the data to the disk and close. Commit() finishes when that has not
// been done, then renames the temporary over the target. An OutputFile destroyed before
// Commit removes its temporary, so a failed run, or an exception on the way, leaves the
// target as it was. Outputs that must be written together go in an OutputGroup, which
// finishes all of them before any is committed.
//
// Durability: the data reaches the disk (fdatasync) before the name points at it, so after a
// crash a target is either the old file or the whole new one, never a part. A file written
// in place is not synced: standard output, a pipe, a terminal or a device.
//
// Errors: a call that fails returns false and sets *error (when given) to what went wrong,
// without the path ("Permission denied: the file may not be written"); the caller names the
// file. After a failure the OutputFile is closed and its temporary removed.

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <sys/stat.h>

// The calls through which outputs are made durable, one place to replace them: a test puts
// recording ones here to see the order of the steps. Each returns 0 or -1 with errno set.
struct DurableCalls {
  int (*startWriteback)(int fd);  // sets the disk writing the file's data, without waiting
  int (*syncData)(int fd);        // waits until the file's data is on the disk
  int (*syncFolder)(int fd);      // waits until a folder's entries are on the disk
  int (*rename)(const char* from, const char* to);
};
DurableCalls& TheDurableCalls();

class OutputFile {
 public:
  OutputFile();
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool Open(const std::string& path, std::string* error);

  std::FILE* Stream() const { return file_; }
  bool Write(std::string_view bytes, std::string* error);
  bool Flush(std::string* error);
  bool Finish(std::string* error);
  bool Commit(std::string* error);

  // True when the bytes go straight to the target (standard output, a device, a FIFO): what
  // has been written stays written, whatever follows.
  bool InPlace() const { return temporary_.empty(); }
  // Sets the disk writing what has been handed over so far, without waiting: the sync at the
  // end then waits for less. Nothing for a file written in place.
  void StartWriteback();
  // The same on a thread of the file's own, so that the caller goes straight on writing: the
  // call costs it nothing but a wake-up, and hints asked for while one runs are joined into
  // the next. Flush, Finish and closing the file wait for that thread first, so the steps
  // after writing come in the same order as ever.
  void StartWritebackAside();
  // The folder the file takes its name in ("" when written in place or committed).
  std::string Folder() const;

 private:
  bool Fail(std::string* error, const std::string& why);
  void Close();
  void StopAside();

  class Aside;  // the thread of StartWritebackAside
  std::unique_ptr<Aside> aside_;
  void ReleaseReplacedAside(const struct stat& replaced);
  void JoinRelease();
  std::thread release_;  // lets go of the cached pages of the file a commit replaces

  std::FILE* file_ = nullptr;
  bool standardOutput_ = false;
  bool finished_ = false;
  long long writebackTo_ = 0;  // where the data was when the disk was last set writing it
  std::string target_;     // the name the file takes, links followed
  std::string temporary_;  // empty when written in place
};

// Outputs written together, each added once written: Commit finishes every one
// (their data set writing all at once, then waited for, so the disk works on them together),
// then renames them into place in the order they were added, then syncs each folder once, so
// that names taken are on the disk too. Commit stops at the first failure and removes the
// temporaries not renamed yet, *failed (when given) saying which file failed; a group
// destroyed before Commit removes them all. Empty again after Commit.
class OutputGroup {
 public:
  void Add(std::unique_ptr<OutputFile> file);
  size_t Size() const { return files_.size(); }
  // Syncs the data of every file, renaming none: an output written in place after this
  // follows outputs that are already complete on the disk.
  bool Finish(std::string* error, size_t* failed = nullptr);
  bool Commit(std::string* error, size_t* failed = nullptr);

 private:
  std::vector<std::unique_ptr<OutputFile>> files_;
};

// Writes `bytes` to `path` through an OutputFile: Open, Write, Commit.
bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string* error);
