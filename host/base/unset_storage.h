#pragma once
// UnsetWhenResized: an allocator for vectors of plain records whose new elements are all
// written right after the vector grows, by code that writes them where it likes (on several
// threads, or by a loop that makes each whole). A vector with it leaves the elements that
// resize() adds unset, rather than setting each to a default value first; elements made any
// other way (push_back, insert, copies) are made as usual.
//
// Only for types that need nothing to be made or undone (trivially copyable and destructible):
// their storage holds one as soon as it is written. Reading an element before it is written is
// a fault.

#include <memory>
#include <type_traits>
#include <utility>

template <class T>
struct UnsetWhenResized : std::allocator<T> {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
  UnsetWhenResized() = default;
  template <class U>
  UnsetWhenResized(const UnsetWhenResized<U>&) noexcept {}
  template <class U>
  struct rebind {
    using other = UnsetWhenResized<U>;
  };
  template <class U>
  void construct(U*) noexcept {}
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
