#include "pcb_render/overlay.h"

namespace velk {

void append_overlay(std::string& out, const Board&) {
  out += "<g class=\"velk-overlay\"></g>";
}

std::string compose_overlay(const Board& board) {
  std::string out;
  append_overlay(out, board);
  return out;
}

std::string_view copper_colour(std::string_view layer) {
  if (layer == "F.Cu") return "#c83434";
  if (layer == "B.Cu") return "#4b7bd0";
  if (layer == "In1.Cu") return "#c89b3a";
  if (layer == "In2.Cu") return "#3ab87a";
  return "#9a9a9a";
}

}  // namespace velk
