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
// for writers that stream (hand it large blocks). Finish() does every step that may still
// fail except the last: flush, fsync and close. Commit() finishes when that has not been
// done, then renames the temporary over the target. An OutputFile destroyed before Commit
// removes its temporary, so a failed run, or an exception on the way, leaves the target as
// it was. Outputs that must be written together are finished, all of them, before any is
// committed.
//
// Errors: a call that fails returns false and sets *error (when given) to what went wrong,
// without the path ("Permission denied: the file may not be written"); the caller names the
// file. After a failure the OutputFile is closed and its temporary removed.

#include <cstdio>
#include <string>
#include <string_view>

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool Open(const std::string& path, std::string* error);

  std::FILE* Stream() const { return file_; }
  bool Write(std::string_view bytes, std::string* error);
  bool Finish(std::string* error);
  bool Commit(std::string* error);

  // True when the bytes go straight to the target (standard output, a device, a FIFO): what
  // has been written stays written, whatever follows.
  bool InPlace() const { return temporary_.empty(); }

 private:
  bool Fail(std::string* error, const std::string& why);
  void Close();

  std::FILE* file_ = nullptr;
  bool standardOutput_ = false;
  bool finished_ = false;
  std::string target_;     // the name the file takes, links followed
  std::string temporary_;  // empty when written in place
};

// Writes `bytes` to `path` through an OutputFile: Open, Write, Commit.
bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string* error);
