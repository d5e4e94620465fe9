// Layer keys: the short names ("copperF", "silkB", "copperIn1", "edge" ...)
// that stand for KiCad layers in the class names of drawing groups
// ("velk-layer-{key}"), together with the side each layer belongs to. The
// browser client toggles and re-stacks layers by these keys, so every
// document that draws layers takes them from here.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace velk {

// One KiCad layer, its key and its side: 'F' front, 'B' back, 'I' inner
// copper, 'X' both sides (the board outline).
struct LayerKey {
  std::string_view layer;
  std::string_view key;
  char side;
};

// The eleven fixed layers, in the order the layer-export service is asked for
// them (which is also the paint order of their groups). Inner copper layers
// are not listed; they go right after "B.Cu".
inline constexpr std::array<LayerKey, 11> kFixedLayerKeys{{
    {"B.Fab", "fabB", 'B'},
    {"B.Mask", "maskB", 'B'},
    {"B.Cu", "copperB", 'B'},
    {"B.SilkS", "silkB", 'B'},
    {"F.Mask", "maskF", 'F'},
    {"F.Cu", "copperF", 'F'},
    {"F.SilkS", "silkF", 'F'},
    {"F.Fab", "fabF", 'F'},
    {"B.CrtYd", "crtydB", 'B'},
    {"F.CrtYd", "crtydF", 'F'},
    {"Edge.Cuts", "edge", 'X'},
}};

// The side character of every inner copper layer.
inline constexpr char kInnerLayerSide = 'I';

// The key of an inner copper layer: "copper" followed by the layer name with
// every trailing ".Cu" removed ("In1.Cu" -> "copperIn1").
std::string inner_layer_key(std::string_view layer);

// The fixed entry for `layer` (exact name), or nullptr when it has none.
const LayerKey* find_fixed_layer_key(std::string_view layer);

}  // namespace velk
