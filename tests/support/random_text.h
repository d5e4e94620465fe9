// Random texts for the randomized tests: inputs rich in the fragments of one
// grammar (its keywords, near-keywords, numbers and parentheses), so that a
// fast implementation is held against its definition on many odd cases.
#pragma once

#include <random>
#include <string>
#include <vector>

namespace velk::testing {

// Fewer than `max_pieces` pieces drawn at random from `pieces`, joined.
inline std::string random_text(std::mt19937& rng,
                               const std::vector<std::string>& pieces,
                               size_t max_pieces) {
  std::string text;
  for (size_t n = rng() % max_pieces; n > 0; --n) {
    text += pieces[rng() % pieces.size()];
  }
  return text;
}

}  // namespace velk::testing
