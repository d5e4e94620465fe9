// The self-rendered board drawing: the whole board drawn by the program
// itself, layer by layer inside the mirrorable "velk-flip" group, followed by
// the identity overlay. Used whenever no external drawing of the board exists.
#pragma once

#include <string>
#include <string_view>

#include "pcb_render/board.h"

namespace velk {

// The colours of one self-rendered look.
struct Theme {
  std::string_view background;
  std::string_view copper_front;
  std::string_view copper_back;
  std::string_view edge;
  std::string_view via;
  bool uniform_pad_colours;
};

// KiCad boards without service layers and Altium boards without a base.
extern const Theme default_theme;
// Eagle and Fusion boards.
extern const Theme eagle_theme;

// The complete SVG document of `board` in `theme`.
std::string compose_self_rendered(const Board& board, const Theme& theme);

}  // namespace velk
