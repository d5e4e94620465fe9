// The board outline from the board record (Board6): its vertex list with
// straight and arc segments becomes the one edge path, and a record that
// does not describe a closed shape leaves the mechanical layer choice in
// charge.
#include <gtest/gtest.h>

#include "altium/altium_import.h"
#include "altium_fixtures.h"
#include "pcb_render/board.h"

namespace velk {
namespace {

using namespace altium::testing;

// A copper track and a rectangle on mechanical layer 57 that frames it: the
// layer that becomes the edge when the board record gives no outline.
std::vector<std::pair<std::string, std::string>> board_with(
    std::optional<std::string> board_record) {
  std::string tracks = binary_record(track_payload(1, 0, 1, 1, 4, 4, 0.2));
  for (auto [x0, y0, x1, y1] :
       {std::array{0., 0., 5., 0.}, std::array{5., 0., 5., 5.},
        std::array{5., 5., 0., 5.}, std::array{0., 5., 0., 0.}}) {
    tracks += binary_record(track_payload(57, 0, x0, y0, x1, y1, 0.1));
  }
  std::vector<std::pair<std::string, std::string>> streams = {
      {"Tracks6", tracks}};
  if (board_record) {
    streams.emplace_back("Board6", property_record(*board_record));
  }
  return streams;
}

Board import(std::optional<std::string> board_record) {
  Result<Board> result =
      import_altium_board(compound_file(board_with(std::move(board_record))));
  EXPECT_TRUE(result.ok());
  return result.ok() ? std::move(result).value() : Board{};
}

TEST(BoardRecordOutline, StraightAndArcSegmentsGiveTheExactPath) {
  struct Case {
    const char* name;
    std::string record;
    std::string d;
    double min_x, min_y, max_x, max_y;  // the edge's extent, y down
  };
  const Case cases[] = {
      // A quarter-turn pair of straight sides, then a half-circle bulging
      // to x = 15 walked from its start (the vertex is at SA), closed back
      // to the start; lengths in mm, mil and lower-case keys.
      {"forward arc",
       "|RECORD=Board|SELECTION=FALSE|KIND0=0|VX0=0mm|VY0=0mm|VX1=10mm|"
       "VY1=0mm|KIND2=1|VX2=10mm|VY2=0mm|CX2=10mm|CY2=5mm|R2=5mm|"
       "SA2= 2.70000000000000E+0002|EA2= 9.00000000000000E+0001|KIND3=0|"
       "vx3=0mil|vy3=393.7007874mil|VX4=0mm|VY4=0mm|",
       "M 0.0000 -0.0000 L 10.0000 -0.0000 L 10.0000 0.0000 A 5.0000 5.0000 "
       "0 0 0 10.0000 -10.0000 L 0.0000 -10.0000 L 0.0000 -0.0000 Z",
       0, -10, 15, 0},
      // The vertex sits at the arc's end (EA): the arc is walked backwards
      // (sweep flag 1); its 320 degrees take the large flag.
      {"reversed arc",
       "|VX0=-12mm|VY0=0mm|KIND1=1|VX1=-9.4mm|VY1=3.4mm|CX1=0mm|CY1=0mm|"
       "R1=10mm|SA1=200|EA1=160|VX2=-12mm|VY2=0mm|",
       "M -12.0000 -0.0000 L -9.3969 -3.4202 A 10.0000 10.0000 0 1 1 "
       "-9.3969 3.4202 L -12.0000 -0.0000 Z",
       -12, -10, 10, 10},
      // Start and end angle equal: a whole circle, as two halves; a circle
      // needs no third vertex.
      {"full circle",
       "|KIND0=1|VX0=10mm|VY0=0mm|CX0=0mm|CY0=0mm|R0=10mm|SA0=0|EA0=0|"
       "VX1=10mm|VY1=0mm|",
       "M 10.0000 -0.0000 A 10.0000 10.0000 0 1 0 -10.0000 -0.0000 A 10.0000 "
       "10.0000 0 1 0 10.0000 -0.0000 L 10.0000 -0.0000 Z",
       -10, -10, 10, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board board = import(c.record);
    ASSERT_EQ(board.edge.size(), 1u);
    EXPECT_EQ(board.edge[0].d, c.d);
    EXPECT_FALSE(board.edge[0].filled);
    EXPECT_GT(board.edge[0].width, 0);
    // The layer that would have been the outline is fabrication art.
    EXPECT_EQ(board.fab_front.size(), 4u);
    // The view box holds the arcs' bulges, not only the path's M/L points.
    ViewBox vb = board_view_box(board);
    EXPECT_NEAR(vb.x, c.min_x - 1, 1e-9);
    EXPECT_NEAR(vb.y, c.min_y - 1, 1e-9);
    EXPECT_NEAR(vb.x + vb.width, c.max_x + 1, 1e-9);
    EXPECT_NEAR(vb.y + vb.height, c.max_y + 1, 1e-9);
  }
}

TEST(BoardRecordOutline, UnusableRecordsLeaveTheMechanicalLayerChoice) {
  const std::string square = "|VX0=0mm|VY0=0mm|VX1=5mm|VY1=0mm|VX2=5mm|";
  const std::optional<std::string> records[] = {
      std::nullopt,  // no Board6 stream
      "",            // a zero length ends the walk: no record
      "|RECORD=Board|LAYER1NAME=Top|",
      // Two vertices, and a gap in the numbering cutting the list to two.
      "|VX0=0mm|VY0=0mm|VX1=5mm|VY1=5mm|",
      "|VX0=0mm|VY0=0mm|VX1=5mm|VY1=5mm|VX3=0mm|VY3=5mm|",
      // Indexes far beyond the record or beyond 32 bits.
      "|VX0=0mm|VY0=0mm|VX1=5mm|VY1=5mm|VX4294967295=1mm|VY4294967295=1mm|",
      "|VX0=0mm|VY0=0mm|VX1=5mm|VY1=5mm|VX99999999999=1mm|VY99999999999=1|",
      // Coordinates that are not numbers, not finite or out of range.
      square + "VY2=abc|",
      square + "VY2=nan|",
      square + "VY2=infmil|",
      square + "VY2=1e300mil|",
      square + "VY2=300000mil|",
      square + "VY2=|",
      // Every vertex on one line: no area.
      "|VX0=0mm|VY0=0mm|VX1=5mm|VY1=0mm|VX2=9mm|VY2=0mm|",
      // Arc vertices with a bad kind, radius, centre or angle.
      square + "VY2=5mm|KIND2=round|",
      square + "VY2=5mm|KIND2=1|CX2=0mm|CY2=0mm|SA2=0|EA2=90|",
      square + "VY2=5mm|KIND2=1|CX2=0mm|CY2=0mm|R2=0mm|SA2=0|EA2=90|",
      square + "VY2=5mm|KIND2=1|CX2=0mm|CY2=0mm|R2=-2mm|SA2=0|EA2=90|",
      square + "VY2=5mm|KIND2=1|CX2=x|CY2=0mm|R2=2mm|SA2=0|EA2=90|",
      square + "VY2=5mm|KIND2=1|CX2=0mm|CY2=0mm|R2=2mm|SA2=nan|EA2=90|",
      square + "VY2=5mm|KIND2=1|CX2=0mm|CY2=0mm|R2=2mm|SA2=0|EA2=inf|",
  };
  for (const auto& record : records) {
    SCOPED_TRACE(record.value_or("(absent)"));
    Board board = import(record);
    ASSERT_EQ(board.edge.size(), 4u);
    EXPECT_EQ(board.edge[0].d, "M 0.0000 -0.0000 L 5.0000 -0.0000");
    EXPECT_TRUE(board.fab_front.empty());
    EXPECT_TRUE(board.extent_points.empty());
  }
}

}  // namespace
}  // namespace velk
