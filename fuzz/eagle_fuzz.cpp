// Fuzz target for the Eagle/Fusion importer: any text gives a Board or an
// error of the importer's own form, and everything the pipeline builds from
// an imported Board (view box, metadata, the self-rendered drawing) is built
// without fault. The importer's own invariants are checked on the way.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "eagle/eagle_import.h"
#include "pcb_render/board.h"
#include "pcb_render/board_meta.h"
#include "pcb_render/self_render.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  velk::Result<velk::Board> imported = velk::import_eagle_board(text);
  if (!imported.ok()) {
    const std::string& message = imported.error().outermost();
    if (!message.starts_with("eagle .brd: ") &&
        message != "eagle: no <board>") {
      std::abort();
    }
    return 0;
  }
  const velk::Board& board = imported.value();
  // Every pad belongs to the component it was appended for, in order.
  uint64_t pads = 0;
  for (const velk::Component& c : board.components) pads += c.pad_count;
  if (pads != board.pads.size()) std::abort();
  for (const velk::Pad& p : board.pads) {
    if (p.side != U'F' && p.side != U'B') std::abort();
  }
  velk::ViewBox vb = velk::board_view_box(board);
  velk::BoardMeta meta = velk::build_board_meta(board, vb, {});
  (void)velk::write_meta_compact(meta);
  (void)velk::compose_self_rendered(board, velk::eagle_theme);
  return 0;
}
