// The NAME and VALUE labels of a placed element. A smashed element carries
// its labels as "attribute" children at absolute board positions; otherwise
// the package's ">NAME"/">VALUE" placeholder texts are placed with the
// element.
#pragma once

#include <pugixml.hpp>
#include <string_view>

#include "eagle/eagle_geometry.h"
#include "pcb_render/board.h"

namespace velk::eagle {

struct Label {
  std::string_view key;   // "NAME" or "VALUE"
  std::string_view text;  // what is written
  std::string_view fill;  // colour
};

// Appends the label's text element to `texts_front` or `texts_back` (and,
// for attribute-placed labels, two extent points); nothing when neither the
// element nor its package (`package`, possibly null) places it.
void place_label(Board& board, pugi::xml_node element, pugi::xml_node package,
                 const Placement& placement, const Label& label);

}  // namespace velk::eagle
