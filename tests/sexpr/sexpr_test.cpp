#include "sexpr/sexpr.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace velk::sexpr {
namespace {

using Blocks = std::vector<std::string_view>;

std::vector<std::string> strings(const Blocks& blocks) {
  return {blocks.begin(), blocks.end()};
}

using Texts = std::vector<std::string>;

TEST(KeywordBlocks, FindsBalancedBlocksByKeyword) {
  struct Case {
    const char* text;
    const char* keyword;
    Texts expected;
  };
  const Case cases[] = {
      // Only the first block starts with "(label" + separator.
      {R"((label "A" (at 1 2 0)) (global_label "B"))",
       "label",
       {R"((label "A" (at 1 2 0)))"}},
      {"(labels x)", "label", {}},
      // "(" counts as a separator for keyword blocks.
      {"(wire(pts (xy 0 0) (xy 1 0)))",
       "wire",
       {"(wire(pts (xy 0 0) (xy 1 0)))"}},
      // Every separator of the set, and one that is not.
      {"(a\t1)(a\n2)(a\f3)(a\r4)(a 5)(a(6))(a-7)(a",
       "a",
       {"(a\t1)", "(a\n2)", "(a\f3)", "(a\r4)", "(a 5)", "(a(6))"}},
      // Quotes are not recognised: the ")" in the string ends the block.
      {"(label \"a)\" (at 0 0 0))", "label", {"(label \"a)"}},
      // A nested block of the same keyword stays inside its parent.
      {"(pin (pin (x)) y) (pin z)", "pin", {"(pin (pin (x)) y)", "(pin z)"}},
      // An unclosed block is its "(" alone; the search goes on inside it.
      {"(pin (a (b)) ", "pin", {"("}},
      {"(pin (pin (x)) (pin y", "pin", {"(", "(pin (x))", "("}},
      // Closing parentheses before any block do no harm.
      {")) (junction (at 1 2))", "junction", {"(junction (at 1 2))"}},
      {"", "wire", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(strings(keyword_blocks(c.text, c.keyword)), c.expected) << c.text;
  }
}

TEST(KeywordBlocks, ReturnsSlicesOfTheGivenText) {
  std::string text = "xx (wire (pts)) yy";
  Blocks blocks = keyword_blocks(text, "wire");
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].data(), text.data() + 3);
}

TEST(SymbolBlocks, OnlyWhiteSpaceSeparates) {
  struct Case {
    const char* text;
    Texts expected;
  };
  const Case cases[] = {
      {R"((symbol(lib_id "x")))", {}},
      {R"((symbol_instances (path "/")))", {}},
      {"(symbol\t(lib_id \"x\"))", {"(symbol\t(lib_id \"x\"))"}},
      // Units nested in a library symbol stay inside it.
      {R"((lib_symbols (symbol "Device:R" (symbol "R_0_1" (x)) (symbol "R_1_1")) (symbol "B")))",
       {R"((symbol "Device:R" (symbol "R_0_1" (x)) (symbol "R_1_1")))",
        R"((symbol "B"))"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(strings(symbol_blocks(c.text)), c.expected) << c.text;
  }
}

TEST(FirstQuotedString, BetweenTheFirstTwoQuotes) {
  EXPECT_EQ(first_quoted_string(R"((symbol "Device:R" (x)))"), "Device:R");
  EXPECT_EQ(first_quoted_string(R"((label "" (at 0 0)))"), "");
  // Escapes are not interpreted: the escaped quote ends the string.
  EXPECT_EQ(first_quoted_string(R"((label "a\"b"))"), "a\\");
  EXPECT_EQ(first_quoted_string("(junction (at 1 2))"), std::nullopt);
  EXPECT_EQ(first_quoted_string("(label \"open)"), std::nullopt);
}

// The block search as a plain transcription of its definition: rescans from
// every match. Quadratic on unclosed blocks, so only for small texts.
Texts reference_blocks(std::string_view text, std::string_view keyword,
                       bool paren_separates) {
  Texts blocks;
  std::string pattern = "(" + std::string(keyword);
  size_t pos = 0;
  for (;;) {
    size_t s = text.find(pattern, pos);
    if (s == std::string_view::npos) return blocks;
    size_t p = s + pattern.size();
    char c = p < text.size() ? text[p] : '\0';
    bool separator = c == '\t' || c == '\n' || c == '\f' || c == '\r' ||
                     c == ' ' || (paren_separates && c == '(');
    if (p >= text.size() || !separator) {
      pos = p;
      continue;
    }
    int depth = 0;
    size_t end = std::string_view::npos;
    for (size_t i = s; i < text.size(); ++i) {
      if (text[i] == '(') ++depth;
      if (text[i] == ')' && --depth == 0) {
        end = i;
        break;
      }
    }
    if (end == std::string_view::npos) end = s;
    blocks.emplace_back(text.substr(s, end - s + 1));
    pos = end + 1;
  }
}

// Random mixtures of closed, unclosed and nested blocks: the one-pass search
// (which switches to a closing table after the first unclosed block) must
// agree with the definition everywhere.
TEST(KeywordBlocks, AgreesWithTheDefinitionOnRandomTexts) {
  std::mt19937 rng(12345);
  const std::string pieces[] = {"(",        ")",        "(w ", "(w(", "(w",
                                "(symbol ", "(symbol(", "x",   " ",   "\""};
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    int n = static_cast<int>(rng() % 60);
    for (int i = 0; i < n; ++i) text += pieces[rng() % std::size(pieces)];
    ASSERT_EQ(strings(keyword_blocks(text, "w")),
              reference_blocks(text, "w", true))
        << text;
    ASSERT_EQ(strings(symbol_blocks(text)),
              reference_blocks(text, "symbol", false))
        << text;
  }
}

// A million nested blocks: no recursion, and no rescan per unclosed block
// (which would take hours here).
TEST(KeywordBlocks, MillionNestedBlocks) {
  constexpr size_t kDepth = 1'000'000;
  std::string open;
  open.reserve(kDepth * 6);
  for (size_t i = 0; i < kDepth; ++i) open += "(pin ";

  Blocks unclosed = keyword_blocks(open, "pin");
  ASSERT_EQ(unclosed.size(), kDepth);
  EXPECT_EQ(unclosed.back(), "(");

  std::string closed = open + std::string(kDepth, ')');
  Blocks whole = keyword_blocks(closed, "pin");
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_EQ(whole[0].size(), closed.size());

  // Closed all but the outermost: the outer "(" alone, then the rest whole.
  std::string almost = open + std::string(kDepth - 1, ')');
  Blocks inner = keyword_blocks(almost, "pin");
  ASSERT_EQ(inner.size(), 2u);
  EXPECT_EQ(inner[0], "(");
  EXPECT_EQ(inner[1].size(), almost.size() - 5);
}

}  // namespace
}  // namespace velk::sexpr
