// The byte entry of the render pipeline for compound files: the base/fit
// document, and the fallback to the text readers when the importer fails,
// seen through the built program.
#include <gtest/gtest.h>

#include <fstream>

#include "altium_fixtures.h"
#include "kicad/render_pipeline.h"
#include "pcb_render/overlay.h"
#include "support/run_binary.h"

namespace velk {
namespace {

using namespace altium::testing;

// A board with an outline rectangle from (0, 0) to (100, 80) and one pad.
Board outlined_board() {
  Board board;
  board.edge.push_back(GfxPath{"M 0 0 L 100 0 L 100 80 L 0 80 Z", 0.1, false});
  Pad pad;
  pad.reference = "R1";
  pad.name = "1";
  pad.shape = "rect";
  pad.kind = "smd";
  pad.x = 10, pad.y = 10, pad.width = 1, pad.height = 1;
  board.pads.push_back(pad);
  return board;
}

std::string fit_document(std::string_view view_box, std::string_view inner,
                         const Board& board) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"" +
         std::string(view_box) +
         "\" preserveAspectRatio=\"xMidYMid meet\"><g class=\"velk-base\">" +
         std::string(inner) + "</g><g class=\"velk-fit\">" +
         compose_overlay(board) + "</g></svg>";
}

TEST(BaseFitDocument, BaseViewBoxAndContentOrBoardViewBox) {
  Board board = outlined_board();
  ViewBox vb = board_view_box(board);
  struct Case {
    std::string base, view_box, inner;
  };
  const Case cases[] = {
      // The base's root attributes other than its viewBox are dropped; its
      // content is copied unparsed.
      {"<?xml version=\"1.0\"?><svg width=\"612\" height=\"792\" "
       "viewBox=\"0 0 612 792\"><!-- c --><style>.a{}</style><g><svg "
       "viewBox=\"9 9 9 9\"></svg></g></svg>\n",
       "0 0 612 792",
       "<!-- c --><style>.a{}</style><g><svg viewBox=\"9 9 9 9\"></svg></g>"},
      // No viewBox: the board's view box in shortest form.
      {"<svg width=\"10\"><rect/></svg>", "-1 -1 102 82", "<rect/>"},
      // No "<svg", no ">" after it, or no "</svg>" after that: empty base.
      {"<html>plain</html>", "-1 -1 102 82", ""},
      {"<svg viewBox=\"1 2 3 4\"", "1 2 3 4", ""},
      {"<svg><rect/>", "-1 -1 102 82", ""},
      {"</svg><svg>", "-1 -1 102 82", ""},
      // An unterminated viewBox runs to the end of the base.
      {"<svg>x</svg> viewBox=\"5 6", "5 6", "x"},
      {"", "-1 -1 102 82", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(base_fit_document(c.base, vb, board),
              fit_document(c.view_box, c.inner, board))
        << c.base;
  }
  ViewBox fractional{-0.25, 1.5, 12.125, 1e6};
  EXPECT_EQ(base_fit_document("", fractional, board),
            fit_document("-0.25 1.5 12.125 1000000", "", board));
}

// A compound file holding one component with one pad.
std::string small_pcbdoc() {
  PadSpec pad;
  pad.component = 0;
  return compound_file({{"Pads6", pad_record(pad)},
                        {"Components6", property_record("|NAME=U1|")}});
}

TEST(RenderBytes, AltiumBoardUsesTheBaseOnlyWhenGiven) {
  std::string bytes = small_pcbdoc();
  RenderedBoard with_base = render_board_bytes(
      bytes, std::string("<svg viewBox=\"0 0 5 5\"><circle/></svg>"));
  EXPECT_EQ(with_base.svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                "viewBox=\"0 0 5 5\"",
                                0),
            0u);
  EXPECT_NE(with_base.svg.find("<g class=\"velk-base\"><circle/></g>"),
            std::string::npos);
  RenderedBoard without = render_board_bytes(bytes, std::nullopt);
  EXPECT_EQ(without.svg.find("velk-base"), std::string::npos);
  // Both carry the same metadata of the imported board.
  EXPECT_EQ(with_base.meta.pad_count, 1u);
  EXPECT_EQ(without.meta.pad_count, 1u);
  ASSERT_EQ(without.meta.components.size(), 1u);
  EXPECT_EQ(without.meta.components[0].reference, "U1");
}

class RenderBinary : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::string& bytes) {
    std::string path = dir_.file(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  velk::testing::RunResult render(const std::string& input,
                                  std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"render", "--file", input, "--out",
                                     dir_.file("out.svg")};
    args.insert(args.end(), extra.begin(), extra.end());
    return velk::testing::run_velk(args);
  }
  std::string output() { return velk::testing::slurp(dir_.file("out.svg")); }

  velk::testing::TempDir dir_;
};

TEST_F(RenderBinary, BrokenOrEmptyContainersFallBackToTextWithStatusZero) {
  const std::string signature = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
  struct Case {
    std::string bytes, diagnostic;
  };
  const Case cases[] = {
      {signature + std::string(1000, '\x5a'),
       "[velk-layview] altium parse failed (altium .PcbDoc: not a compound "
       "file ("},
      {compound_file({}),
       "[velk-layview] altium parse failed (altium .PcbDoc: no primitives "
       "decoded)\n"},
  };
  for (const Case& c : cases) {
    auto run = render(write("board.PcbDoc", c.bytes));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.rfind(c.diagnostic, 0), 0u) << run.err;
    // Then the text path: the lossy text is read as a (empty) KiCad board.
    EXPECT_NE(run.err.find("self-rendering"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("OK: rendered"), std::string::npos) << run.out;
    EXPECT_EQ(output().rfind("<svg", 0), 0u);
  }
}

TEST_F(RenderBinary, EightSignatureBytesAreText) {
  auto run = render(write("sig.PcbDoc", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err.find("altium"), std::string::npos) << run.err;
}

TEST_F(RenderBinary, AltiumBoardWithAndWithoutBase) {
  std::string board = write("ok.PcbDoc", small_pcbdoc());
  auto plain = render(board, {"--meta"});
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.err, "");
  EXPECT_EQ(output().find("velk-base"), std::string::npos);
  EXPECT_NE(velk::testing::slurp(dir_.file("out.svg.meta.json")).size() +
                velk::testing::slurp(dir_.file("out.meta.json")).size(),
            0u);

  std::string base =
      write("base.svg", "<svg width=\"1\"><path d=\"M0 0\"/></svg>");
  auto fitted = render(board, {"--base", base});
  EXPECT_EQ(fitted.status, 0);
  EXPECT_EQ(fitted.err, "");
  std::string svg = output();
  EXPECT_NE(svg.find("<g class=\"velk-base\"><path d=\"M0 0\"/></g><g "
                     "class=\"velk-fit\">"),
            std::string::npos);
}

}  // namespace
}  // namespace velk
