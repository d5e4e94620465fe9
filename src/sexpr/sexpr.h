// A minimal S-expression reader for KiCad text: cuts keyword blocks and
// quoted strings out of a document without building a tree.
//
// KiCad schematics are read shallowly: the renderer only needs the balanced
// parenthesised blocks that start with a given keyword ("(wire ...",
// "(symbol ...") and then picks fields out of each block with regular
// expressions. Everything here works on byte offsets of the text it is given
// and returns slices of that text: nothing is copied, unescaped or validated,
// and the caller keeps the text alive for as long as it uses the slices.
//
// Blocks are found with a depth counter, never by recursion, so a text with a
// million nested "(" costs memory for the result list only.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace velk::sexpr {

// The blocks of `text` that begin with "(" + `keyword` followed by a
// separator (tab, line feed, form feed, carriage return, space or "("), in
// the order of their start offsets. A block ends at the parenthesis that
// brings the depth back to zero; quotes are not recognised, so a ")" inside a
// string closes a block like any other. A block that is never closed is
// returned as its one-character "(" and the search goes on right after it.
// After a closed block the search resumes behind it, so a block with the
// same keyword nested inside a returned block is not returned separately.
std::vector<std::string_view> keyword_blocks(std::string_view text,
                                             std::string_view keyword);

// The same search for the keyword "symbol", except that an immediately
// following "(" does not count as a separator. Nested symbol units stay
// inside their parent block.
std::vector<std::string_view> symbol_blocks(std::string_view text);

// The characters between the first double quote of `block` and the next one,
// or nothing when the block holds fewer than two. Backslash escapes are not
// interpreted.
std::optional<std::string_view> first_quoted_string(std::string_view block);

}  // namespace velk::sexpr
