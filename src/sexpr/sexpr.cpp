#include "sexpr/sexpr.h"

#include <cstddef>
#include <string>

namespace velk::sexpr {
namespace {

constexpr size_t kNone = std::string_view::npos;

bool is_space_separator(char c) {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// The closing parenthesis of every "(" from some offset on, as the depth
// scan from that "(" finds it (kNone when the text ends first).
//
// Scanning forward from each candidate is linear as long as blocks close:
// the search resumes behind every closed block. A block that never closes
// makes the search resume right after its "(", and a text of many unclosed
// blocks would then be rescanned to its end once per block. The first
// unclosed block therefore switches to this table, built in one pass with a
// stack. The stack pairs a ")" with the nearest open "(", which is exactly
// where the depth counted from that "(" first returns to zero; a ")" with
// nothing open cannot end any block that starts later and is ignored.
class ClosingTable {
 public:
  ClosingTable(std::string_view text, size_t from) {
    std::vector<size_t> open;
    for (size_t i = from; i < text.size(); ++i) {
      if (text[i] == '(') {
        open.push_back(entries_.size());
        entries_.push_back({i, kNone});
      } else if (text[i] == ')' && !open.empty()) {
        entries_[open.back()].close = i;
        open.pop_back();
      }
    }
  }

  // Queries must come with ascending offsets of a "(" covered by the table.
  size_t closing_of(size_t open_offset) {
    while (cursor_ < entries_.size() && entries_[cursor_].open < open_offset) {
      ++cursor_;
    }
    if (cursor_ == entries_.size() || entries_[cursor_].open != open_offset) {
      return kNone;
    }
    return entries_[cursor_].close;
  }

 private:
  struct Entry {
    size_t open;
    size_t close;
  };
  std::vector<Entry> entries_;
  size_t cursor_ = 0;
};

// The offset of the ")" that closes the "(" at `start`, or kNone.
size_t scan_to_closing(std::string_view text, size_t start) {
  size_t depth = 0;
  const char* data = text.data();
  for (size_t i = start; i < text.size(); ++i) {
    char c = data[i];
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (--depth == 0) return i;
    }
  }
  return kNone;
}

template <typename IsSeparator>
std::vector<std::string_view> find_blocks(std::string_view text,
                                          std::string_view keyword,
                                          IsSeparator is_separator) {
  std::vector<std::string_view> blocks;
  std::string pattern;
  pattern.reserve(keyword.size() + 1);
  pattern += '(';
  pattern += keyword;

  std::optional<ClosingTable> table;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t start = text.find(pattern, pos);
    if (start == kNone) break;
    size_t after = start + pattern.size();
    if (after >= text.size() || !is_separator(text[after])) {
      pos = after;
      continue;
    }
    size_t close =
        table ? table->closing_of(start) : scan_to_closing(text, start);
    if (close == kNone) {
      blocks.push_back(text.substr(start, 1));
      if (!table) table.emplace(text, start + 1);
      pos = start + 1;
      continue;
    }
    blocks.push_back(text.substr(start, close - start + 1));
    pos = close + 1;
  }
  return blocks;
}

}  // namespace

std::vector<std::string_view> keyword_blocks(std::string_view text,
                                             std::string_view keyword) {
  return find_blocks(text, keyword,
                     [](char c) { return is_space_separator(c) || c == '('; });
}

std::vector<std::string_view> symbol_blocks(std::string_view text) {
  return find_blocks(text, "symbol", is_space_separator);
}

std::optional<std::string_view> first_quoted_string(std::string_view block) {
  size_t open = block.find('"');
  if (open == kNone) return std::nullopt;
  size_t close = block.find('"', open + 1);
  if (close == kNone) return std::nullopt;
  return block.substr(open + 1, close - open - 1);
}

}  // namespace velk::sexpr
