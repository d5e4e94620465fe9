/*
 * Maps KiCad layer names to their keys: inner copper keys are built from the name, and fixed
 * layers are found by a linear search of kFixedLayerKeys.
 */
#include "pcb_render/layer_keys.h"

namespace velk {

std::string inner_layer_key(std::string_view layer) {
  constexpr std::string_view kCopperSuffix = ".Cu";
  while (layer.ends_with(kCopperSuffix)) {
    layer.remove_suffix(kCopperSuffix.size());
  }
  std::string key;
  key.reserve(6 + layer.size());
  key += "copper";
  key += layer;
  return key;
}

const LayerKey* find_fixed_layer_key(std::string_view layer) {
  for (const LayerKey& entry : kFixedLayerKeys) {
    if (entry.layer == layer) return &entry;
  }
  return nullptr;
}

}  // namespace velk
