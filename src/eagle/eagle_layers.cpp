/*
 * Maps fixed Eagle layer numbers to board layer names with one range check and a switch. The empty
 * key marks a layer whose items the importer drops.
 */
#include "eagle/eagle_layers.h"

namespace velk::eagle {

std::string_view layer_key(int32_t layer) {
  if (layer >= 2 && layer <= 15) return "In.Cu";
  switch (layer) {
    case 1:
    case 17:
    case 18:
      return "F.Cu";
    case 16:
      return "B.Cu";
    case 20:
      return "Edge";
    case 21:
    case 25:
    case 27:
      return "F.SilkS";
    case 22:
    case 26:
    case 28:
      return "B.SilkS";
    case 39:
    case 41:
      return "F.Keepout";
    case 40:
    case 42:
      return "B.Keepout";
    case 51:
      return "F.Fab";
    case 52:
      return "B.Fab";
    default:
      return {};
  }
}

bool is_copper_key(std::string_view key) {
  // Only the last three characters are compared, so "In.Cu" counts as copper along with "F.Cu" and
  // "B.Cu".
  return key.size() >= 3 && key.substr(key.size() - 3) == ".Cu";
}

}  // namespace velk::eagle
