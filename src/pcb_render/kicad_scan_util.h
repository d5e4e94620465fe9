// Small text helpers shared by the parts of the KiCad board scan.
#pragma once

#include <optional>
#include <string_view>

namespace velk {

// The characters between the first and the second double quote of `block`;
// nullopt when it holds fewer than two.
inline std::optional<std::string_view> first_quoted(std::string_view block) {
  size_t open = block.find('"');
  if (open == std::string_view::npos) return std::nullopt;
  size_t close = block.find('"', open + 1);
  if (close == std::string_view::npos) return std::nullopt;
  return block.substr(open + 1, close - open - 1);
}

inline bool starts_with_back(std::string_view layer) {
  return layer.substr(0, 2) == "B.";
}

}  // namespace velk
