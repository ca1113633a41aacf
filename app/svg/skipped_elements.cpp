/*
 * Tallies elements by their name's position in kNames, then joins the non-zero tallies into one
 * English sentence.
 */
#include "app/svg/skipped_elements.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

namespace tressor::svg {

namespace {

// An unlisted name gives kNames.size(), which Add must rule out before indexing counts_.
size_t IndexOf(std::string_view localName) {
  return static_cast<size_t>(std::find(SkippedElements::kNames.begin(), SkippedElements::kNames.end(), localName) -
                             SkippedElements::kNames.begin());
}

}  // namespace

bool SkippedElements::Add(std::string_view localName) {
  const size_t i = IndexOf(localName);
  if (i == kNames.size()) return false;
  ++counts_[i];
  ++total_;
  return true;
}

std::string SkippedElements::Sentence() const {
  if (total_ == 0) return {};
  std::vector<std::string> parts;
  for (size_t i = 0; i < kNames.size(); ++i)
    if (counts_[i] > 0) parts.push_back(fmt::format("{} <{}>", counts_[i], kNames[i]));
  // parts[0] exists here, because Add raises total_ and a count together.
  std::string s = parts[0];
  for (size_t i = 1; i < parts.size(); ++i) s += (i + 1 == parts.size() ? " and " : ", ") + parts[i];
  // Elements decide the plural, not kinds: one text and one image make total_ 2.
  return s + (total_ == 1 ? " element is not imported" : " elements are not imported");
}

}  // namespace tressor::svg
