// Placed Eagle elements: each becomes a Component with the pads and drawings
// of its package placed at the element's position, rotation and mirror, and
// its NAME and VALUE texts placed from the element's own (smashed)
// attributes or else from the package's ">NAME"/">VALUE" texts.
#pragma once

#include "eagle/eagle_index.h"
#include "pcb_render/board.h"

namespace velk::eagle {

// Fills `components`, `pads`, the package drawings, keep-out zones, texts
// and text extent points of `board`, element by element in document order.
void import_elements(const BoardIndex& index, Board& board);

}  // namespace velk::eagle
