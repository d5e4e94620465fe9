// Eagle signals: the net table and the routed copper of every signal
// (straight and curved wires, vias, poured polygons). A signal's net number
// is its 1-based position among the board's signals.
#pragma once

#include "eagle/eagle_index.h"
#include "pcb_render/board.h"

namespace velk::eagle {

// Fills `nets`, `tracks`, `arcs`, `vias` and the copper `zones` of `board`.
void import_signals(const BoardIndex& index, Board& board);

}  // namespace velk::eagle
