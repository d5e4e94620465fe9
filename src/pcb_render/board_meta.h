// The board metadata record: the summary of one board that sits beside its
// drawing (view box, net names, components, counts, inner layers), and its two
// JSON texts, compact (embed page, live server) and indented (files).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "pcb_render/board.h"

namespace velk {

struct BoardMeta {
  double width_mm = 0;
  double height_mm = 0;
  ViewBox view_box;
  // (net number, name) in the board's net-map order (unspecified).
  std::vector<std::pair<NetId, std::string>> net_names;
  std::vector<Component> components;
  uint64_t track_count = 0;
  uint64_t via_count = 0;
  uint64_t pad_count = 0;
  std::vector<std::string> inner_layers;
};

BoardMeta build_board_meta(const Board& board, const ViewBox& view_box,
                           std::vector<std::string> inner_layers);

// No white space at all. With `escape_lt`, '<' inside strings is written as
// \u003c (for JSON placed inside an HTML script element).
std::string write_meta_compact(const BoardMeta& meta, bool escape_lt = false);

// Two spaces per level, one member per line, no final line end.
std::string write_meta_indented(const BoardMeta& meta);

}  // namespace velk
