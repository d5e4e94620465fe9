/*
 * Maps .PcbDoc layer bytes, net indexes and length or net texts to board values. Small local
 * helpers trim ASCII white space and test suffixes for the text parsing.
 */
#include "altium/units.h"

#include <cmath>

#include "util/number_parse.h"

namespace velk::altium {
namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' ||
         c == '\v';
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

std::string_view layer_key(uint8_t layer) {
  if (layer == 1 || layer == 74) return "F.Cu";
  if (layer >= 2 && layer <= 31) return "In.Cu";
  if (layer == 32) return "B.Cu";
  if (layer == 33) return "F.SilkS";
  if (layer == 34) return "B.SilkS";
  if (layer >= 56 && layer <= 73) return "F.Fab";
  return {};
}

uint32_t net_number(uint32_t index, uint64_t net_count) {
  // A return of 0 means no net; for example, index 3 with 10 nets gives 4, and index 10 with 10
  // nets gives 0.
  if (index == 0xFFFF || index >= net_count) return 0;
  return index + 1;
}

std::optional<double> parse_length_mm(std::string_view value) {
  value = trim(value);
  double scale = kMmPerUnit;
  // The suffix check is case-sensitive. "10 mil" becomes 10 × 0.0254 = 0.254 mm. A bare number
  // counts as internal units, so 254000 becomes 0.64516 mm.
  if (ends_with(value, "mil")) {
    value = trim(value.substr(0, value.size() - 3));
    scale = 0.0254;
  } else if (ends_with(value, "mm")) {
    value = trim(value.substr(0, value.size() - 2));
    scale = 1.0;
  }
  std::optional<double> number = parse_double(value);
  if (!number) return std::nullopt;
  double mm = *number * scale;
  // A product that overflows to infinity, or a parsed infinity or NaN, is rejected rather than
  // returned.
  if (!std::isfinite(mm)) return std::nullopt;
  return mm;
}

uint32_t polygon_net_number(std::string_view value, uint64_t net_count) {
  while (!value.empty() && value.back() == '\0') value.remove_suffix(1);
  value = trim(value);
  if (!value.empty() && value.front() == '+') value.remove_prefix(1);
  if (value.empty()) return 0;
  uint32_t index = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return 0;
    index = index * 10 + static_cast<uint32_t>(c - '0');
    // Checking after each digit keeps index within 32 bits; for example, "70000" stops at 70000 >
    // 0xFFFF and returns 0.
    if (index > 0xFFFF) return 0;
  }
  // Unlike a primitive's net field, a polygon's NET is a plain number: 65535
  // is an index like any other when that many nets exist.
  return index < net_count ? index + 1 : 0;
}

}  // namespace velk::altium
