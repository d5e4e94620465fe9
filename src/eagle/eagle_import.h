// The Eagle/Fusion board importer: reads an Eagle or Fusion electronics .brd
// XML document into a Board (y negated into SVG orientation, inner copper
// layers named "In.Cu", keep-out areas as "F.Keepout"/"B.Keepout" zones).
#pragma once

#include <string_view>

#include "pcb_render/board.h"
#include "util/result.h"

namespace velk {

// Imports `text`. On failure the error message starts with "eagle .brd: ".
Result<Board> import_eagle_board(std::string_view text);

}  // namespace velk
