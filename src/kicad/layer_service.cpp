/*
 * Asks the layer-export service for one SVG plot per board layer and stacks the usable ones into a
 * single document. fetch_service_layers builds the ordered request list and posts the same board
 * text once per layer through one HttpPoster. service_layer_from_reply cuts the drawing out of
 * each reply and restyles copper layers. service_layer_document wraps the kept layers, in request
 * order, with the substrate, a flip group and the overlay. A failed request only costs a
 * diagnostic line, and an unusable reply is dropped without one.
 */
#include "kicad/layer_service.h"

#include <re2/re2.h>

#include <algorithm>
#include <cstdlib>

#include "kicad/http_poster.h"
#include "pcb_render/layer_keys.h"
#include "pcb_render/overlay.h"
#include "util/diagnostics.h"
#include "util/text_format.h"

namespace velk {
namespace {

// The request's KiCad layer name is appended as it stands, e.g. "...svg?layers=F.Cu".
constexpr std::string_view kRoute = "/kicad/pcb/export/svg?layers=";
constexpr std::string_view kContentType = "application/octet-stream";

// Copper restyle.
constexpr std::string_view kFillMarker = "fill:#";
// A matching path tag with fewer commas than this keeps its opaque fill.
constexpr size_t kLongTagCommas = 201;
constexpr std::string_view kOpaqueFill = "fill-opacity:1.0000";
constexpr std::string_view kTranslucentFill = "fill-opacity:0.28";
// Equal length lets the colour be replaced in place without shifting later positions.
constexpr std::string_view kDarkFill = "0b0e13";  // same length as "FFFFFF"

// Appends `tag` with every opaque fill made translucent.
void append_translucent(std::string& out, std::string_view tag) {
  // Copies the text between hits unchanged and resumes past each replaced marker, so replaced text
  // is never searched again.
  size_t pos = 0;
  for (size_t hit; (hit = tag.find(kOpaqueFill, pos)) != std::string_view::npos;
       pos = hit + kOpaqueFill.size()) {
    out.append(tag.substr(pos, hit - pos));
    out.append(kTranslucentFill);
  }
  out.append(tag.substr(pos));
}

// Rewrites "fill:#FFFFFF" and "fill:#ffffff" in place; the replacement has
// the same length and cannot form a new match.
void darken_white_fills(std::string& text) {
  size_t pos = 0;
  while ((pos = text.find(kFillMarker, pos)) != std::string::npos) {
    pos += kFillMarker.size();
    // substr clamps at the end, so a marker near the end gives fewer than six characters and
    // cannot match.
    std::string_view colour = std::string_view(text).substr(pos, 6);
    if (colour == "FFFFFF" || colour == "ffffff") {
      text.replace(pos, kDarkFill.size(), kDarkFill);
      // When the colour is not white, pos already sits past "fill:#", so the loop still advances.
      pos += kDarkFill.size();
    }
  }
}

}  // namespace

std::optional<std::string> service_base_address() {
  const char* value = std::getenv("KICAD_SERVICE_API");
  if (value == nullptr) return std::nullopt;
  std::string_view address(value);
  if (!is_valid_utf8(address)) return std::nullopt;
  while (!address.empty() && address.back() == '/') address.remove_suffix(1);
  return std::string(address);
}

std::vector<LayerRequest> layer_request_list(
    const std::vector<std::string>& inner_names) {
  std::vector<LayerRequest> list;
  list.reserve(kFixedLayerKeys.size() + inner_names.size());
  for (const LayerKey& fixed : kFixedLayerKeys) {
    list.push_back(LayerRequest{std::string(fixed.layer),
                                std::string(fixed.key), fixed.side});
    // Inner layers are only requested if the fixed list contains "B.Cu".
    if (fixed.layer == "B.Cu") {
      for (const std::string& inner : inner_names) {
        list.push_back(
            LayerRequest{inner, inner_layer_key(inner), kInnerLayerSide});
      }
    }
  }
  return list;
}

std::string_view cut_reply_content(std::string_view body) {
  size_t svg = body.find("<svg");
  if (svg == std::string_view::npos) return {};
  // "</svg> <svg>" gives start 12 and end 0, so the end < start check returns empty.
  size_t gt = body.find('>', svg);
  if (gt == std::string_view::npos) return {};
  size_t start = gt + 1;
  size_t end = body.rfind("</svg>");
  if (end == std::string_view::npos) end = body.size();
  if (end < start) return {};
  return body.substr(start, end - start);
}

std::string restyle_copper(std::string_view content) {
  static const RE2 kPathTag(R"(<path\b[^>]*>)");
  std::string out;
  out.reserve(content.size());
  // Without any "<path" the regex pass is skipped and the content is copied whole.
  if (content.find("<path") != std::string_view::npos) {
    re2::StringPiece input(content.data(), content.size());
    re2::StringPiece match;
    size_t copied = 0;
    size_t search = 0;
    // Matching over the whole input from `search` keeps \b aware of the preceding character.
    while (search < content.size() &&
           kPathTag.Match(input, search, content.size(), RE2::UNANCHORED,
                          &match, 1)) {
      size_t start = static_cast<size_t>(match.data() - content.data());
      std::string_view tag = content.substr(start, match.size());
      search = start + tag.size();  // a match is never empty
      // A skipped tag stays in the uncopied span and goes out with the next append.
      if (tag.find(kFillMarker) == std::string_view::npos ||
          static_cast<size_t>(std::count(tag.begin(), tag.end(), ',')) <
              kLongTagCommas) {
        continue;
      }
      out.append(content.substr(copied, start - copied));
      append_translucent(out, tag);
      copied = search;
    }
    out.append(content.substr(copied));
  } else {
    out.append(content);
  }
  // Runs over the whole output, so white fills are darkened in untouched tags too.
  darken_white_fills(out);
  return out;
}

std::optional<ServiceLayer> service_layer_from_reply(
    const LayerRequest& request, std::string_view body) {
  if (!is_valid_utf8(body)) return std::nullopt;
  std::string_view cut = cut_reply_content(body);
  std::string content = request.key.starts_with("copper") ? restyle_copper(cut)
                                                          : std::string(cut);
  // Checked after cutting, so markup outside the root element does not make a reply usable.
  if (content.find("<path") == std::string::npos &&
      content.find("<circle") == std::string::npos) {
    return std::nullopt;
  }
  return ServiceLayer{request.key, std::move(content), request.side};
}

std::vector<ServiceLayer> fetch_service_layers(
    std::string_view text, const std::vector<std::string>& inner_names) {
  std::optional<std::string> base = service_base_address();
  if (!base) return {};
  return fetch_service_layers(*base, kServiceTimeLimit, text, inner_names);
}

std::vector<ServiceLayer> fetch_service_layers(
    std::string_view base_address, std::chrono::milliseconds time_limit,
    std::string_view text, const std::vector<std::string>& inner_names) {
  // One poster serves every layer request, so its client is kept across them.
  HttpPoster poster(base_address, time_limit);
  std::vector<ServiceLayer> layers;
  for (const LayerRequest& request : layer_request_list(inner_names)) {
    std::string route(kRoute);
    route += request.layer;
    Result<std::string> reply = poster.post(route, text, kContentType);
    if (!reply.ok()) {
      print_diagnostic("[kicad] layer " + request.layer + ": " +
                       reply.error().outermost());
      continue;
    }
    std::optional<ServiceLayer> layer =
        service_layer_from_reply(request, reply.value());
    // Unusable replies are dropped without a diagnostic.
    if (layer) layers.push_back(std::move(*layer));
  }
  return layers;
}

std::string service_layer_document(const ViewBox& view_box,
                                   const std::vector<ServiceLayer>& layers,
                                   const Board& board) {
  // Only a capacity estimate per board element; the string still grows past it if needed.
  size_t size = 1024 + board.pads.size() * 400 + board.tracks.size() * 200 +
                board.vias.size() * 300 + board.arcs.size() * 250;
  for (const ServiceLayer& layer : layers) size += layer.content.size() + 64;
  std::string out;
  out.reserve(size);
  // Writes the four view-box numbers with three decimals, each after its own literal text, so it
  // serves both the space-separated viewBox attribute and the rect's x, y, width and height
  // attributes.
  auto box = [&out, &view_box](std::string_view x, std::string_view y,
                               std::string_view w, std::string_view h) {
    out += x;
    append_fixed3(out, view_box.x);
    out += y;
    append_fixed3(out, view_box.y);
    out += w;
    append_fixed3(out, view_box.width);
    out += h;
    append_fixed3(out, view_box.height);
  };
  box("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"", " ", " ", " ");
  out += "\" preserveAspectRatio=\"xMidYMid meet\">";
  box("<rect class=\"velk-board-sub\" x=\"", "\" y=\"", "\" width=\"",
      "\" height=\"");
  out += "\" rx=\"0.3\" fill=\"#0d1117\"/><g class=\"velk-flip\" data-cx=\"";
  // The horizontal centre, e.g. x 10 and width 100 give 60.000.
  append_fixed3(out, view_box.x + view_box.width / 2);
  out += "\">";
  for (const ServiceLayer& layer : layers) {
    out += "<g class=\"velk-layer-";
    out += layer.key;
    out += "\" data-side=\"";
    out += layer.side;
    out += "\">";
    out += layer.content;
    out += "</g>";
  }
  // The overlay sits inside the flip group after every layer, so it paints on top.
  append_overlay(out, board);
  out += "</g></svg>";
  return out;
}

}  // namespace velk
