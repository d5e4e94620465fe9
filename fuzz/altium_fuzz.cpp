// Fuzz target for the Altium importer's stream decoders. The input is split
// at each "VLKS" marker into the contents of the ten streams an import
// reads (Nets6, Tracks6, Arcs6, Vias6, Polygons6, Regions6, Fills6, Pads6,
// Components6, Board6, in that order; missing pieces are absent streams), so
// the mutations land in record framings and payloads rather than in the
// compound-file container, which libgsf owns. Every board that comes out is
// checked for its invariants and passed through the view box, metadata and
// overlay writers.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "altium/import_state.h"
#include "pcb_render/board.h"
#include "pcb_render/board_meta.h"
#include "pcb_render/overlay.h"

namespace {

bool finite_text(std::string_view d) {
  return d.find("nan") == std::string_view::npos &&
         d.find("inf") == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::array<std::optional<std::string>, 10> parts;
  for (size_t i = 0; i < parts.size() && !input.empty(); ++i) {
    size_t marker = input.find("VLKS");
    parts[i] = std::string(input.substr(0, marker));
    input = marker == std::string_view::npos ? std::string_view()
                                             : input.substr(marker + 4);
  }
  velk::altium::PcbDocStreams streams{parts[0], parts[1], parts[2], parts[3],
                                      parts[4], parts[5], parts[6], parts[7],
                                      parts[8], parts[9]};
  velk::Result<velk::Board> imported = velk::altium::import_streams(streams);
  if (!imported.ok()) {
    if (imported.error().outermost() != "altium .PcbDoc: no primitives decoded")
      std::abort();
    return 0;
  }
  const velk::Board& board = imported.value();
  uint64_t owned = 0;
  for (const velk::Component& c : board.components) owned += c.pad_count;
  if (owned > board.pads.size()) std::abort();
  if (board.pads.empty() && board.tracks.empty() && board.components.empty())
    std::abort();
  for (const velk::TrackArc& a : board.arcs) {
    if (!finite_text(a.d)) std::abort();
  }
  for (const velk::Zone& z : board.zones) {
    if (!finite_text(z.d) || z.d.back() != 'Z') std::abort();
  }
  for (const auto* list :
       {&board.edge, &board.fab_front, &board.silk_front, &board.silk_back}) {
    for (const velk::GfxPath& g : *list) {
      if (!finite_text(g.d)) std::abort();
    }
  }
  for (const auto& [x, y] : board.extent_points) {
    if (!std::isfinite(x) || !std::isfinite(y)) std::abort();
  }
  velk::ViewBox vb = velk::board_view_box(board);
  velk::BoardMeta meta = velk::build_board_meta(board, vb, {});
  std::string overlay = velk::compose_overlay(board);
  if (meta.pad_count != board.pads.size() || overlay.empty()) std::abort();
  return 0;
}
