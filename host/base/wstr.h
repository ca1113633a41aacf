#pragma once
// WStr: the host's wide string, a value type over std::wstring.

#include <string>

class WStr {
 public:
  WStr() = default;
  WStr(const wchar_t* s) : s_(s ? s : L"") {}  // NOLINT: implicit like a string literal
  WStr(std::wstring s) : s_(std::move(s)) {}   // NOLINT

  const wchar_t* data() const { return s_.c_str(); }
  int Length() const { return static_cast<int>(s_.size()); }
  bool isNull() const { return s_.empty(); }
  const std::wstring& str() const { return s_; }

  WStr& operator+=(const WStr& o) { s_ += o.s_; return *this; }
  friend WStr operator+(WStr a, const WStr& b) { return a += b; }
  bool operator==(const WStr& o) const { return s_ == o.s_; }
  bool operator!=(const WStr& o) const { return s_ != o.s_; }
  bool operator<(const WStr& o) const { return s_ < o.s_; }

 private:
  std::wstring s_;
};
