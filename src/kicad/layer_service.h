// The layer-export service client: asks an outside service for KiCad's own
// SVG plot of each board layer, cuts the drawing out of every reply, restyles
// copper, and stacks the usable layers with the identity overlay into the
// service-layer document.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pcb_render/board.h"

namespace velk {

// One usable reply: the layer's drawing, ready to place in its group.
struct ServiceLayer {
  std::string key;      // "copperF", "copperIn1", "silkB", "edge" …
  std::string content;  // the SVG markup inside the reply's root element
  char side = 'X';      // 'F', 'B', 'I' (inner) or 'X' (both)
};

// Requests every layer of the board from the service named by
// KICAD_SERVICE_API, one after another. With the variable unset no request
// is made and the result is empty. Failed requests are reported on standard
// error as "[kicad] layer {name}: {error}" and skipped.
std::vector<ServiceLayer> fetch_service_layers(
    std::string_view text, const std::vector<std::string>& inner_names);

// The document of the service layers in order, then the board's overlay.
std::string service_layer_document(const ViewBox& view_box,
                                   const std::vector<ServiceLayer>& layers,
                                   const Board& board);

}  // namespace velk
