#pragma once
// Reading the host's text tables (strings, dialog templates): line by line, leaving out
// blank lines and comment lines that start with '#', each line without a trailing '\r' and
// with its number in the table (from 1), for messages.

#include <cstddef>
#include <string_view>

class TableLines {
 public:
  explicit TableLines(std::string_view table) : rest_(table) {}

  // The next line that holds something; false at the end.
  bool Next(std::string_view& line, size_t& lineNo) {
    while (!rest_.empty()) {
      const size_t end = rest_.find('\n');
      line = rest_.substr(0, end);
      rest_ = end == std::string_view::npos ? std::string_view() : rest_.substr(end + 1);
      lineNo = ++count_;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (!line.empty() && line.front() != '#') return true;
    }
    return false;
  }

 private:
  std::string_view rest_;
  size_t count_ = 0;
};
