// Balanced keyword blocks of KiCad S-expression text, found without parsing
// the grammar: "(keyword" followed by white space or "(", up to the ")" that
// brings the parenthesis depth back to zero. The scan reads every item of a
// board out of such blocks, so this finder is what keeps it tolerant of tokens
// it does not know and of damaged files.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velk {

// The closes of the blocks nested one and two levels inside large blocks,
// recorded while the large block's own close is searched: a search for the
// blocks inside it then finds their closes here instead of passing over the
// same bytes again. A zone's fills and their point lists are most of a large
// board, and each would otherwise be passed over three times. Only valid
// while the text the blocks were found in is alive and unchanged.
class NestedCloses {
 public:
  // The recorded close of the "(" at `open`; nullptr when none is recorded.
  const char* close_of(const char* open) const;

  // Records that the "(" at `open` closes at `close`.
  void add(const char* open, const char* close);

 private:
  mutable std::vector<std::pair<const char*, const char*>> pairs_;
  mutable bool sorted_ = true;
};

// Every block of `text` that starts with "(" + `keyword`, in text order, as
// slices of `text`. The keyword must be followed by a tab, line feed, form
// feed, carriage return, space or "(" (so "arc" does not find "(arcs").
// Blocks never nest in the result: the search resumes after each block, so a
// keyword inside a found block is not reported separately. A block that the
// text ends before closing is reported as the single character "(".
//
// Runs in time linear in the text, also for a text made of a million
// unclosed "(keyword" openings; uses no recursion.
std::vector<std::string_view> find_blocks(std::string_view text,
                                          std::string_view keyword,
                                          const NestedCloses* known = nullptr);

// find_blocks for several keywords in one pass over the text: element i of
// the result is exactly find_blocks(text, keywords[i]). Cheaper than one
// search per keyword when a large text is searched for many keywords.
std::vector<std::vector<std::string_view>> find_blocks_multi(
    std::string_view text, const std::vector<std::string_view>& keywords);

// find_blocks_multi of remove_blocks(text, cut), answered on `text` itself
// without the copy: the blocks are slices of `text` between the cut blocks,
// with the same contents. `cut` are closed blocks of `text` as find_blocks
// returns them. Since each of them is balanced, cutting it out changes no
// depth elsewhere; nullopt in the cases where cutting changes more than that
// (an unclosed cut block, text that would join across a cut, a found block
// that encloses a cut block), in which the caller cuts the text.
// With `record`, the closes nested inside the large blocks found are
// recorded there (see NestedCloses).
std::optional<std::vector<std::vector<std::string_view>>>
find_blocks_multi_around(std::string_view text,
                         const std::vector<std::string_view>& keywords,
                         const std::vector<std::string_view>& cut,
                         NestedCloses* record = nullptr);

// `text` with every one of `blocks` (non-overlapping slices of `text`, in text
// order, as find_blocks returns them) cut out; the gaps are copied once.
std::string remove_blocks(std::string_view text,
                          const std::vector<std::string_view>& blocks);

// The first position of `needle` in `text` at or after `from`; npos when none.
// A plain substring search, the keyword search of the scan.
size_t find_text(std::string_view text, std::string_view needle,
                 size_t from = 0);

// True when `text` contains `needle`.
inline bool contains_text(std::string_view text, std::string_view needle) {
  return find_text(text, needle) != std::string_view::npos;
}

}  // namespace velk
