/*
 * Both parsers use std::from_chars and accept a text only when the conversion consumes all of it;
 * parse_double also turns the out-of-range case into infinity or zero.
 */
#include "util/number_parse.h"

#include <charconv>
#include <limits>
#include <system_error>

namespace velk {

std::optional<double> parse_double(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const char* first = text.data();
  const char* last = first + text.size();
  double value = 0;
  auto res = std::from_chars(first, last, value);
  if (res.ptr != last) return std::nullopt;
  // Sign and magnitude come from the text: with an exponent, a non-negative one means overflow,
  // e.g. "1e999" gives infinity and "1e-999" zero; without one, any nonzero integral digit means
  // overflow.
  if (res.ec == std::errc::result_out_of_range) {
    // from_chars leaves the value alone on overflow and underflow; decide
    // which one it was from the digits themselves.
    bool negative = text[0] == '-';
    bool has_exp = text.find_first_of("eE") != std::string_view::npos;
    bool big = false;
    if (has_exp) {
      size_t e = text.find_first_of("eE");
      big = e + 1 < text.size() && text[e + 1] != '-';
    } else {
      // Without an exponent only a long integral part can overflow.
      size_t start = negative ? 1 : 0;
      size_t dot = text.find('.');
      size_t int_end = dot == std::string_view::npos ? text.size() : dot;
      for (size_t i = start; i < int_end; ++i) {
        if (text[i] != '0') {
          big = true;
          break;
        }
      }
    }
    double magnitude = big ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -magnitude : magnitude;
  }
  if (res.ec != std::errc()) return std::nullopt;
  return value;
}

std::optional<uint32_t> parse_u32(std::string_view text) {
  if (text.empty()) return std::nullopt;
  uint32_t value = 0;
  // from_chars reports a value above 2^32-1 as out of range, which is rejected here like trailing
  // characters.
  auto res = std::from_chars(text.data(), text.data() + text.size(), value);
  if (res.ec != std::errc() || res.ptr != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace velk
