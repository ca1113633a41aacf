#pragma once
// Tab<T>: the host's table container, an ordered array of plain records.
//
// Records are copied as plain values: a record that points to a heap object shares that
// pointer with its copies, and an `owned` flag in the record, not the table, says which copy
// deletes it. Every indexed access is checked; an index outside the table raises
// TabIndexError, which nothing in the host catches, so that a fault shows where it happens.

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

class TabIndexError : public std::out_of_range {
 public:
  TabIndexError() : std::out_of_range(kMessage) {}
  static constexpr const char* kMessage = "Invalid index passed into a host SDK Tab::operator[]";
};

// With Alloc = UnsetWhenResized<T> (host/base/unset_storage.h), the records SetCount adds are
// left unset, for a table whose new records are all written right after, wherever.
template <class T, class Alloc = std::allocator<T>>
class Tab {
 public:
  Tab() = default;

  int Count() const { return static_cast<int>(items_.size()); }
  bool empty() const { return items_.empty(); }

  T& operator[](int i) {
    Check(i);
    return items_[static_cast<size_t>(i)];
  }
  const T& operator[](int i) const {
    Check(i);
    return items_[static_cast<size_t>(i)];
  }
  T* Addr(int i) { return &(*this)[i]; }

  // Resizes to n records; new records are value-initialised (left unset with UnsetWhenResized).
  // A negative n empties the table.
  void SetCount(int n) { items_.resize(n > 0 ? static_cast<size_t>(n) : 0); }
  void ZeroCount() { items_.clear(); }
  void Resize(int capacity) {
    if (capacity > 0) items_.reserve(static_cast<size_t>(capacity));
  }

  // Appends n records from `src`; returns the index of the first one.
  int Append(int n, const T* src) {
    int at = Count();
    if (n > 0) items_.insert(items_.end(), src, src + n);
    return at;
  }
  int Append(const T& item) {
    items_.push_back(item);
    return Count() - 1;
  }

  // Inserts n records before index `at` (0 .. Count()); returns `at`.
  int Insert(int at, int n, const T* src) {
    if (at < 0 || at > Count()) throw TabIndexError();
    if (n > 0) items_.insert(items_.begin() + at, src, src + n);
    return at;
  }

  // Deletes n records from index `start`; the range must lie inside the table.
  void Delete(int start, int n) {
    if (n <= 0) return;
    if (start < 0 || n > Count() - start) throw TabIndexError();
    items_.erase(items_.begin() + start, items_.begin() + start + n);
  }

  template <class Less>
  void Sort(Less less) {
    std::stable_sort(items_.begin(), items_.end(), less);
  }

  auto begin() { return items_.begin(); }
  auto end() { return items_.end(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  void Check(int i) const {
    if (i < 0 || i >= Count()) throw TabIndexError();
  }
  std::vector<T, Alloc> items_;
};
