// Nets6, Vias6, Polygons6, Regions6 and Fills6: net names, vias and the
// copper areas that become zones.
#include <cmath>

#include "altium/byte_view.h"
#include "altium/import_state.h"
#include "altium/record_reader.h"
#include "altium/units.h"
#include "util/text_format.h"

namespace velk::altium {
namespace {

// Smallest payloads whose fixed fields are read below. A via or fill reads a 4-byte length at
// offset 25, which ends at 29. A region's header ends with its 4-byte text length at offset 18,
// which ends at 22.
constexpr size_t kViaMinPayload = 29;
constexpr size_t kFillMinPayload = 29;
constexpr size_t kRegionMinPayload = 22;

void append_mm(std::string& out, double mm) { append_fixed(out, mm, 4); }

// A signed 32-bit length in file units, converted to mm. read_i32 yields 0 past the end.
double length_at(std::string_view payload, size_t offset) {
  return units_to_mm(read_i32(payload, offset));
}

}  // namespace

// Nets are numbered by record order starting at 1. A record without NAME still takes a number,
// with an empty name, so the later net indices stay aligned.
void decode_nets(std::string_view stream, ImportState& state) {
  for (std::string_view raw : split_property_texts(stream)) {
    PropertyRecord record(raw);
    ++state.net_count;
    state.board.nets.emplace(static_cast<NetId>(state.net_count),
                             std::string(record.find("NAME").value_or("")));
  }
}

void decode_vias(std::string_view stream, ImportState& state) {
  for (std::string_view payload : split_binary_records(stream)) {
    if (payload.size() < kViaMinPayload) continue;
    // Offsets 13 and 17 are read as x and negated y. Offsets 21 and 25 fill the next two fields.
    // The u16 at offset 3 is resolved against the nets decoded so far.
    state.board.vias.push_back(
        Via{length_at(payload, 13), -length_at(payload, 17),
            length_at(payload, 21), length_at(payload, 25),
            net_number(read_u16(payload, 3), state.net_count)});
  }
}

void decode_polygons(std::string_view stream, ImportState& state) {
  for (std::string_view raw : split_property_texts(stream)) {
    PropertyRecord record(raw);
    // One entry is pushed per record, even one without NET, so a region's polygon index can look
    // up its net by position.
    state.polygon_nets.push_back(
        polygon_net_number(record.find("NET").value_or(""), state.net_count));
  }
}

void decode_regions(std::string_view stream, ImportState& state) {
  for (std::string_view payload : split_binary_records(stream)) {
    if (payload.size() < kRegionMinPayload) continue;
    std::string_view key = layer_key(read_u8(payload, 0));
    if (!is_copper_key(key)) continue;
    uint16_t polygon = read_u16(payload, 5);
    // A polygon index past the recorded list leaves the region on net 0.
    uint32_t net =
        polygon < state.polygon_nets.size() ? state.polygon_nets[polygon] : 0;
    // The region's own properties (an embedded text) sit between the header
    // and the vertex list.
    uint64_t text_length = read_u32(payload, 18);
    // The text and the 4-byte vertex count after it must fit past offset 22. For example,
    // text_length 10 in a 52-byte payload: the count is read at 32 and the vertices start at 36.
    if (!fits(22, text_length + 4, payload.size())) continue;
    uint64_t vertex_count = read_u32(payload, 22 + text_length);
    uint64_t first_vertex = 26 + text_length;
    // Each vertex is two doubles, 16 bytes. Fewer than three vertices enclose no area.
    if (vertex_count < 3 ||
        !fits(first_vertex, 16 * vertex_count, payload.size())) {
      continue;
    }
    std::string d;
    d.reserve(vertex_count * 24 + 1);
    bool finite = true;
    for (uint64_t k = 0; k < vertex_count; ++k) {
      double x = units_to_mm(read_f64(payload, first_vertex + 16 * k));
      double y = -units_to_mm(read_f64(payload, first_vertex + 16 * k + 8));
      if (!std::isfinite(x) || !std::isfinite(y)) {
        finite = false;
        break;
      }
      // Every point ends with a space, so the closing Z can follow directly.
      d += k == 0 ? "M " : "L ";
      append_mm(d, x);
      d += ' ';
      append_mm(d, y);
      d += ' ';
    }
    // A vertex that is not a finite number leaves no drawable polygon.
    if (!finite) continue;
    d += 'Z';
    state.board.zones.push_back(
        Zone{std::move(d), std::string(key), net, false});
  }
}

void decode_fills(std::string_view stream, ImportState& state) {
  for (std::string_view payload : split_binary_records(stream)) {
    if (payload.size() < kFillMinPayload) continue;
    std::string_view key = layer_key(read_u8(payload, 0));
    if (!is_copper_key(key)) continue;
    // The two corners, with y negated, are traced as x1,y1 then x2,y1 then x2,y2 then x1,y2. This
    // gives the same rectangle whichever corner comes first.
    double x1 = length_at(payload, 13), y1 = -length_at(payload, 17);
    double x2 = length_at(payload, 21), y2 = -length_at(payload, 25);
    std::string d;
    d.reserve(96);
    auto corner = [&d](double x, double y) {
      append_mm(d, x);
      d += ' ';
      append_mm(d, y);
    };
    d += "M ";
    corner(x1, y1);
    d += " L ";
    corner(x2, y1);
    d += " L ";
    corner(x2, y2);
    d += " L ";
    corner(x1, y2);
    d += " Z";
    state.board.zones.push_back(
        Zone{std::move(d), std::string(key),
             net_number(read_u16(payload, 3), state.net_count), false});
  }
}

}  // namespace velk::altium
