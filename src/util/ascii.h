// ASCII-only case folding for keys and keywords read from files and headers
// (property names, address schemes). Bytes outside A-Z/a-z compare exactly,
// so UTF-8 text is never folded.
#pragma once

#include <string_view>

namespace velk {

constexpr char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// True when `a` and `b` are equal ignoring ASCII letter case.
constexpr bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

}  // namespace velk
