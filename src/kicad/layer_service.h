// The layer-export service client: asks an outside service for KiCad's own
// SVG plot of each board layer, cuts the drawing out of every reply, restyles
// copper, and stacks the usable layers with the identity overlay into the
// service-layer document.
//
// KiCad's plots are preferred over the self-rendered drawing, but the service
// is a best-effort side channel: failed requests cost one diagnostic line
// each and never fail a render; with no usable layer the caller draws the
// board itself.
#pragma once

#include <chrono>
#include <optional>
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

// One layer to ask for: its KiCad name, key and side.
struct LayerRequest {
  std::string layer;
  std::string key;
  char side = 'X';
};

// The time one request may take, connecting, sending and reading together.
inline constexpr std::chrono::milliseconds kServiceTimeLimit{30000};

// The service's base address: KICAD_SERVICE_API with every trailing "/"
// removed. An empty value counts as set (and makes every request fail). No
// address when the variable is unset or not valid UTF-8: there is no hosted
// default, so such renders make no request at all.
std::optional<std::string> service_base_address();

// The layers to request, in order: the eleven fixed layers with every inner
// copper layer of `inner_names` right after "B.Cu". The order is also the
// paint order of the layer groups.
std::vector<LayerRequest> layer_request_list(
    const std::vector<std::string>& inner_names);

// The drawing inside a reply's root element: after the first "<svg" start
// tag, up to the last "</svg>" (or the end). Empty when the reply has no
// complete "<svg" start tag or its last "</svg>" lies before the drawing.
std::string_view cut_reply_content(std::string_view body);

// Copper plots restyled for the dark theme: path tags with long coordinate
// lists (201 or more commas) and a fill colour get their fully opaque fills
// ("fill-opacity:1.0000") made translucent so pads and traces show through
// filled zones; white fills ("fill:#FFFFFF", "fill:#ffffff", KiCad's drill
// holes) become the substrate's dark colour.
std::string restyle_copper(std::string_view content);

// The service layer made from one reply body, or nothing when the reply is
// not usable: not UTF-8 text, or a drawing with neither "<path" nor
// "<circle". Copper layers are restyled.
std::optional<ServiceLayer> service_layer_from_reply(
    const LayerRequest& request, std::string_view body);

// Requests every layer of the board from the service named by
// KICAD_SERVICE_API, one after another, each within kServiceTimeLimit. With
// no address no request is made and the result is empty. Failed requests are
// reported on standard error as "[kicad] layer {name}: {error}" and skipped.
// `text` is the board file's text; it is sent unchanged with every request.
std::vector<ServiceLayer> fetch_service_layers(
    std::string_view text, const std::vector<std::string>& inner_names);

// The same with an explicit base address (trailing "/" already removed) and
// time limit per request.
std::vector<ServiceLayer> fetch_service_layers(
    std::string_view base_address, std::chrono::milliseconds time_limit,
    std::string_view text, const std::vector<std::string>& inner_names);

// The service-layer document: the board substrate, then, inside the group the
// viewer mirrors for the back view, one "velk-layer-{key}" group per layer in
// order and the board's identity overlay on top.
std::string service_layer_document(const ViewBox& view_box,
                                   const std::vector<ServiceLayer>& layers,
                                   const Board& board);

}  // namespace velk
