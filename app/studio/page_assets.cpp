/*
 * Presents byte arrays linked in from elsewhere as a fixed table of path, content type and view,
 * without copying the bytes.
 */
#include "app/studio/page_assets.h"

#include <array>

extern const unsigned char kStudioIndexHtml[];
extern const unsigned long kStudioIndexHtmlSize;
extern const unsigned char kStudioCss[];
extern const unsigned long kStudioCssSize;
extern const unsigned char kStudioJs[];
extern const unsigned long kStudioJsSize;

namespace tressor::studio {

namespace {

std::string_view Bytes(const unsigned char* data, unsigned long size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace

std::span<const PageAsset> PageAssets() {
  // Static, because the returned span and the pointers and references callers keep into it must
  // outlive the call. The first two paths share the same bytes.
  static const std::array<PageAsset, 4> assets = {{
      {"/", "text/html; charset=utf-8", Bytes(kStudioIndexHtml, kStudioIndexHtmlSize)},
      {"/index.html", "text/html; charset=utf-8", Bytes(kStudioIndexHtml, kStudioIndexHtmlSize)},
      {"/studio.css", "text/css; charset=utf-8", Bytes(kStudioCss, kStudioCssSize)},
      {"/studio.js", "text/javascript; charset=utf-8", Bytes(kStudioJs, kStudioJsSize)},
  }};
  return assets;
}

}  // namespace tressor::studio
