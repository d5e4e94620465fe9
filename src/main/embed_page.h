// The self-contained embed page: the live page with its viewer-script
// placeholder replaced by the board's data and the inline viewer script.
#pragma once

#include <string>
#include <string_view>

namespace velk {

// Splices `svg` (as a JSON string) and `meta_json` (compact JSON) into the
// live page as window.__PCB__, followed by the viewer script inline.
std::string assemble_embed_page(std::string_view svg,
                                std::string_view meta_json);

}  // namespace velk
