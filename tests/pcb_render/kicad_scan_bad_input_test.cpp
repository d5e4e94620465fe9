// The KiCad scan on damaged and hostile input: every text gives a Board,
// without crashing, without recursion and in time linear in its size.
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <random>
#include <string>

#include "pcb_render/kicad_scan.h"
#include "support/run_binary.h"

namespace velk {
namespace {

// Elapsed wall time on the steady clock, which system clock changes cannot move.
double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
      .count();
}

// Expected track counts: a segment counts only once its own parentheses close, even inside an
// unclosed board, and 1e999 or nan drop it while 1.2.3 and 400 nines keep it. The NUL case passes
// length 32 so the string keeps the byte and everything after it.
TEST(KicadScanBadInput, OddTextsGiveBoards) {
  struct Case {
    std::string name;
    std::string text;
    size_t tracks;
  } cases[] = {
      {"empty", "", 0},
      {"not kicad", "<?xml version=\"1.0\"?><eagle></eagle>", 0},
      {"only opening", "(", 0},
      {"only closing", ")))))", 0},
      {"unclosed segment", "(segment (start 0 0) (end 1 1)", 0},
      {"unclosed board, closed segment",
       "(kicad_pcb (segment (start 0 0) (end 1 1))", 1},
      {"nul bytes", std::string("(segment (start 0 0)\0 (end 1 1))", 32), 1},
      {"exponent", "(segment (start 1e999 0) (end 1 1))", 0},
      {"nan", "(segment (start nan 0) (end 1 1))", 0},
      {"two dots", "(segment (start 1.2.3 0) (end 1 1))", 1},
      {"huge digits",
       "(segment (start " + std::string(400, '9') + " 0) (end 1 1))", 1},
      {"bad net", "(segment (start 0 0) (end 1 1) (net 4294967296))", 1},
  };
  for (const Case& c : cases) {
    Board b = scan_kicad_board(c.text);
    EXPECT_EQ(b.tracks.size(), c.tracks) << c.name;
  }
  Board two_dots = scan_kicad_board("(segment (start 1.2.3 0) (end 1 1))");
  EXPECT_EQ(two_dots.tracks.at(0).x1, 0);  // unparsable numbers read 0
  Board huge = scan_kicad_board("(segment (start " + std::string(400, '9') +
                                " 0) (end 1 1))");
  // 400 nines overflow to infinity instead of reading 0 like 1.2.3.
  EXPECT_EQ(huge.tracks.at(0).x1, std::numeric_limits<double>::infinity());
  // The same too-large number in a declaration and a reference reads 0 in both, so net 0 gets the
  // name X.
  Board bad_net = scan_kicad_board(
      "(net 4294967296 \"X\") (segment (start 0 0) (end 1 1) "
      "(net 4294967296))");
  EXPECT_EQ(bad_net.tracks.at(0).net, 0u);
  EXPECT_EQ(bad_net.nets.at(0), "X");  // an unparsable number reads 0
}

// Both the gr_text and the footprint's reference text land in texts_front; the ${REFERENCE}
// placeholder takes the Reference property's value, and '<', '>' and '&' become entities, so the
// literal &amp; turns into &amp;amp;.
TEST(KicadScanBadInput, MarkupInTextsIsEscaped) {
  Board b = scan_kicad_board(
      "(gr_text \"<script>alert(1)</script>&amp;\" (at 0 0) "
      "(layer \"F.SilkS\"))"
      "(footprint \"X\" (at 0 0) (property \"Reference\" \"</text><g>\")"
      " (fp_text reference \"${REFERENCE}\" (at 0 0) (layer \"F.SilkS\")))");
  ASSERT_EQ(b.texts_front.size(), 2u);
  for (const std::string& t : b.texts_front) {
    EXPECT_EQ(t.find("<script"), std::string::npos) << t;
    EXPECT_EQ(t.find("</text><g>"), std::string::npos) << t;
  }
  EXPECT_NE(b.texts_front[0].find("&lt;script&gt;alert(1)&lt;/script&gt;"
                                  "&amp;amp;"),
            std::string::npos);
  EXPECT_NE(b.texts_front[1].find("&lt;/text&gt;&lt;g&gt;"), std::string::npos);
}

TEST(KicadScanBadInput, MillionNestedOpenings) {
  // Each unit is opened a million times and never closed; the time limit fails a scan that runs to
  // the text's end once per opening, and nothing complete may be found.
  for (std::string unit : {"(", "(segment ", "(footprint ", "(zone (pts "}) {
    std::string text;
    text.reserve(unit.size() * 1'000'000);
    for (int i = 0; i < 1'000'000; ++i) text += unit;
    auto start = std::chrono::steady_clock::now();
    Board b = scan_kicad_board(text);
    EXPECT_LT(seconds_since(start), 10.0) << unit;
    EXPECT_TRUE(b.tracks.empty());
    EXPECT_TRUE(b.components.empty());
  }
}

// Every prefix of a real board is a truncated file; all of them scan, and
// what they find never exceeds what the whole board gives.
TEST(KicadScanBadInput, TruncatedBoards) {
  std::string text = testing::slurp(testing::kicad_demos_dir() +
                                    "/ecc83/ecc83-pp_v2.kicad_pcb");
  ASSERT_FALSE(text.empty()) << "install Debian's kicad-demos "
                                "(`sudo apt-get install kicad-demos`)";
  Board whole = scan_kicad_board(text);
  // Cuts every 997 bytes from 0, the empty text, to near the end; a prefix may drop blocks but
  // never adds any.
  for (size_t cut = 0; cut < text.size(); cut += 997) {
    Board b = scan_kicad_board(std::string_view(text).substr(0, cut));
    EXPECT_LE(b.tracks.size(), whole.tracks.size());
    EXPECT_LE(b.components.size(), whole.components.size());
  }
}

// Seed 99 makes failures repeat; even rounds use any byte, odd rounds an alphabet of parentheses,
// quotes, digits and keyword letters, up to 3999 bytes.
TEST(KicadScanBadInput, RandomBytes) {
  std::mt19937 rng(99);
  const std::string alphabet = "()\" \n0123456789.-xyatpadnetsegmentzone";
  for (int round = 0; round < 300; ++round) {
    std::string text(rng() % 4000, ' ');
    bool binary = round % 2 == 0;
    for (char& c : text) {
      c = binary ? static_cast<char>(rng() & 0xFF)
                 : alphabet[rng() % alphabet.size()];
    }
    Board b = scan_kicad_board(text);
    // The view box of whatever the scan returns must also compute without crashing.
    ViewBox vb = board_view_box(b);
    (void)vb;
  }
}

}  // namespace
}  // namespace velk
