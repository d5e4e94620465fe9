// Board loading and the render pipeline: from the bytes or text of a board
// file to its identity-tagged SVG document and metadata. Decides which reader
// handles the file (Altium importer, Eagle/Fusion importer, KiCad scan) and
// which document is produced (service layers, base/fit, self-rendered), and
// falls back with a one-line diagnostic on standard error whenever a reader
// or the layer-export service fails. Never fails itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pcb_render/board.h"
#include "pcb_render/board_meta.h"

namespace velk {

struct RenderedBoard {
  std::string svg;  // the complete SVG document, no XML declaration
  BoardMeta meta;
};

// For the `render` and `embed` commands: Altium compound files go to the
// Altium importer (and use `base`, an EDA-exported SVG, when given); all other
// bytes are decoded as UTF-8 (lossy) and passed to render_board_text.
RenderedBoard render_board_bytes(std::string_view bytes,
                                 const std::optional<std::string>& base);

// The same, taking over the buffer of `bytes`: once the board has been read
// out of it, the buffer is reused for the drawing (see recycle_large), which
// spares the clearing of that much fresh memory. Read the file with room to
// spare (read_file's capacity factor) for the drawing to fit.
RenderedBoard render_board_bytes(std::string&& bytes,
                                 const std::optional<std::string>& base);

// Eagle/Fusion XML (sniffed) or KiCad board text.
RenderedBoard render_board_text(std::string_view text);

// The inner copper layer names of a KiCad layer table, by inner index:
// "In1.Cu", "In2.Cu", … ("In10.Cu" after "In9.Cu").
// Found by hand; the same as inner_layer_names_re2, which runs the defining
// pattern \((\d+)\s+"(In\d+\.Cu) through RE2 (the tests hold the two
// against each other).
std::vector<std::string> inner_layer_names(std::string_view text);
std::vector<std::string> inner_layer_names_re2(std::string_view text);

// The overlay of an Altium board laid over an EDA-exported base drawing.
std::string base_fit_document(std::string_view base, const ViewBox& view_box,
                              const Board& board);

}  // namespace velk
