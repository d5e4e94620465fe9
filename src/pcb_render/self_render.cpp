/*
 * Draws a whole board as a standalone SVG: a background rectangle, then a "velk-flip" group of
 * layer groups in a fixed paint order (zones, copper, fab, pads, vias, silk, courtyards, edge),
 * and finally the identity overlay. Copper, pad, via, background and edge colours come from a
 * Theme; fab, silk and courtyard use fixed constants. Each group is named "velk-layer-{key}"
 * through open_layer. estimate_size adds the overlay estimate to this drawing's own so that one
 * reservation covers the whole output.
 */
#include "pcb_render/self_render.h"

#include <algorithm>
#include <cmath>

#include "pcb_render/overlay.h"
#include "util/large_buffer.h"
#include "util/text_format.h"

namespace velk {

const Theme default_theme{"#0d1117", "#c83434", "#4b7bd0",
                          "#f2d060", "#c08a3e", false};
const Theme eagle_theme{"#0d1117", "#cf2b2b", "#2f7fe0",
                        "#e8e83a", "#22a838", true};

namespace {

constexpr std::string_view kFabBackColour = "#565d66";
constexpr std::string_view kFabFrontColour = "#6e7681";
constexpr std::string_view kSilkBackColour = "#c8ccd2";
constexpr std::string_view kSilkFrontColour = "#ffffff";
constexpr std::string_view kCourtyardColour = "#ff26e2";

constexpr double kMinFilledStroke = 0.1;
constexpr double kMinOutlineStroke = 0.08;
// Applies to silk paths whose width is not positive, before clamping.
constexpr double kDefaultSilkStroke = 0.1;
constexpr double kMinSilkStroke = 0.08;
constexpr double kMaxSilkStroke = 0.12;
constexpr double kMinCourtyardStroke = 0.05;

// Fixed bytes of each item's markup beyond its variable texts.
constexpr size_t kDocumentBytes = 2048;
constexpr size_t kPadBytes = 460;
constexpr size_t kViaBytes = 260;
constexpr size_t kTrackBytes = 230;
constexpr size_t kArcBytes = 160;
constexpr size_t kZoneBytes = 110;
constexpr size_t kGfxBytes = 150;

struct PadColours {
  std::string_view fill;
  std::string_view stroke;
};

// A uniform-colour theme overrides sides, so every pad is green. Otherwise 'B' pads are blue and
// all others red.
PadColours pad_colours(const Pad& pad, const Theme& theme) {
  if (theme.uniform_pad_colours) return {"#1f9e38", "#41d65c"};
  if (pad.side == U'B') return {"#3d6fb5", "#5a8fd0"};
  return {"#c83434", "#ef5350"};
}

// Anything not starting with "B.", inner layers included, counts as front, so inner-layer zones
// take the front copper colour.
bool on_back(std::string_view layer) { return layer.starts_with("B."); }

std::string_view zone_colour(std::string_view layer, const Theme& theme) {
  return on_back(layer) ? theme.copper_back : theme.copper_front;
}

void open_layer(std::string& out, std::string_view key) {
  out += "<g class=\"velk-layer-";
  out += key;
  out += "\">";
}

// Crossed diagonals in a 1.3 square cell, defined once per side as "hatchf" and "hatchb".
void append_hatch_pattern(std::string& out, std::string_view id,
                          std::string_view colour) {
  out += "<pattern id=\"";
  out += id;
  out +=
      "\" width=\"1.3\" height=\"1.3\" patternUnits=\"userSpaceOnUse\"><path "
      "d=\"M0 0 L1.3 1.3 M0 1.3 L1.3 0\" stroke=\"";
  out += colour;
  out += "\" stroke-width=\"0.12\"/></pattern>";
}

// Filled zones of one side; outline-only zones are left to the overlay's
// hatching.
void append_zone_layer(std::string& out, const Board& board, const Theme& theme,
                       bool back) {
  open_layer(out, back ? "zoneB" : "zoneF");
  for (const Zone& zone : board.zones) {
    // Called once per side; outline-only zones are skipped here because the overlay hatches them.
    if (zone.outline_only || on_back(zone.layer) != back) continue;
    out += "<path d=\"";
    out += zone.d;
    out += "\" data-net=\"";
    append_uint(out, zone.net);
    out += "\" fill=\"";
    out += zone_colour(zone.layer, theme);
    // Translucent fill, so where zones on the two sides overlap both colours show.
    out += "\" fill-opacity=\"0.35\" stroke=\"none\"/>";
  }
  out += "</g>";
}

// Tracks and arcs of one outer copper layer, widths as stored.
void append_copper_layer(std::string& out, const Board& board,
                         const Theme& theme, std::string_view key,
                         std::string_view layer) {
  // Layer names are compared exactly. Only B.Cu and F.Cu are passed, so tracks on other layers
  // appear in no copper group of this document.
  open_layer(out, key);
  std::string_view colour = zone_colour(layer, theme);
  for (const Track& track : board.tracks) {
    if (track.layer != layer) continue;
    out += "<line x1=\"";
    append_fixed3(out, track.x1);
    out += "\" y1=\"";
    append_fixed3(out, track.y1);
    out += "\" x2=\"";
    append_fixed3(out, track.x2);
    out += "\" y2=\"";
    append_fixed3(out, track.y2);
    out += "\" stroke-width=\"";
    // No minimum here, unlike the overlay's 0.08 floor for hit targets.
    append_fixed3(out, track.width);
    out += "\" data-net=\"";
    append_uint(out, track.net);
    out += "\" data-layer=\"";
    out += layer;
    out += "\" stroke=\"";
    out += colour;
    out += "\" stroke-linecap=\"round\"/>";
  }
  for (const TrackArc& arc : board.arcs) {
    if (arc.layer != layer) continue;
    out += "<path d=\"";
    out += arc.d;
    out += "\" data-net=\"";
    append_uint(out, arc.net);
    out += "\" data-layer=\"";
    out += layer;
    out += "\" fill=\"none\" stroke=\"";
    out += colour;
    out += "\" stroke-width=\"";
    append_fixed3(out, arc.width);
    out += "\" stroke-linecap=\"round\"/>";
  }
  out += "</g>";
}

// The stroke in the fill colour widens the shape by half the stroke width on every side.
void append_filled_path(std::string& out, const GfxPath& path,
                        std::string_view colour, double width) {
  out += "<path d=\"";
  out += path.d;
  out += "\" fill=\"";
  out += colour;
  out += "\" stroke=\"";
  out += colour;
  out += "\" stroke-width=\"";
  append_fixed3(out, width);
  out += "\"/>";
}

void append_stroked_path(std::string& out, const GfxPath& path,
                         std::string_view colour, double width) {
  out += "<path d=\"";
  out += path.d;
  out += "\" fill=\"none\" stroke=\"";
  out += colour;
  out += "\" stroke-width=\"";
  append_fixed3(out, width);
  out += "\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>";
}

void append_pad(std::string& out, const Pad& pad, const Theme& theme) {
  PadColours colours = pad_colours(pad, theme);
  out += "<g class=\"sr-pad\"";
  // The group carries the identity attributes and colours; the shape inherits them and gets no
  // attributes of its own.
  append_pad_identity(out, pad);
  out += " fill=\"";
  out += colours.fill;
  out += "\" stroke=\"";
  out += colours.stroke;
  out += "\" stroke-width=\"0.03\">";
  append_pad_shape(out, pad, "", "/>");
  out += "</g>";
  // The hole is drawn after the group, outside it, in the background colour, so it reads as a hole
  // through the pad.
  if (pad_has_hole(pad)) {
    out += "<circle";
    append_circle_attrs(out, pad.x, pad.y, pad.drill / 2);
    out += " fill=\"";
    out += theme.background;
    out +=
        "\" stroke=\"#555\" stroke-width=\"0.04\" "
        "pointer-events=\"none\"/>";
  }
}

void append_pad_layer(std::string& out, const Board& board, const Theme& theme,
                      std::string_view key, char32_t side) {
  open_layer(out, key);
  for (const Pad& pad : board.pads) {
    // Only exact 'B' or 'F' pads are drawn; a pad with any other side appears in neither pad
    // layer.
    if (pad.side == side) append_pad(out, pad, theme);
  }
  out += "</g>";
}

void append_via_layer(std::string& out, const Board& board,
                      const Theme& theme) {
  // One group holds the vias of both sides.
  open_layer(out, "via");
  for (const Via& via : board.vias) {
    out += "<g class=\"sr-via\" data-net=\"";
    append_uint(out, via.net);
    out += "\"><circle";
    append_circle_attrs(out, via.x, via.y, via.diameter / 2);
    out += " fill=\"";
    out += theme.via;
    out += "\"/><circle";
    append_circle_attrs(out, via.x, via.y, via.drill / 2);
    out += " fill=\"";
    out += theme.background;
    out += "\" stroke=\"#555\" stroke-width=\"0.03\"/></g>";
  }
  out += "</g>";
}

void append_silk_layer(std::string& out, std::string_view key,
                       const std::vector<GfxPath>& paths,
                       const std::vector<std::string>& texts,
                       std::string_view colour) {
  open_layer(out, key);
  draw_silk_paths(out, paths, colour);
  // Texts are ready-made SVG fragments (such as those from silk_text_element), appended as they
  // are after the silk paths.
  for (const std::string& text : texts) out += text;
  out += "</g>";
}

void append_courtyards(std::string& out, const std::vector<GfxPath>& paths) {
  for (const GfxPath& path : paths) {
    out += "<path d=\"";
    out += path.d;
    out += "\" fill=\"none\" stroke=\"";
    out += kCourtyardColour;
    out += "\" stroke-width=\"";
    // Dashed, with at least 0.05 width; both sides share one colour.
    append_fixed3(out, std::fmax(path.width, kMinCourtyardStroke));
    out += "\" stroke-dasharray=\"0.15 0.1\"/>";
  }
}

size_t gfx_size(const std::vector<GfxPath>& paths) {
  size_t size = 0;
  for (const GfxPath& path : paths) size += path.d.size() + kGfxBytes;
  return size;
}

size_t estimate_size(const Board& board) {
  // Includes the overlay estimate because compose_self_rendered appends the overlay to the same
  // string.
  size_t size = kDocumentBytes + estimate_overlay_size(board);
  for (const Zone& zone : board.zones) size += zone.d.size() + kZoneBytes;
  size += board.tracks.size() * kTrackBytes;
  for (const TrackArc& arc : board.arcs) size += arc.d.size() + kArcBytes;
  for (const Pad& pad : board.pads) {
    size +=
        kPadBytes + pad.reference.size() + pad.name.size() + pad.shape.size();
  }
  size += board.vias.size() * kViaBytes;
  size += gfx_size(board.edge) + gfx_size(board.fab_front) +
          gfx_size(board.fab_back) + gfx_size(board.silk_front) +
          gfx_size(board.silk_back) + gfx_size(board.courtyard_front) +
          gfx_size(board.courtyard_back);
  for (const std::string& text : board.texts_front) size += text.size();
  for (const std::string& text : board.texts_back) size += text.size();
  return size;
}

}  // namespace

void draw_gfx_layer(std::string& out, std::string_view key,
                    const std::vector<GfxPath>& paths,
                    std::string_view colour) {
  open_layer(out, key);
  for (const GfxPath& path : paths) {
    // Filled paths get at least 0.1 width and stroked ones at least 0.08; a stroked path of width
    // 0 draws at 0.08.
    if (path.filled) {
      append_filled_path(out, path, colour,
                         std::fmax(path.width, kMinFilledStroke));
    } else {
      append_stroked_path(out, path, colour,
                          std::fmax(path.width, kMinOutlineStroke));
    }
  }
  out += "</g>";
}

void draw_silk_paths(std::string& out, const std::vector<GfxPath>& paths,
                     std::string_view colour) {
  for (const GfxPath& path : paths) {
    // Width 0 or below becomes 0.1, then the clamp keeps it in [0.08, 0.12]: 0.05 gives 0.08 and
    // 0.15 gives 0.12.
    double s = path.width > 0 ? path.width : kDefaultSilkStroke;
    s = std::clamp(s, kMinSilkStroke, kMaxSilkStroke);
    if (path.filled) {
      append_filled_path(out, path, colour, s);
    } else {
      append_stroked_path(out, path, colour, s);
    }
  }
}

std::string compose_self_rendered(const Board& board, const Theme& theme) {
  // The same box sets the viewBox and the background rectangle.
  ViewBox vb = board_view_box(board);
  std::string out;
  reserve_large(out, estimate_size(board));

  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"";
  append_fixed3_spaced(out, {vb.x, vb.y, vb.width, vb.height});
  out +=
      "\" preserveAspectRatio=\"xMidYMid meet\" "
      "font-family=\"ui-sans-serif,system-ui,sans-serif\">";

  out += "<defs>";
  append_hatch_pattern(out, "hatchf", theme.copper_front);
  append_hatch_pattern(out, "hatchb", theme.copper_back);
  out += "</defs>";

  out += "<rect class=\"velk-board-sub\" x=\"";
  append_fixed3(out, vb.x);
  out += "\" y=\"";
  append_fixed3(out, vb.y);
  out += "\" width=\"";
  append_fixed3(out, vb.width);
  out += "\" height=\"";
  append_fixed3(out, vb.height);
  out += "\" rx=\"0.3\" fill=\"";
  out += theme.background;
  out += "\"/>";

  // Records the horizontal centre of the view box: x 0 and width 100 give 50.
  out += "<g class=\"velk-flip\" data-cx=\"";
  append_fixed3(out, vb.x + vb.width * 0.5);
  out += "\">";
  // Within each kind, back is written before front, so front layers paint over back ones.
  append_zone_layer(out, board, theme, /*back=*/true);
  append_zone_layer(out, board, theme, /*back=*/false);
  append_copper_layer(out, board, theme, "copperB", "B.Cu");
  append_copper_layer(out, board, theme, "copperF", "F.Cu");
  draw_gfx_layer(out, "fabB", board.fab_back, kFabBackColour);
  draw_gfx_layer(out, "fabF", board.fab_front, kFabFrontColour);
  append_pad_layer(out, board, theme, "padB", U'B');
  append_pad_layer(out, board, theme, "padF", U'F');
  append_via_layer(out, board, theme);
  append_silk_layer(out, "silkB", board.silk_back, board.texts_back,
                    kSilkBackColour);
  append_silk_layer(out, "silkF", board.silk_front, board.texts_front,
                    kSilkFrontColour);
  // A single "crtyd" group holds the courtyards of both sides.
  open_layer(out, "crtyd");
  append_courtyards(out, board.courtyard_front);
  append_courtyards(out, board.courtyard_back);
  out += "</g>";
  draw_gfx_layer(out, "edge", board.edge, theme.edge);
  out += "</g>";

  // Written after the flip group closes, so the overlay lies outside that group and paints above
  // every layer.
  append_overlay(out, board);
  out += "</svg>";
  return out;
}

}  // namespace velk
