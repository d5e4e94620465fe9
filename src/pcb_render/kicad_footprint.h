// One placed KiCad footprint read into a Board: its component record, its
// pads (placed, with nets), its drawings on the fabrication, silkscreen and
// courtyard layers, and its silkscreen texts.
#pragma once

#include <string_view>

#include "pcb_render/board.h"
#include "pcb_render/kicad_nets.h"

namespace velk {

// Appends what the "footprint" block `block` holds to `board`. A footprint
// without a position ("(at x y)") contributes nothing.
void scan_footprint(std::string_view block, const KicadNets& nets,
                    Board* board);

}  // namespace velk
