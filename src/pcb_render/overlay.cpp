/*
 * Writes the invisible identity overlay of a board as one group. In order, it holds hatch pattern
 * definitions for outline-only zones, then every zone, track, arc, via and pad. Each element is
 * transparent and carries its net in data-net and its highlight colour in the --hlc custom
 * property. compose_overlay reserves estimate_overlay_size bytes before append_overlay fills the
 * string. The pad helpers after the anonymous namespace (identity attributes, rotation group,
 * shape, hole test) are also used by the self-rendered document.
 */
#include "pcb_render/overlay.h"

#include <array>
#include <cmath>

#include "util/large_buffer.h"
#include "util/text_format.h"

namespace velk {
namespace {

// Narrowest stroke a highlight copy of a track or arc gets, so that hair-thin
// copper stays clickable.
constexpr double kMinTraceWidth = 0.08;

// Vias share one highlight colour; pads take theirs from their side in append_pad.
constexpr std::string_view kViaHighlight = "#c9924a";
constexpr std::string_view kBackPadHighlight = "#4d7fc4";
constexpr std::string_view kFrontPadHighlight = "#c83434";

// Fixed bytes of each item's markup beyond its variable texts; generous, so
// that one reservation covers the whole overlay.
constexpr size_t kPadBytes = 420;
constexpr size_t kViaBytes = 300;
constexpr size_t kTrackBytes = 260;
constexpr size_t kArcBytes = 240;
constexpr size_t kZoneBytes = 160;
constexpr size_t kOutlineZoneBytes = 620;
constexpr size_t kPatternBytes = 240;

// Appends the side character of a pad as UTF-8. Loaders write 'F' or 'B';
// anything that cannot stand in an XML attribute (markup characters, control
// characters, invalid code points) becomes U+FFFD so the document stays
// well-formed.
void append_side(std::string& out, char32_t c) {
  bool markup = c == U'&' || c == U'<' || c == U'>' || c == U'"';
  // Covers the C0 controls, DEL and the C1 controls.
  bool control = c < 0x20 || (c >= 0x7F && c < 0xA0);
  // Values above U+10FFFF, UTF-16 surrogates and the noncharacters U+FFFE and U+FFFF cannot be
  // encoded as valid XML text.
  bool invalid = c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE ||
                 c == 0xFFFF;
  if (markup || control || invalid) c = 0xFFFD;
  // UTF-8 by range: one byte below 0x80, two below 0x800, three below 0x10000, otherwise four. For
  // example, U+00D7 gives 0xC3 0x97. After the replacement above, c is at most U+10FFFF, so four
  // bytes always suffice.
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The id suffix of a hatch pattern: the colour without its leading '#'.
std::string_view hatch_id(std::string_view colour) {
  while (!colour.empty() && colour.front() == '#') colour.remove_prefix(1);
  // "#c83434" gives "c83434", which matches the id "zhatch-c83434" that append_zone refers to.
  return colour;
}

// Writes one pattern per distinct colour among the outline-only zones. Keeping the colours sorted
// makes the output independent of zone order.
void append_hatch_patterns(std::string& out, const Board& board) {
  // copper_colour knows five colours, so the distinct set stays tiny; it is
  // kept sorted by inserting each new colour in place.
  std::array<std::string_view, 5> colours;
  size_t count = 0;
  for (const Zone& zone : board.zones) {
    if (!zone.outline_only) continue;
    std::string_view c = copper_colour(zone.layer);
    size_t at = 0;
    while (at < count && colours[at] < c) ++at;
    if (at < count && colours[at] == c) continue;
    if (count == colours.size()) continue;  // unreachable: five colours
    // Shifts the larger entries right by one to open the slot.
    for (size_t k = count; k > at; --k) colours[k] = colours[k - 1];
    colours[at] = c;
    ++count;
  }
  // With no outline-only zones, not even an empty defs element is written.
  if (count == 0) return;
  out += "<defs>";
  for (size_t i = 0; i < count; ++i) {
    out += "<pattern id=\"zhatch-";
    out += hatch_id(colours[i]);
    out +=
        "\" patternUnits=\"userSpaceOnUse\" width=\"0.85\" height=\"0.85\" "
        "patternTransform=\"rotate(45)\"><line x1=\"0\" y1=\"0\" x2=\"0\" "
        "y2=\"0.85\" stroke=\"";
    out += colours[i];
    out += "\" stroke-width=\"0.09\"/></pattern>";
  }
  out += "</defs>";
}

// A filled zone gets one transparent hit path. An outline-only zone gets four elements: a clip
// path "zc{index}" of its outline, a transparent even-odd hit path, a hatch stroke clipped to the
// interior, and a thin outline. `index` must differ per zone so the clip ids stay distinct.
void append_zone(std::string& out, const Zone& zone, size_t index) {
  std::string_view c = copper_colour(zone.layer);
  if (!zone.outline_only) {
    out += "<path class=\"ov-zone\" d=\"";
    out += zone.d;
    out += "\" data-net=\"";
    append_uint(out, zone.net);
    out += "\" fill=\"transparent\" style=\"--hlc:";
    out += c;
    out += "\"/>";
    return;
  }
  out += "<clipPath id=\"zc";
  append_uint(out, index);
  out += "\" clipPathUnits=\"userSpaceOnUse\"><path d=\"";
  out += zone.d;
  out += "\" clip-rule=\"evenodd\"/></clipPath><path class=\"ov-zone\" d=\"";
  out += zone.d;
  out += "\" data-net=\"";
  append_uint(out, zone.net);
  out += "\" fill=\"transparent\" fill-rule=\"evenodd\" style=\"--hlc:";
  out += c;
  out += "\"/><path class=\"zone-hatch\" d=\"";
  out += zone.d;
  out += "\" fill=\"none\" stroke=\"url(#zhatch-";
  out += hatch_id(c);
  // The 1.8 stroke is centred on the outline and clipped to the zone, so only its inner half
  // shows, as a hatched band about 0.9 wide inside the edge.
  out += ")\" stroke-width=\"1.8\" clip-path=\"url(#zc";
  append_uint(out, index);
  out += ")\" pointer-events=\"none\"/><path class=\"zone-outline\" d=\"";
  out += zone.d;
  out += "\" fill=\"none\" stroke=\"";
  out += c;
  out +=
      "\" stroke-width=\"0.12\" stroke-opacity=\"0.95\" "
      "pointer-events=\"none\"/>";
}

void append_track(std::string& out, const Track& track) {
  out += "<line class=\"ov-trace\" x1=\"";
  append_fixed3(out, track.x1);
  out += "\" y1=\"";
  append_fixed3(out, track.y1);
  out += "\" x2=\"";
  append_fixed3(out, track.x2);
  out += "\" y2=\"";
  append_fixed3(out, track.y2);
  out += "\" stroke-width=\"";
  // A width of 0.05 becomes 0.08; fmax also yields 0.08 when the width is NaN.
  append_fixed3(out, std::fmax(track.width, kMinTraceWidth));
  out += "\" data-net=\"";
  append_uint(out, track.net);
  out +=
      "\" stroke=\"transparent\" stroke-linecap=\"round\" "
      "style=\"--hlc:";
  out += copper_colour(track.layer);
  out += "\"/>";
}

void append_arc(std::string& out, const TrackArc& arc) {
  out += "<path class=\"ov-trace\" d=\"";
  out += arc.d;
  out += "\" stroke-width=\"";
  append_fixed3(out, std::fmax(arc.width, kMinTraceWidth));
  out += "\" data-net=\"";
  append_uint(out, arc.net);
  out +=
      "\" fill=\"none\" stroke=\"transparent\" stroke-linecap=\"round\" "
      "stroke-linejoin=\"round\" style=\"--hlc:";
  out += copper_colour(arc.layer);
  out += "\"/>";
}

void append_via(std::string& out, const Via& via) {
  out += "<g class=\"velk-via\" data-net=\"";
  append_uint(out, via.net);
  out += "\" style=\"--hlc:";
  out += kViaHighlight;
  out += "\"><circle class=\"pad-body\"";
  append_circle_attrs(out, via.x, via.y, via.diameter / 2);
  out += " fill=\"transparent\"/><circle class=\"pad-hole\"";
  // The hole ignores pointer events, so a click on it reaches the via body.
  append_circle_attrs(out, via.x, via.y, via.drill / 2);
  out += " fill=\"transparent\" pointer-events=\"none\"/></g>";
}

void append_pad(std::string& out, const Pad& pad) {
  out += "<g class=\"velk-pad\"";
  append_pad_identity(out, pad);
  out += " style=\"--hlc:";
  // Any side other than 'B', not just 'F', gets the front colour.
  out += pad.side == U'B' ? kBackPadHighlight : kFrontPadHighlight;
  out += "\">";
  append_pad_shape(out, pad, " class=\"pad-body\"", " fill=\"transparent\"/>");
  if (pad_has_hole(pad)) {
    out += "<circle class=\"pad-hole\"";
    append_circle_attrs(out, pad.x, pad.y, pad.drill / 2);
    out += " fill=\"transparent\" pointer-events=\"none\"/>";
  }
  out += "</g>";
}

}  // namespace

// Sums fixed per-item bytes and the lengths of the variable texts, starting with 64 bytes for the
// wrapper and room for five patterns. An outline-only zone counts its path four times because
// append_zone writes d four times; a 1000-byte path counts 4620.
size_t estimate_overlay_size(const Board& board) {
  size_t size = 64 + 5 * kPatternBytes;
  for (const Zone& zone : board.zones) {
    size += zone.outline_only ? 4 * zone.d.size() + kOutlineZoneBytes
                              : zone.d.size() + kZoneBytes;
  }
  size += board.tracks.size() * kTrackBytes;
  for (const TrackArc& arc : board.arcs) size += arc.d.size() + kArcBytes;
  size += board.vias.size() * kViaBytes;
  for (const Pad& pad : board.pads) {
    size +=
        kPadBytes + pad.reference.size() + pad.name.size() + pad.shape.size();
  }
  return size;
}

void append_overlay(std::string& out, const Board& board) {
  out += "<g class=\"velk-overlay\">";
  append_hatch_patterns(out, board);
  // Passing the position makes the clip ids zc0, zc1 … follow the zone order.
  for (size_t i = 0; i < board.zones.size(); ++i) {
    append_zone(out, board.zones[i], i);
  }
  // Later elements paint on top and receive pointer events first, so pads cover vias, vias cover
  // traces, and traces cover zones.
  for (const Track& track : board.tracks) append_track(out, track);
  for (const TrackArc& arc : board.arcs) append_arc(out, arc);
  for (const Via& via : board.vias) append_via(out, via);
  for (const Pad& pad : board.pads) append_pad(out, pad);
  out += "</g>";
}

std::string compose_overlay(const Board& board) {
  std::string out;
  reserve_large(out, estimate_overlay_size(board));
  append_overlay(out, board);
  return out;
}

std::string_view copper_colour(std::string_view layer) {
  // Names must match exactly; any other layer, including inner layers beyond In2.Cu, gets the
  // grey.
  if (layer == "F.Cu") return "#c83434";
  if (layer == "B.Cu") return "#4b7bd0";
  if (layer == "In1.Cu") return "#c89b3a";
  if (layer == "In2.Cu") return "#3ab87a";
  return "#9a9a9a";
}

void append_pad_identity(std::string& out, const Pad& pad) {
  out += " data-net=\"";
  append_uint(out, pad.net);
  out += "\" data-ref=\"";
  append_xml_escaped(out, pad.reference);
  out += "\" data-pad=\"";
  append_xml_escaped(out, pad.name);
  out += "\" data-size=\"";
  // A 1.5 by 0.8 pad gives "1.500×0.800".
  append_fixed3(out, pad.width);
  out += "\xC3\x97";  // U+00D7 MULTIPLICATION SIGN
  append_fixed3(out, pad.height);
  out += "\" data-shape=\"";
  append_xml_escaped(out, pad.shape);
  out += "\" data-side=\"";
  append_side(out, pad.side);
  out += '"';
}

// Turns of 0.01 degrees or less are drawn without a rotation group.
bool pad_is_rotated(const Pad& pad) { return std::fabs(pad.rotation) > 0.01; }

void append_pad_rotation_open(std::string& out, const Pad& pad) {
  out += "<g transform=\"rotate(";
  append_fixed3(out, -pad.rotation);
  out += ' ';
  append_fixed3(out, pad.x);
  out += ' ';
  append_fixed3(out, pad.y);
  out += ")\">";
}

double pad_min_half(const Pad& pad) {
  return std::fmin(pad.width / 2, pad.height / 2);
}

void append_circle_attrs(std::string& out, double x, double y, double r) {
  out += " cx=\"";
  append_fixed3(out, x);
  out += "\" cy=\"";
  append_fixed3(out, y);
  out += "\" r=\"";
  append_fixed3(out, r);
  out += '"';
}

void append_pad_shape(std::string& out, const Pad& pad, std::string_view attrs,
                      std::string_view close) {
  // The group opened here closes after `close`, so it wraps exactly one element.
  bool rotated = pad_is_rotated(pad);
  if (rotated) append_pad_rotation_open(out, pad);
  double m = pad_min_half(pad);
  if (pad.shape == "circle") {
    out += "<circle";
    out += attrs;
    // The radius is the smaller half size, so a non-square "circle" pad is drawn as the circle
    // that fits its shorter side.
    append_circle_attrs(out, pad.x, pad.y, m);
  } else {
    out += "<rect";
    out += attrs;
    out += " x=\"";
    // Converts the centre to the top-left corner: a 2×1 pad at (10, 5) gives x 9 and y 4.5.
    append_fixed3(out, pad.x - pad.width / 2);
    out += "\" y=\"";
    append_fixed3(out, pad.y - pad.height / 2);
    out += "\" width=\"";
    append_fixed3(out, pad.width);
    out += "\" height=\"";
    append_fixed3(out, pad.height);
    out += '"';
    if (pad.shape == "oval" || pad.shape == "roundrect") {
      out += " rx=\"";
      // For the same 2×1 pad, "oval" gives rx 0.5 (round ends) and "roundrect" gives 0.125. Every
      // other shape name is drawn as a sharp rectangle.
      append_fixed3(out, pad.shape == "oval" ? m : m * 0.25);
      out += '"';
    }
  }
  out += close;
  if (rotated) out += "</g>";
}

bool pad_has_hole(const Pad& pad) {
  // The `drill > 0` test also rejects zero, negative and NaN drills.
  return (pad.kind == "thru_hole" || pad.kind == "np_thru_hole") &&
         pad.drill > 0;
}

}  // namespace velk
