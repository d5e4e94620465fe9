// Eagle layer numbers translated into the board model's layer names. The
// table is fixed: the document's own layer list is not consulted, so a user
// layer renamed in the file keeps the meaning of its number.
#pragma once

#include <cstdint>
#include <string_view>

namespace velk::eagle {

// "F.Cu" (1, 17, 18), "In.Cu" (2-15), "B.Cu" (16), "Edge" (20), "F.SilkS"
// (21, 25, 27), "B.SilkS" (22, 26, 28), "F.Keepout" (39, 41), "B.Keepout"
// (40, 42), "F.Fab" (51), "B.Fab" (52); the empty key for every other number
// (items on it are dropped).
std::string_view layer_key(int32_t layer);

// Copper keys end with ".Cu".
bool is_copper_key(std::string_view key);

// Layers whose texts belong to the back silkscreen (bNames, bValues, bDocu).
inline bool is_back_text_layer(int32_t layer) {
  return layer == 22 || layer == 26 || layer == 28;
}

}  // namespace velk::eagle
