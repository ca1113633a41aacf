#pragma once
// ReadInputFile: the whole of one file the program reads (a scene, a saved scene, a replay
// script, an SVG source), or of standard input when the path is "-".
//
// Only regular files are read. A device, FIFO, socket or directory is refused before it is
// opened, so that /dev/zero is never read without end and a FIFO never waited on; the
// file is opened without blocking and checked again once open, in case the name changed in
// between. Standard input is read as it comes (a pipe, a terminal, a file).
//
// A file, or standard input, longer than `limit` bytes is refused, and no more than the
// limit is ever read: a real scene, script or SVG source is far below kInputFileLimit.
//
// Errors: false, and *error (when given) says what went wrong without the path
// ("cannot open: No such file or directory", "not a regular file but a FIFO", ...).

#include <cstdint>
#include <string>

inline constexpr uint64_t kInputFileLimit = uint64_t{1} << 30;  // 1 GiB

bool ReadInputFile(const std::string& path, std::string& bytes, std::string* error,
                   uint64_t limit = kInputFileLimit);
