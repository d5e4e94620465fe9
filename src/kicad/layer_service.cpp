#include "kicad/layer_service.h"

#include "pcb_render/overlay.h"

namespace velk {

std::vector<ServiceLayer> fetch_service_layers(
    std::string_view, const std::vector<std::string>&) {
  return {};
}

std::string service_layer_document(const ViewBox&,
                                   const std::vector<ServiceLayer>&,
                                   const Board& board) {
  return compose_overlay(board);
}

}  // namespace velk
