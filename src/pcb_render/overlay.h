// The identity overlay: invisible, highlightable copies of every pad, via,
// trace and zone of a board, each carrying its net (and pads their
// component, name, size, shape and side) as plain attributes, so the browser
// client finds copper by DOM queries alone.
#pragma once

#include <string>
#include <string_view>

#include "pcb_render/board.h"

namespace velk {

// Appends the "velk-overlay" group of `board` to `out`.
void append_overlay(std::string& out, const Board& board);

// The "velk-overlay" group of `board` as one text.
std::string compose_overlay(const Board& board);

// The drawing colour of a copper layer: "#c83434" for F.Cu, "#4b7bd0" for
// B.Cu, "#c89b3a" for In1.Cu, "#3ab87a" for In2.Cu, "#9a9a9a" otherwise.
std::string_view copper_colour(std::string_view layer);

}  // namespace velk
