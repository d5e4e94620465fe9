// The self-rendered board drawing: the whole board drawn by the program
// itself, one "velk-layer-{key}" group per layer inside the mirrorable
// "velk-flip" group, followed by the identity overlay. Used whenever no
// external drawing of the board exists (always for Eagle boards, for Altium
// boards without a base drawing, for KiCad boards when the layer-export
// service gives nothing usable).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pcb_render/board.h"

namespace velk {

// The colours of one self-rendered look. Colours are "#rrggbb" texts.
struct Theme {
  std::string_view background;    // substrate; pad and via hole fill
  std::string_view copper_front;  // front and inner copper, their zones
  std::string_view copper_back;   // back copper and zones
  std::string_view edge;          // board outline
  std::string_view via;           // via outer circle
  bool uniform_pad_colours;       // pads green on both sides
};

// KiCad boards without service layers and Altium boards without a base.
extern const Theme default_theme;
// Eagle and Fusion boards.
extern const Theme eagle_theme;

// The complete SVG document of `board` in `theme`. Every layer group is
// always written, empty or not, so the client finds all thirteen.
std::string compose_self_rendered(const Board& board, const Theme& theme);

// Appends the group "velk-layer-{key}" with every path of `paths` in
// `colour`: filled shapes filled and outlined (stroke at least 0.1), the
// others as round-capped strokes (at least 0.08).
void draw_gfx_layer(std::string& out, std::string_view key,
                    const std::vector<GfxPath>& paths, std::string_view colour);

// Appends the silkscreen `paths` in `colour` (no group). Strokes are 0.1 when
// the source gives no width, and always kept within [0.08, 0.12] so that the
// silkscreen neither vanishes nor smears over the pads.
void draw_silk_paths(std::string& out, const std::vector<GfxPath>& paths,
                     std::string_view colour);

}  // namespace velk
