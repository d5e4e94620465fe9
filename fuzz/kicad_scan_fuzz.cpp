// Fuzz target for the KiCad board scan: any bytes must give a Board, and
// everything the pipeline builds from a scanned Board (view box, metadata in
// both JSON layouts, the self-rendered drawing) must be built without fault.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pcb_render/board.h"
#include "pcb_render/board_meta.h"
#include "pcb_render/kicad_scan.h"
#include "pcb_render/self_render.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  velk::Board board = velk::scan_kicad_board(text);
  velk::ViewBox vb = velk::board_view_box(board);
  velk::BoardMeta meta = velk::build_board_meta(board, vb, {});
  (void)velk::write_meta_compact(meta);
  (void)velk::write_meta_compact(meta, true);
  (void)velk::write_meta_indented(meta);
  (void)velk::compose_self_rendered(board, velk::default_theme);
  return 0;
}
