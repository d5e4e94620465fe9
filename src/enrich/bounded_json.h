// JSON parsing for texts that come from outside the process (request bodies,
// sibling-tool output). The parse is strict (one value, white space around
// it) and refuses nesting deeper than a fixed bound, because writing a parsed
// value back out recurses once per level: a body of a million "[" would
// otherwise overflow the stack of whoever serialises it later.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace velk {

// Deepest array/object nesting accepted by parse_bounded_json.
inline constexpr size_t kMaxJsonDepth = 512;

// Parses `text` as exactly one JSON value; nullopt when it is not valid JSON
// or nests deeper than kMaxJsonDepth.
std::optional<nlohmann::json> parse_bounded_json(std::string_view text);

// Compact JSON text of `value`, keys in ascending byte order (nlohmann's
// object map is ordered). Invalid UTF-8 in strings becomes U+FFFD instead of
// throwing.
std::string dump_compact(const nlohmann::json& value);

}  // namespace velk
