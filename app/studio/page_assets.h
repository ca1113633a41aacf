#pragma once
// The page's files, embedded in the program at build time (app/studio/page/, or a small
// placeholder page where that folder does not hold them): the page works with no network.

#include <span>
#include <string_view>

namespace tressor::studio {

struct PageAsset {
  std::string_view path;  // as requested: "/", "/studio.css", ...
  std::string_view type;  // the Content-Type
  std::string_view bytes;
};

std::span<const PageAsset> PageAssets();

}  // namespace tressor::studio
