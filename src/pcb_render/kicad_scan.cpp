#include "pcb_render/kicad_scan.h"

namespace velk {

Board scan_kicad_board(std::string_view) { return Board{}; }

}  // namespace velk
