/*
 * Exposes three byte arrays that are defined elsewhere, each with its size symbol, as read-only
 * text views over those bytes. Each accessor pairs one array with its own size.
 */
#include "assets/assets.h"

#include <cstddef>

extern const unsigned char velk_asset_page[];
extern const std::size_t velk_asset_page_size;
extern const unsigned char velk_asset_viewer[];
extern const std::size_t velk_asset_viewer_size;
extern const unsigned char velk_asset_icon[];
extern const std::size_t velk_asset_icon_size;

namespace velk::assets {
namespace {

// The size symbol sets the view's length, so the bytes need no terminating zero.
std::string_view view(const unsigned char* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace

std::string_view page_html() {
  return view(velk_asset_page, velk_asset_page_size);
}
std::string_view viewer_js() {
  return view(velk_asset_viewer, velk_asset_viewer_size);
}
std::string_view favicon_svg() {
  return view(velk_asset_icon, velk_asset_icon_size);
}

}  // namespace velk::assets
