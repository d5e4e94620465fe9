#include <gtest/gtest.h>

#include <random>
#include <string>

#include "kicad/render_pipeline.h"
#include "support/random_text.h"
#include "support/run_binary.h"

namespace velk {
namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

constexpr const char* kUnavailable =
    "[velk-layview] service-kicad unavailable (service-kicad returned no "
    "usable layers); self-rendering\n";

TEST(InnerLayerNames, SortedByIndexWithDuplicatesDropped) {
  struct Case {
    std::string text;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"(layers (0 \"F.Cu\" signal) (2 \"In2.Cu\" signal) (1 \"In1.Cu\" signal)"
       " (31 \"B.Cu\" signal))",
       {"In1.Cu", "In2.Cu"}},
      {"(10 \"In10.Cu\" signal) (9 \"In9.Cu\" signal)", {"In9.Cu", "In10.Cu"}},
      // An index past 32 bits sorts as 0, first.
      {"(1 \"In1.Cu\" x) (2 \"In99999999999.Cu\" x)",
       {"In99999999999.Cu", "In1.Cu"}},
      // An ordinal past 32 bits skips the match.
      {"(99999999999 \"In1.Cu\" signal) (2 \"In2.Cu\" signal)", {"In2.Cu"}},
      // Adjacent repeats collapse (the layer table and a stackup entry).
      {"(1 \"In1.Cu\" s)(1 \"In1.Cu\" s)(2 \"In2.Cu\" s)",
       {"In1.Cu", "In2.Cu"}},
      {"(layer \"In1.Cu\")", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(inner_layer_names(c.text), c.want) << c.text;
    EXPECT_EQ(inner_layer_names_re2(c.text), c.want) << c.text;
  }
}

// The hand-written search against the pattern run through RE2: on texts
// built from the pattern's pieces and near-misses, and on real boards.
TEST(InnerLayerNames, HandSearchAgreesWithRe2) {
  const std::vector<std::string> pieces = {
      "(",   "1",  "22", " ",  "\t",          "\"",          "In",    "3",
      ".Cu", ".C", "x",  "((", "(1 \"In1.Cu", " \"In2.Cu\"", "In4.Cu"};
  std::mt19937 rng(99);
  for (int round = 0; round < 50000; ++round) {
    std::string text = testing::random_text(rng, pieces, 16);
    ASSERT_EQ(inner_layer_names(text), inner_layer_names_re2(text)) << text;
  }
  int boards = 0;
  for (const std::string& path : testing::real_kicad_files(".kicad_pcb")) {
    std::string text = testing::slurp(path);
    EXPECT_EQ(inner_layer_names(text), inner_layer_names_re2(text)) << path;
    ++boards;
  }
  EXPECT_GT(boards, 10);
}

TEST(RenderPipeline, KiCadTextSelfRendersWithoutService) {
  CaptureStderr();
  RenderedBoard r = render_board_text(
      "(kicad_pcb (layers (0 \"F.Cu\" signal) (1 \"In1.Cu\" signal)))");
  EXPECT_EQ(GetCapturedStderr(), kUnavailable);
  EXPECT_EQ(r.meta.inner_layers, std::vector<std::string>{"In1.Cu"});
  EXPECT_EQ(r.svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
}

TEST(RenderPipeline, EagleSniff) {
  // "<eagle" past the first 4096 bytes: not sniffed, straight to KiCad.
  std::string late = "<?xml version=\"1.0\"?><!--" + std::string(4100, 'x') +
                     "--><eagle><drawing><board/></drawing></eagle>";
  CaptureStderr();
  render_board_text(late);
  EXPECT_EQ(GetCapturedStderr(), kUnavailable);

  // A KiCad file mentioning "<eagle" and "<board" first fails as Eagle.
  CaptureStderr();
  RenderedBoard r = render_board_text("(kicad_pcb (title \"<eagle <board\"))");
  std::string err = GetCapturedStderr();
  EXPECT_EQ(
      err.rfind("[velk-layview] eagle/fusion parse failed (eagle .brd: ", 0),
      0u)
      << err;
  EXPECT_NE(err.find("); trying KiCad\n" + std::string(kUnavailable)),
            std::string::npos)
      << err;
}

TEST(RenderPipeline, CompoundSignatureNeedsNineBytes) {
  const std::string signature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  // Exactly eight bytes: read as (lossy) text, no Altium attempt.
  CaptureStderr();
  render_board_bytes(signature, std::nullopt);
  EXPECT_EQ(GetCapturedStderr(), kUnavailable);
  // Nine bytes of a damaged container: the importer's failure, then text.
  CaptureStderr();
  render_board_bytes(signature + "x", std::nullopt);
  std::string err = GetCapturedStderr();
  EXPECT_EQ(
      err.rfind("[velk-layview] altium parse failed (altium .PcbDoc: ", 0), 0u)
      << err;
  EXPECT_NE(err.find(")\n" + std::string(kUnavailable)), std::string::npos);
}

TEST(RenderPipeline, BaseIsIgnoredForTextBoards) {
  const std::string board = "(kicad_pcb (gr_line (start 0 0) (end 10 10)))";
  CaptureStderr();
  RenderedBoard plain = render_board_bytes(board, std::nullopt);
  RenderedBoard based =
      render_board_bytes(board, std::string("<svg viewBox=\"0 0 1 1\"></svg>"));
  GetCapturedStderr();
  EXPECT_EQ(plain.svg, based.svg);
}

// Handing over the file's buffer (which the drawing then reuses) changes
// nothing in the result, whichever reader takes the bytes.
TEST(RenderPipeline, HandingOverTheBufferGivesTheSameResult) {
  const std::string kicad =
      "(kicad_pcb (net 1 \"GND\") (segment (start 0 0) (end 1 1) (width 0.2) "
      "(layer \"F.Cu\") (net 1)) (zone (net 1) (filled_polygon (layer "
      "\"F.Cu\") (pts (xy 0 0) (xy 5 0) (xy 5 5)))))";
  const std::string cases[] = {
      kicad,
      kicad + "\xff\xfe",  // not UTF-8: decoded into a copy first
      "<?xml version=\"1.0\"?><eagle><drawing><board><plain><wire x1=\"0\" "
      "y1=\"0\" x2=\"10\" y2=\"5\" width=\"0.2\" layer=\"20\"/></plain>"
      "</board></drawing></eagle>",
      std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 not a compound file"),
  };
  for (const std::string& bytes : cases) {
    CaptureStderr();
    RenderedBoard kept = render_board_bytes(std::string_view(bytes), {});
    std::string kept_log = GetCapturedStderr();
    CaptureStderr();
    std::string copy = bytes;
    RenderedBoard handed = render_board_bytes(std::move(copy), {});
    EXPECT_EQ(GetCapturedStderr(), kept_log);
    EXPECT_EQ(handed.svg, kept.svg) << bytes;
    EXPECT_EQ(handed.meta.net_names, kept.meta.net_names);
    EXPECT_EQ(handed.meta.track_count, kept.meta.track_count);
  }
}

TEST(BaseFitDocument, ViewBoxAndInnerContent) {
  Board board;
  const std::string overlay_start =
      "<g class=\"velk-fit\"><g class=\"velk-overlay\"";
  std::string doc = base_fit_document(
      "<?xml?><svg width=\"612\" height=\"792\" viewBox=\"0 0 612 792\"><g "
      "id=\"a\"/></svg>\n",
      ViewBox{-1, -1, 102, 82}, board);
  EXPECT_EQ(doc.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 "
                      "612 792\" preserveAspectRatio=\"xMidYMid meet\"><g "
                      "class=\"velk-base\"><g id=\"a\"/></g>" +
                          overlay_start,
                      0),
            0u)
      << doc;
  EXPECT_EQ(doc.substr(doc.size() - 14), "</g></g></svg>");

  // No viewBox: the board's, in shortest form. No "<svg": empty base group.
  doc = base_fit_document("<g/>", ViewBox{-1, -1, 102, 82.5}, board);
  EXPECT_EQ(
      doc.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"-1 -1 "
                "102 82.5\" preserveAspectRatio=\"xMidYMid meet\"><g "
                "class=\"velk-base\"></g>" +
                    overlay_start,
                0),
      0u)
      << doc;
  // A "</svg>" before the root's start tag ends leaves the base empty, and an
  // unterminated viewBox runs to the end of the base.
  doc = base_fit_document("</svg><svg viewBox=\"1 2", ViewBox{}, board);
  EXPECT_EQ(
      doc.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"1 2\" "
                "preserveAspectRatio=\"xMidYMid meet\"><g "
                "class=\"velk-base\"></g>",
                0),
      0u)
      << doc;
}

}  // namespace
}  // namespace velk
