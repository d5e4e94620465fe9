// The Altium board importer: reads the binary streams of an Altium .PcbDoc
// compound file (tracks, arcs, vias, pads, regions, fills, components, nets)
// into a Board (y negated into SVG orientation, inner copper as "In.Cu").
#pragma once

#include <string_view>

#include "pcb_render/board.h"
#include "util/result.h"

namespace velk {

// Imports the compound file held in `bytes`. On failure the error message
// starts with "altium .PcbDoc: ".
Result<Board> import_altium_board(std::string_view bytes);

}  // namespace velk
