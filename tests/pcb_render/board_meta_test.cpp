#include "pcb_render/board_meta.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velk {
namespace {

Board two_net_board() {
  Board board;
  board.nets = {{1, "GND"}};
  Component c;
  c.reference = "R1";
  c.value = "10k";
  c.footprint = "R_0603";
  c.side = "top";
  c.mpn = "RC0603";
  c.lcsc = "C25804";
  c.x = 1.5;
  c.y = -2;
  c.bbox = {1, -2.5, 2, -1.5};
  c.pad_count = 2;
  board.components.push_back(c);
  // Only the vector sizes feed the counts, so default elements suffice: 3 tracks, 1 via and 2
  // pads.
  board.tracks.resize(3);
  board.vias.resize(1);
  board.pads.resize(2);
  board.arcs.resize(5);  // arcs are not tracks
  return board;
}

// With no elements board_view_box gives -1,-1,12,12, so width_mm and height_mm are both 12.
TEST(BoardMeta, EmptyBoardCompact) {
  Board board;
  BoardMeta meta = build_board_meta(board, board_view_box(board), {});
  EXPECT_EQ(
      write_meta_compact(meta),
      "{\"width_mm\":12.0,\"height_mm\":12.0,\"view_box\":[-1.0,-1.0,12.0,"
      "12.0],\"net_names\":{},\"components\":[],\"track_count\":0,"
      "\"via_count\":0,\"pad_count\":0,\"inner_layers\":[]}");
}

// Indented form: two spaces per level, each array element on its own line and no trailing newline.
TEST(BoardMeta, EmptyBoardIndented) {
  Board board;
  BoardMeta meta = build_board_meta(board, board_view_box(board), {});
  EXPECT_EQ(
      write_meta_indented(meta),
      "{\n  \"width_mm\": 12.0,\n  \"height_mm\": 12.0,\n  \"view_box\": [\n"
      "    -1.0,\n    -1.0,\n    12.0,\n    12.0\n  ],\n"
      "  \"net_names\": {},\n  \"components\": [],\n  \"track_count\": 0,\n"
      "  \"via_count\": 0,\n  \"pad_count\": 0,\n  \"inner_layers\": []\n}");
}

TEST(BoardMeta, ComponentsCountsAndInnerLayers) {
  Board board = two_net_board();
  BoardMeta meta =
      build_board_meta(board, ViewBox{-1, -1, 102, 82}, {"In1.Cu", "In2.Cu"});
  EXPECT_EQ(write_meta_compact(meta),
            "{\"width_mm\":102.0,\"height_mm\":82.0,\"view_box\":[-1.0,-1.0,"
            "102.0,82.0],\"net_names\":{\"1\":\"GND\"},\"components\":[{"
            "\"reference\":\"R1\",\"value\":\"10k\",\"footprint\":\"R_0603\","
            "\"side\":\"top\",\"mpn\":\"RC0603\",\"lcsc\":\"C25804\",\"x\":1.5,"
            "\"y\":-2.0,\"bbox\":[1.0,-2.5,2.0,-1.5],\"pad_count\":2}],"
            "\"track_count\":3,\"via_count\":1,\"pad_count\":2,"
            "\"inner_layers\":[\"In1.Cu\",\"In2.Cu\"]}");
  std::string indented = write_meta_indented(meta);
  EXPECT_NE(indented.find("  \"components\": [\n    {\n      \"reference\": "
                          "\"R1\",\n"),
            std::string::npos);
  // Inside the component object the bbox elements sit eight spaces deep.
  EXPECT_NE(indented.find("      \"bbox\": [\n        1.0,\n        -2.5,\n"),
            std::string::npos);
  EXPECT_EQ(indented.back(), '}');
}

TEST(BoardMeta, NetNamesEscapingAndNonFinite) {
  Board board;
  board.nets = {{0, ""}, {7, "A\"B\\C</script>"}};
  // NaN and infinity in the view box are written as null; the finite 1 and 2 as 1.0 and 2.0.
  BoardMeta meta = build_board_meta(board, ViewBox{NAN, INFINITY, 1, 2}, {});
  std::string json = write_meta_compact(meta);
  EXPECT_NE(json.find("\"0\":\"\""), std::string::npos);
  EXPECT_NE(json.find("\"7\":\"A\\\"B\\\\C</script>\""), std::string::npos);
  EXPECT_NE(json.find("\"view_box\":[null,null,1.0,2.0]"), std::string::npos);
  EXPECT_NE(write_meta_compact(meta, true).find("\\u003c/script>"),
            std::string::npos);
}

}  // namespace
}  // namespace velk
