// Decimal number parsing for texts captured out of board files. Locale
// independent (std::from_chars) and strict: the whole text must be a number.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace velk {

// Parses the whole of `text` as a decimal floating-point number ("12", "-0.5",
// ".5", "5.", "1e3", "nan", "inf"). A value too large for a double reads as
// infinity and one too small as zero, as a correctly rounding parser gives.
// Returns nullopt when `text` is empty, has trailing characters, or is not a
// number ("1.2.3", ".", "+1").
std::optional<double> parse_double(std::string_view text);

// parse_double, with 0 for a missing or unparsable text.
inline double parse_double_or_zero(std::string_view text) {
  return parse_double(text).value_or(0.0);
}

// Parses the whole of `text` as an unsigned decimal integer that fits 32 bits.
std::optional<uint32_t> parse_u32(std::string_view text);

}  // namespace velk
