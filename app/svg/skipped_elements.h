#pragma once
// The SVG elements that draw but hold no path, so an import leaves them out: how many of
// each kind it met, and the sentence that tells a person so.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace tressor::svg {

class SkippedElements {
 public:
  // The kinds counted, in the order the sentence names them: text, image, foreignObject,
  // video, switch (whose chosen child is not worked out), and the text and media elements
  // of SVG Tiny (textArea, animation).
  static constexpr std::array<std::string_view, 7> kNames = {"text",   "image",    "foreignObject", "video",
                                                             "switch", "textArea", "animation"};

  // Counts one element named `localName` (without a namespace prefix) when it is one of
  // kNames; false, counting nothing, for any other name.
  bool Add(std::string_view localName);

  bool Empty() const { return total_ == 0; }

  // "1 <text> element is not imported", "3 <text> elements are not imported",
  // "3 <text> and 1 <image> elements are not imported",
  // "2 <text>, 1 <image> and 1 <video> elements are not imported"; empty when none.
  std::string Sentence() const;

 private:
  std::array<size_t, kNames.size()> counts_{};
  size_t total_ = 0;
};

}  // namespace tressor::svg
