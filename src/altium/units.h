// The value conventions shared by every .PcbDoc primitive: internal length
// units, the layer-byte table, net indexes and textual lengths.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace velk::altium {

// One internal unit is 1/10000 mil.
inline constexpr double kMmPerUnit = 2.54e-6;

inline double units_to_mm(double units) { return units * kMmPerUnit; }

// The board layer name of an Altium layer byte: "F.Cu" (1, 74), "In.Cu"
// (2-31, every inner layer), "B.Cu" (32), "F.SilkS" (33), "B.SilkS" (34),
// "F.Fab" (56-73, the mechanical layers); empty for any other byte, whose
// primitives are dropped.
std::string_view layer_key(uint8_t layer);

inline bool is_copper_key(std::string_view key) {
  return key.size() >= 3 && key.substr(key.size() - 3) == ".Cu";
}

// The net number of a u16 net index: index + 1 when it names one of the
// `net_count` net records, else 0 (0xFFFF is "no net").
uint32_t net_number(uint32_t index, uint64_t net_count);

// The largest length (mm) a signed 32-bit count of internal units holds;
// binary primitives cannot go further, text values are held to the same.
inline constexpr double kMaxLengthMm = 2147483647.0 * kMmPerUnit;

// A length property value ("1000mil", "12.5mm", "254000" internal units) in
// millimetres; nullopt when it does not parse or is not finite.
std::optional<double> parse_length_mm(std::string_view value);

// parse_length_mm, with 0 for a value that does not parse.
inline double length_value_mm(std::string_view value) {
  return parse_length_mm(value).value_or(0.0);
}

// A polygon's "NET" value: decimal u16 with an optional '+', surrounded by
// white space and trailing NULs; the net number under net_number, 0 when it
// does not parse.
uint32_t polygon_net_number(std::string_view value, uint64_t net_count);

}  // namespace velk::altium
