#include "sexpr/sexpr.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace velk::sexpr {
namespace {

constexpr size_t kNone = std::string_view::npos;

bool is_space_separator(char c) {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// The closing parenthesis of every keyword candidate (the pattern followed by
// a separator) from some offset on, as the depth scan from its "(" finds it
// (kNone when the text ends first).
//
// Scanning forward from each candidate is linear as long as blocks close:
// the search resumes behind every closed block. A block that never closes
// makes the search resume right after its "(", and a text of many unclosed
// blocks would then be rescanned to its end once per block. The first
// unclosed block therefore switches to this table, built in one pass. A
// candidate opened at depth d closes at the first ")" that brings the depth
// back to d; open candidates sit on a stack with strictly increasing depths,
// so each ")" closes at most the top one. Only candidates are stored, so the
// table is no larger than the block list it serves.
class ClosingTable {
 public:
  template <typename IsCandidate>
  ClosingTable(std::string_view text, size_t from, IsCandidate is_candidate) {
    struct Open {
      size_t entry;
      int64_t depth;
    };
    std::vector<Open> open;
    int64_t depth = 0;
    for (size_t i = from; i < text.size(); ++i) {
      if (text[i] == '(') {
        if (is_candidate(i)) {
          open.push_back({entries_.size(), depth});
          entries_.push_back({i, kNone});
        }
        ++depth;
      } else if (text[i] == ')') {
        --depth;
        if (!open.empty() && open.back().depth == depth) {
          entries_[open.back().entry].close = i;
          open.pop_back();
        }
      }
    }
  }

  // Queries come with ascending offsets of candidates covered by the table.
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

  auto is_candidate = [&](size_t start) {
    size_t after = start + pattern.size();
    return after < text.size() &&
           text.compare(start, pattern.size(), pattern) == 0 &&
           is_separator(text[after]);
  };
  std::optional<ClosingTable> table;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t start = text.find(pattern, pos);
    if (start == kNone) break;
    if (!is_candidate(start)) {
      pos = start + pattern.size();
      continue;
    }
    size_t close =
        table ? table->closing_of(start) : scan_to_closing(text, start);
    if (close == kNone) {
      blocks.push_back(text.substr(start, 1));
      if (!table) table.emplace(text, start + 1, is_candidate);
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
