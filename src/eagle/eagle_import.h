// The Eagle/Fusion board importer: reads an Eagle or Fusion electronics .brd
// XML document into a Board (y negated into SVG orientation, inner copper
// layers named "In.Cu", keep-out areas as "F.Keepout"/"B.Keepout" zones).
#pragma once

#include <string_view>

#include "pcb_render/board.h"
#include "util/result.h"

namespace velk {

// Imports `text`, parsed once into an XML tree and walked without recursion.
// Fails only when the XML reader rejects the text (the message is
// "eagle .brd: " and the reader's description with the byte offset) or when
// the document holds no "board" element ("eagle: no <board>"); missing or
// malformed attributes read as 0 or empty, unknown layers and tags are
// skipped.
Result<Board> import_eagle_board(std::string_view text);

}  // namespace velk
