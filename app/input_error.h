#pragma once
// A fault in an input file: where it is and what is wrong. Printed as
// "tressor: FILE: WHERE: WHAT".

#include <stdexcept>
#include <string>

namespace tressor {

struct InputError : std::runtime_error {
  InputError(std::string file, std::string where, const std::string& what)
      : std::runtime_error(what), file(std::move(file)), where(std::move(where)) {}
  std::string file;
  std::string where;  // a JSON pointer, a byte offset, an element
  std::string Message() const { return "tressor: " + file + ": " + where + ": " + what(); }
};

}  // namespace tressor
