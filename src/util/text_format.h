// The one place where numbers and texts are formatted into SVG, XML and JSON.
// Every writer in the program appends through these helpers so that number
// formats and escaping rules cannot drift apart between documents.
//
// Numbers go through std::to_chars: locale independent and correctly rounded.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace velk {

// Appends `value` in fixed notation with `decimals` digits ("-0.000" is kept
// for negative zero). NaN and infinities are written as to_chars spells them
// ("nan", "-inf").
void append_fixed(std::string& out, double value, int decimals);

// Fixed notation with three decimals, the default for SVG numbers.
inline void append_fixed3(std::string& out, double value) {
  append_fixed(out, value, 3);
}

// Appends the decimal text `number` ("-?digits[.digits]", leading zeros and
// a bare "." end allowed) with three decimals, exactly as append_fixed3 of
// the double nearest to it would, without the conversion to binary and back.
// Returns false, appending nothing, for any other text and where the binary
// value may decide the rounding: an exact tie at the fourth decimal, or more
// significant integral digits and decimals (counted as at least four) than
// 15, beyond which the double can fall on the other side of a rounding tie.
bool append_decimal_fixed3(std::string& out, std::string_view number);

// The same, written to `out`, which has room for kDecimalFixed3Room
// characters. Returns the end of what was written, or nullptr where
// append_decimal_fixed3 returns false.
inline constexpr size_t kDecimalFixed3Room = 40;
char* write_decimal_fixed3(std::string_view number, char* out);

// write_decimal_fixed3 of the longest run of "-?[0-9.]+" at `p` (before
// `end`), read and written in one pass; sets `*next` to the end of the run.
// Returns nullptr where write_decimal_fixed3 of the run would.
char* transcribe_decimal_fixed3(const char* p, const char* end,
                                const char** next, char* out);

// Appends `values` with three decimals each, separated by single spaces, as
// in a viewBox attribute ("-1.000 -1.000 102.000 82.000").
void append_fixed3_spaced(std::string& out,
                          std::initializer_list<double> values);

// Appends an unsigned decimal integer.
void append_uint(std::string& out, uint64_t value);
void append_int(std::string& out, int64_t value);

// Appends the shortest decimal form that reads back to `value`, without an
// exponent; integral values have no decimal point ("102", "-1", "0.25").
void append_shortest(std::string& out, double value);

// JSON float: shortest round-trip form; ".0" added when the text has neither
// '.', 'e' nor letters (102 -> "102.0"); NaN and infinities -> "null".
void append_json_number(std::string& out, double value);

// Escapes &, <, > and " for XML text and attribute values (apostrophes are
// kept: every attribute the program writes is double-quoted). C0 control
// characters other than tab, line feed and carriage return, which XML does
// not allow at all, become U+FFFD.
void append_xml_escaped(std::string& out, std::string_view text);
std::string xml_escape(std::string_view text);

// Appends `text` as a JSON string literal, quotes included. With
// `escape_lt`, every '<' is written as \u003c (for JSON placed inside an HTML
// script element).
void append_json_string(std::string& out, std::string_view text,
                        bool escape_lt = false);

// Decodes `bytes` as UTF-8, replacing each invalid sequence by U+FFFD the way
// a lossy decoder does (maximal subparts).
std::string utf8_lossy(std::string_view bytes);

// True when `bytes` is valid UTF-8.
bool is_valid_utf8(std::string_view bytes);

}  // namespace velk
