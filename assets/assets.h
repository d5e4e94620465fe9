// The browser assets compiled into the program: the live page, the viewer
// script and the favicon. Their sources are the files next to this header.
#pragma once

#include <string_view>

namespace velk::assets {

std::string_view page_html();
std::string_view viewer_js();
std::string_view favicon_svg();

}  // namespace velk::assets
