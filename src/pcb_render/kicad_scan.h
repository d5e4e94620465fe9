// The KiCad board scan: turns the text of a .kicad_pcb file into a Board
// without parsing the S-expression grammar, by finding balanced keyword blocks
// and matching a fixed set of regular expressions inside them. Tolerant of
// every KiCad generation from 6 on and of damaged input; never fails.
#pragma once

#include <string_view>

#include "pcb_render/board.h"

namespace velk {

// Scans `text` (UTF-8) into a Board; unrecognisable text gives an empty one.
Board scan_kicad_board(std::string_view text);

}  // namespace velk
