#include "pcb_render/self_render.h"

#include "pcb_render/overlay.h"

namespace velk {

const Theme default_theme{"#0d1117", "#c83434", "#4b7bd0", "#f2d060",
                          "#c08a3e", false};
const Theme eagle_theme{"#0d1117", "#cf2b2b", "#2f7fe0", "#e8e83a", "#22a838",
                        true};

std::string compose_self_rendered(const Board& board, const Theme&) {
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\">";
  append_overlay(out, board);
  out += "</svg>";
  return out;
}

}  // namespace velk
