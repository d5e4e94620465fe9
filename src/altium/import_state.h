// The working data of one .PcbDoc import and the per-stream decoders that
// fill it. Each decoder takes the whole content of one stream and appends to
// the board under construction; they run in stream order (nets before any
// primitive, polygons before regions, pads before components) because later
// streams refer to the records of earlier ones by index.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pcb_render/board.h"
#include "util/result.h"

namespace velk::altium {

// A line or arc drawn on a mechanical layer. Which mechanical layer holds the
// board outline is only known once every drawing has been seen.
struct MechanicalDrawing {
  GfxPath path;
  uint8_t layer = 0;
  std::array<double, 4> box{};  // min x, min y, max x, max y
};

struct ImportState {
  Board board;
  uint64_t net_count = 0;
  std::vector<uint32_t> polygon_nets;  // net number per polygon record
  // Component index -> positions of its pads in board.pads.
  std::unordered_map<uint32_t, std::vector<size_t>> component_pads;
  std::vector<MechanicalDrawing> mechanical;
  // Set when the board record supplied board.edge; the mechanical layers
  // then only hold fabrication art.
  bool has_board_outline = false;
};

void decode_nets(std::string_view stream, ImportState& state);
void decode_tracks(std::string_view stream, ImportState& state);
void decode_arcs(std::string_view stream, ImportState& state);
void decode_vias(std::string_view stream, ImportState& state);
void decode_polygons(std::string_view stream, ImportState& state);
void decode_regions(std::string_view stream, ImportState& state);
void decode_fills(std::string_view stream, ImportState& state);
void decode_pads(std::string_view stream, ImportState& state);
void decode_components(std::string_view stream, ImportState& state);
// Board6: puts the board record's outline, when it is a usable closed shape,
// into board.edge as one path and its extent into board.extent_points.
void decode_board(std::string_view stream, ImportState& state);

// Moves every mechanical drawing into board.fab_front, except, when the board
// record gave no outline, those of the mechanical layer picked as the
// outline, which go to board.edge.
void place_mechanical_drawings(ImportState& state);

// The content of the streams an import reads; nullopt for an absent stream.
struct PcbDocStreams {
  std::optional<std::string> nets, tracks, arcs, vias, polygons, regions, fills,
      pads, components, board;
};

// Decodes all streams in order and finishes the board; the error when the
// board holds no pad, track or component.
Result<Board> import_streams(const PcbDocStreams& streams);

}  // namespace velk::altium
