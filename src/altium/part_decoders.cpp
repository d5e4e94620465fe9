// Pads6 and Components6: the pads, the placed components, and which pads
// belong to which component.
#include <algorithm>
#include <cmath>

#include "altium/byte_view.h"
#include "altium/import_state.h"
#include "altium/record_reader.h"
#include "altium/units.h"
#include "util/ascii.h"
#include "util/text_format.h"

namespace velk::altium {
namespace {

// Geometry subrecords this short carry no complete pad.
constexpr size_t kPadGeometryMin = 50;
// The rotation field is present from this subrecord length on.
constexpr size_t kPadRotationMin = 60;
constexpr uint16_t kFreePad = 0xFFFF;
constexpr uint8_t kBottomLayer = 32;

// Pad sizes are signed on disk. Mounting holes in real boards carry a copper
// size of -1 mm; read as unsigned that becomes a pad ten metres wide, so a
// negative size is taken as no copper at all.
double size_at(std::string_view bytes, size_t offset) {
  return std::max(0.0, units_to_mm(read_i32(bytes, offset)));
}

// Subrecord 0: a length byte b, then at most b name bytes.
std::string pad_name(std::string_view sub) {
  if (sub.empty()) return {};
  size_t length = read_u8(sub, 0);
  return utf8_lossy(sub.substr(1, length));
}

std::string pad_shape(uint8_t code, double width, double height) {
  if (code == 3 || code == 4) return "roundrect";
  if (code == 1) return std::fabs(width - height) < 0.01 ? "circle" : "oval";
  return "rect";
}

}  // namespace

void decode_pads(std::string_view stream, ImportState& state) {
  for (const PadSubrecords& subs : split_pad_records(stream)) {
    std::string_view geo = subs[4];
    if (geo.size() < kPadGeometryMin) continue;
    Pad pad;
    pad.name = pad_name(subs[0]);
    pad.x = units_to_mm(read_i32(geo, 13));
    pad.y = -units_to_mm(read_i32(geo, 17));
    pad.width = size_at(geo, 21);
    pad.height = size_at(geo, 25);
    pad.drill = size_at(geo, 45);
    pad.shape = pad_shape(read_u8(geo, 49), pad.width, pad.height);
    double rotation = geo.size() >= kPadRotationMin ? read_f64(geo, 52) : 0.0;
    pad.rotation = std::isfinite(rotation) && std::fabs(rotation) <= 360.0
                       ? -rotation
                       : 0.0;
    pad.kind = pad.drill > 0 ? "thru_hole" : "smd";
    pad.side = read_u8(geo, 0) == kBottomLayer ? U'B' : U'F';
    pad.net = net_number(read_u16(geo, 3), state.net_count);
    uint16_t component = read_u16(geo, 7);
    if (component != kFreePad) {
      state.component_pads[component].push_back(state.board.pads.size());
    }
    state.board.pads.push_back(std::move(pad));
  }
}

void decode_components(std::string_view stream, ImportState& state) {
  std::vector<std::string_view> texts = split_property_texts(stream);
  state.board.components.reserve(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    PropertyRecord record(texts[i]);
    Component c;
    if (auto designator = record.find("SOURCEDESIGNATOR")) {
      c.reference = *designator;
    } else if (auto name = record.find("NAME")) {
      c.reference = *name;
    } else {
      // push_back, not assignment from a literal: GCC 12 at -O3 reports a
      // false -Wrestrict on the latter.
      c.reference.push_back('C');
      append_uint(c.reference, i);
    }
    double x = length_value_mm(record.find("X").value_or(""));
    double y = length_value_mm(record.find("Y").value_or(""));
    c.side = ascii_iequal(record.find("LAYER").value_or(""), "BOTTOM")
                 ? "bottom"
                 : "top";
    c.value = record.find("COMMENT").value_or("");
    c.footprint = record.find("PATTERN").value_or("");
    c.x = x;
    c.y = -y;
    auto pads = state.component_pads.find(static_cast<uint32_t>(i));
    if (pads != state.component_pads.end()) {
      c.bbox = {INFINITY, INFINITY, -INFINITY, -INFINITY};
      for (size_t index : pads->second) {
        Pad& pad = state.board.pads[index];
        pad.reference = c.reference;
        c.bbox[0] = std::min(c.bbox[0], pad.x - pad.width / 2);
        c.bbox[1] = std::min(c.bbox[1], pad.y - pad.height / 2);
        c.bbox[2] = std::max(c.bbox[2], pad.x + pad.width / 2);
        c.bbox[3] = std::max(c.bbox[3], pad.y + pad.height / 2);
      }
      c.pad_count = pads->second.size();
    } else {
      c.bbox = {c.x - 0.5, c.y - 0.5, c.x + 0.5, c.y + 0.5};
    }
    state.board.components.push_back(std::move(c));
  }
}

}  // namespace velk::altium
