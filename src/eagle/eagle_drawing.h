// Non-copper Eagle drawings (wires, circles, rectangles, polygons on the
// outline, silkscreen, fabrication and keep-out layers) turned into board
// drawings, and the routing of each to its Board list. A drawing of a package
// placed mirrored lands on the opposite side: front and back lists trade
// places and front keep-outs become back keep-outs.
#pragma once

#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "eagle/eagle_geometry.h"
#include "pcb_render/board.h"

namespace velk::eagle {

struct Drawing {
  std::string d;
  double width = 0;
  bool filled = false;
  std::string_view layer;     // layer key, never copper, never empty
  std::vector<Point> points;  // the points that bound it
};

// The drawing of one "wire", "circle", "rectangle" or "polygon" element
// placed by `placement`; nothing for other tags, copper or unknown layers and
// polygons with fewer than three vertices.
std::optional<Drawing> convert_drawing(pugi::xml_node node,
                                       const Placement& placement);

// Appends `drawing` to the list its layer and side name (see the header
// comment); layers without a list drop it.
void route_drawing(Board& board, Drawing&& drawing, bool back);

}  // namespace velk::eagle
