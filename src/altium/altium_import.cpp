/*
 * Turns an Altium .PcbDoc into a Board in two stages. import_altium_board opens the bytes as a
 * compound file and reads each storage's Data stream into PcbDocStreams. import_streams then runs
 * the decoders over the streams that are present, in a fixed order, all writing into one shared
 * ImportState. The fuzz target calls import_streams directly.
 */
#include "altium/altium_import.h"

#include "altium/compound_file.h"
#include "altium/import_state.h"

namespace velk {
namespace altium {

Result<Board> import_streams(const PcbDocStreams& streams) {
  ImportState state;
  // A stream that is absent is skipped, not treated as an error, so any subset of streams can
  // still yield a board.
  auto run = [&state](const std::optional<std::string>& stream,
                      void (*decode)(std::string_view, ImportState&)) {
    if (stream) decode(*stream, state);
  };
  run(streams.nets, decode_nets);
  run(streams.tracks, decode_tracks);
  run(streams.arcs, decode_arcs);
  run(streams.vias, decode_vias);
  run(streams.polygons, decode_polygons);
  run(streams.regions, decode_regions);
  run(streams.fills, decode_fills);
  run(streams.pads, decode_pads);
  run(streams.components, decode_components);
  run(streams.board, decode_board);
  // Runs after every decoder because decode_board may set has_board_outline, and that flag decides
  // whether any mechanical drawings go to board.edge.
  place_mechanical_drawings(state);
  const Board& board = state.board;
  if (board.pads.empty() && board.tracks.empty() && board.components.empty()) {
    return Error("altium .PcbDoc: no primitives decoded");
  }
  return std::move(state.board);
}

}  // namespace altium

Result<Board> import_altium_board(std::string_view bytes) {
  Result<altium::CompoundFile> file = altium::CompoundFile::open(bytes);
  if (!file.ok()) {
    // The libgsf reason is kept in parentheses after the importer's own prefix.
    return Error("altium .PcbDoc: not a compound file (" +
                 file.error().outermost() + ")");
  }
  const altium::CompoundFile& ole = file.value();
  altium::PcbDocStreams streams;
  streams.nets = ole.read_stream("Nets6", "Data");
  streams.tracks = ole.read_stream("Tracks6", "Data");
  streams.arcs = ole.read_stream("Arcs6", "Data");
  streams.vias = ole.read_stream("Vias6", "Data");
  streams.polygons = ole.read_stream("Polygons6", "Data");
  streams.regions = ole.read_stream("Regions6", "Data");
  streams.fills = ole.read_stream("Fills6", "Data");
  streams.pads = ole.read_stream("Pads6", "Data");
  streams.components = ole.read_stream("Components6", "Data");
  streams.board = ole.read_stream("Board6", "Data");
  return altium::import_streams(streams);
}

}  // namespace velk
