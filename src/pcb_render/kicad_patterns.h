// The seventeen regular expressions of the KiCad board scan, and the two ways
// of running them: through RE2 (the definition) and through hand-written
// matchers (what the scan uses). Every pattern starts with "(" and a keyword
// and has one deterministic way of matching from each start, so a matcher
// that tries each occurrence of the literal head in text order gives the
// same leftmost-first match and the same captures as RE2; the tests hold the
// two against each other on real boards. The hand-written matchers exist
// because the scan runs hundreds of thousands of these searches on small
// slices (every zone point is one), where RE2's per-search set-up dominated.
//
// The RE2 patterns are compiled once, as Latin-1, so that every byte is a
// character: on valid UTF-8 this matches exactly like UTF-8 mode (the
// patterns only name ASCII characters), and on arbitrary bytes it is still
// well defined.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace velk {

enum class KicadPattern {
  kNetDecl,    // (net N "name")          number, name
  kNetNumber,  // (net N)                 number
  kNetName,    // (net "name")            name
  kStart,      // (start x y)             x, y
  kMid,        // (mid x y)               x, y
  kEnd,        // (end x y)               x, y
  kCenter,     // (center x y)            x, y
  kWidth,      // (width w)               w
  kLayer,      // (layer "name")          name
  kAt,         // (at x y [angle])        x, y, optional angle
  kSize2,      // (size w h)              w, h
  kSize1,      // (size d)                d
  kDrill,      // (drill d ...            d
  kXy,         // (xy x y)                x, y
  kPad,        // (pad "name" type shape  name, type, shape
  kProperty,   // (property "key" "value" key, value
  kTextLayer,  // (layer "name" ...       name
};
inline constexpr int kKicadPatternCount = 17;

// One match: the matched text and up to three groups; a group that took no
// part in the match (the optional angle of "at") is nullopt.
struct PatternMatch {
  std::string_view whole;
  std::array<std::optional<std::string_view>, 3> group;
};

// The pattern as a regular expression (RE2 syntax).
std::string_view kicad_pattern_regex(KicadPattern pattern);

// The number of capturing groups of the pattern.
int kicad_pattern_groups(KicadPattern pattern);

// The leftmost-first match of `pattern` in `text`, through the hand-written
// matcher. False when there is none.
bool find_pattern(KicadPattern pattern, std::string_view text,
                  PatternMatch* match);

// The match of `pattern` that starts at position `at` of `text`, through
// the hand-written matcher. False when none starts there.
bool match_pattern_at(KicadPattern pattern, std::string_view text, size_t at,
                      PatternMatch* match);

// The same as find_pattern through RE2 (compiled once per process).
bool find_pattern_re2(KicadPattern pattern, std::string_view text,
                      PatternMatch* match);

// Calls `fn(const PatternMatch&)` for every non-overlapping match of
// `pattern` in `text`, left to right.
template <typename Fn>
void for_each_match(KicadPattern pattern, std::string_view text, Fn&& fn) {
  PatternMatch match;
  std::string_view rest = text;
  while (find_pattern(pattern, rest, &match)) {
    fn(static_cast<const PatternMatch&>(match));
    size_t next = static_cast<size_t>(match.whole.data() - rest.data()) +
                  match.whole.size();
    rest.remove_prefix(next);
  }
}

}  // namespace velk
