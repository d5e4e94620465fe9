// The block finder and the keyword search of the KiCad scan, against plain
// reference versions that follow the definitions step by step.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "pcb_render/kicad_blocks.h"
#include "support/random_text.h"

namespace velk {
namespace {

// The block finder as defined: search the needle, check the character after
// it, count parentheses one by one.
std::vector<std::string_view> reference_blocks(std::string_view text,
                                               std::string_view keyword) {
  std::string needle = "(" + std::string(keyword);
  std::vector<std::string_view> out;
  size_t from = 0;
  while (true) {
    size_t s = text.find(needle, from);
    if (s == std::string_view::npos) break;
    size_t q = s + needle.size();
    if (q >= text.size() || std::string_view("\t\n\f\r (").find(text[q]) ==
                                std::string_view::npos) {
      from = q;
      continue;
    }
    long depth = 0;
    size_t end = std::string_view::npos;
    for (size_t i = s; i < text.size(); ++i) {
      if (text[i] == '(') ++depth;
      if (text[i] == ')' && --depth == 0) {
        end = i;
        break;
      }
    }
    if (end == std::string_view::npos) {
      out.push_back(text.substr(s, 1));
      from = s + 1;
    } else {
      out.push_back(text.substr(s, end - s + 1));
      from = end + 1;
    }
  }
  return out;
}

// Offsets and lengths, so that failures print readably.
std::vector<std::pair<size_t, size_t>> spans(
    std::string_view text, const std::vector<std::string_view>& blocks) {
  std::vector<std::pair<size_t, size_t>> out;
  for (std::string_view b : blocks) {
    out.emplace_back(static_cast<size_t>(b.data() - text.data()), b.size());
  }
  return out;
}

TEST(KicadBlocks, Examples) {
  struct Case {
    const char* text;
    const char* keyword;
    std::vector<std::string> want;
  } cases[] = {
      {"(a (arc (x)) (arcs (y)) (arc\t(z)))",
       "arc",
       {"(arc (x))", "(arc\t(z))"}},
      // A keyword inside a found block is not reported again.
      {"(pad (pad 1) x) (pad 2)", "pad", {"(pad (pad 1) x)", "(pad 2)"}},
      // Keyword followed by "(" counts; followed by ")" or the end does not.
      {"(via(at 1 2)) (via) (via", "via", {"(via(at 1 2))"}},
      // Unclosed: the single "(", and the search goes on right after it.
      {"(zone (zone (a))", "zone", {"(", "(zone (a))"}},
      {"(xy 1 2", "xy", {"("}},
      {"", "xy", {}},
      {"no blocks here", "xy", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    for (std::string_view b : find_blocks(c.text, c.keyword)) {
      got.emplace_back(b);
    }
    EXPECT_EQ(got, c.want) << c.text;
  }
}

// Random texts over a small alphabet rich in parentheses, keywords and
// near-keywords, so that every branch of the chunked depth counting (deep,
// shallow, closing inside and at the edges of 16-byte chunks, unclosed
// tails) is taken many times.
TEST(KicadBlocks, AgreesWithTheDefinitionOnRandomTexts) {
  const std::vector<std::string> pieces = {
      "(",   ")",    " ",    "(xy", "(xy ", "(xyz",  "\n",
      "1.5", "((((", "))))", "\"",  "(pts", "(pts(", "abcdefghijklmnop",
      "\t"};
  std::mt19937 rng(12345);
  for (int round = 0; round < 3000; ++round) {
    std::string text = testing::random_text(rng, pieces, 120);
    std::vector<std::vector<std::string_view>> multi =
        find_blocks_multi(text, {"xy", "pts", "xyz"});
    int k = 0;
    for (const char* kw : {"xy", "pts", "xyz"}) {
      std::vector<std::string_view> want = reference_blocks(text, kw);
      ASSERT_EQ(spans(text, find_blocks(text, kw)), spans(text, want))
          << "keyword " << kw << " in: " << text;
      ASSERT_EQ(spans(text, multi[k++]), spans(text, want))
          << "keyword " << kw << " (several at once) in: " << text;
    }
  }
}

// Searching around the cut blocks must give the blocks of the cut text, or
// decline. Random texts with footprint-like blocks in odd places (inside
// other blocks, unclosed, glued to keywords) take every way out.
TEST(KicadBlocks, SearchAroundCutBlocksAgreesWithCutting) {
  const std::vector<std::string> pieces = {
      "(",  ")", " ",   "(xy ", "(pts ", "(fp ",   "(fp x) ", "(fp (xy 1)) ",
      "\n", "x", "(xy", "(p",   "ts ",   ")(fp a)"};
  const std::vector<std::string_view> keywords = {"xy", "pts"};
  std::mt19937 rng(4242);
  int answered = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string text = testing::random_text(rng, pieces, 40);
    std::vector<std::string_view> cut = find_blocks(text, "fp");
    std::string cut_text = remove_blocks(text, cut);
    std::vector<std::vector<std::string_view>> want =
        find_blocks_multi(cut_text, keywords);
    auto around = find_blocks_multi_around(text, keywords, cut);
    if (!around) continue;
    ++answered;
    ASSERT_EQ(around->size(), want.size());
    for (size_t k = 0; k < want.size(); ++k) {
      std::vector<std::string> got_text(around->at(k).begin(),
                                        around->at(k).end());
      std::vector<std::string> want_text(want[k].begin(), want[k].end());
      ASSERT_EQ(got_text, want_text) << keywords[k] << " in: " << text;
      for (std::string_view b : around->at(k)) {
        ASSERT_TRUE(b.data() >= text.data() &&
                    b.data() + b.size() <= text.data() + text.size());
      }
    }
  }
  EXPECT_GT(answered, 3000);
}

// Closes recorded inside large blocks must be the closes a search would
// find: large random blocks, closed or not, searched two levels down with
// and without the record.
TEST(KicadBlocks, RecordedNestedClosesAgreeWithSearching) {
  // Mostly balanced pieces with a few extra openings and closings, so that
  // zones run long, nest irregularly and sometimes never close.
  const std::vector<std::string> pieces = {"(fill (pts (xy 1 2)(xy 3 4)) )",
                                           "(xy 1 2)",
                                           " ",
                                           "\n  ",
                                           "(pts (xy 5 6) (xy 7 8))",
                                           "(fill (layer x) (pts (xy 1 2)))",
                                           "(fill ",
                                           "(pts ",
                                           "(",
                                           ")",
                                           "x"};
  std::mt19937 rng(77);
  int recorded = 0;
  for (int round = 0; round < 40; ++round) {
    std::string text = "(kicad ";
    for (int zone = 0; zone < 3; ++zone) {
      text += "(zone ";
      // Past the size from which closes are recorded.
      while (text.size() < (zone + 1) * 90'000u) {
        size_t k = rng() % 100;
        text += pieces[k < 90 ? k % 6 : 6 + k % 5];
      }
      if (rng() % 4 != 0) text += std::string(rng() % 400, ')');
    }
    NestedCloses nested;
    auto found = find_blocks_multi_around(text, {"zone"}, {}, &nested);
    ASSERT_TRUE(found.has_value());
    for (std::string_view zone : found->at(0)) {
      std::vector<std::string_view> fills = find_blocks(zone, "fill");
      ASSERT_EQ(find_blocks(zone, "fill", &nested), fills) << round;
      for (std::string_view fill : fills) {
        if (nested.close_of(fill.data()) != nullptr) ++recorded;
        ASSERT_EQ(find_blocks(fill, "pts", &nested), find_blocks(fill, "pts"));
      }
    }
  }
  EXPECT_GT(recorded, 100);
}

TEST(KicadBlocks, DeepNestingIsLinear) {
  // A million unclosed openings: each is reported as "(", and none may send
  // the finder to the end of the text again (that would take hours).
  const size_t n = 1'000'000;
  std::string text;
  for (size_t i = 0; i < n; ++i) text += "(xy ";
  auto start = std::chrono::steady_clock::now();
  std::vector<std::string_view> blocks = find_blocks(text, "xy");
  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  ASSERT_EQ(blocks.size(), n);
  EXPECT_EQ(blocks.back(), "(");
  EXPECT_LT(seconds, 5.0);

  // The same, closed at the end except for the outermost: the inner ones
  // close, nested, so only the first two are reported.
  std::string closed = text + std::string(n - 1, ')');
  std::vector<std::string_view> b2 = find_blocks(closed, "xy");
  ASSERT_EQ(b2.size(), 2u);
  EXPECT_EQ(b2[0], "(");
  EXPECT_EQ(b2[1].size(), closed.size() - 4);

  // Alternating unclosed and closed openings.
  std::string mixed;
  for (size_t i = 0; i < 200'000; ++i) mixed += "(xy (xy 1 2) ";
  std::vector<std::string_view> b3 = find_blocks(mixed, "xy");
  ASSERT_EQ(b3.size(), 400'000u);
  EXPECT_EQ(b3[0], "(");
  EXPECT_EQ(b3[1], "(xy 1 2)");
}

TEST(KicadBlocks, RemoveBlocksCopiesTheGaps) {
  std::string text = "A(fp 1)B(fp (x))C(fp x";
  std::vector<std::string_view> blocks = find_blocks(text, "fp");
  ASSERT_EQ(blocks.size(), 3u);
  // An unclosed block is its single "(": only that character is cut.
  EXPECT_EQ(remove_blocks(text, blocks), "ABCfp x");
  EXPECT_EQ(remove_blocks(text, {}), text);
}

TEST(KicadBlocks, FindTextAgreesWithStringFind) {
  std::mt19937 rng(7);
  const char alphabet[] = "(ab)x";
  for (int round = 0; round < 20000; ++round) {
    std::string text(rng() % 200, ' ');
    for (char& c : text) c = alphabet[rng() % 5];
    std::string needle(1 + rng() % 4, ' ');
    for (char& c : needle) c = alphabet[rng() % 5];
    size_t from = rng() % (text.size() + 2);
    size_t want = from > text.size()
                      ? std::string::npos
                      : std::string_view(text).find(needle, from);
    ASSERT_EQ(find_text(text, needle, from), want)
        << "needle " << needle << " from " << from << " in " << text;
  }
}

}  // namespace
}  // namespace velk
