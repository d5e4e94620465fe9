/*
 * Checks board_view_box: the edge paths' points set the box, widened by 1 on every side, so an
 * outline from (0,0) to (100,80) gives -1,-1,102,82. Components and tracks outside a four-corner
 * outline do not count. With a one-point outline, component boxes and track end points are added.
 * Extent points widen the box, and an empty board frames a 0..10 square.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "pcb_render/board.h"

namespace velk {
namespace {

// EXPECT_DOUBLE_EQ allows only a few ULPs, so each expected value must be exactly reachable, such
// as 100 + 2 = 102.
void expect_view_box(const ViewBox& vb, double x, double y, double w,
                     double h) {
  EXPECT_DOUBLE_EQ(vb.x, x);
  EXPECT_DOUBLE_EQ(vb.y, y);
  EXPECT_DOUBLE_EQ(vb.width, w);
  EXPECT_DOUBLE_EQ(vb.height, h);
}

Component component_at(double x0, double y0, double x1, double y1) {
  Component c;
  c.bbox = {x0, y0, x1, y1};
  return c;
}

TEST(BoardViewBox, OutlineAloneFramesTheBoard) {
  Board board;
  board.edge.push_back(
      GfxPath{"M 0.000 0.000 L 100.000 0.000 L 100.000 80.000 "
              "L 0.000 80.000 Z",
              0.1, false});
  board.components.push_back(component_at(-50, -50, 500, 500));
  board.tracks.push_back(Track{"F.Cu", -30, -30, 300, 300, 0.2, 1});
  expect_view_box(board_view_box(board), -1, -1, 102, 82);
}

TEST(BoardViewBox, EmptyBoard) {
  expect_view_box(board_view_box(Board{}), -1, -1, 12, 12);
}

TEST(BoardViewBox, OnePointOutlineAddsComponentsAndTracks) {
  Board board;
  board.edge.push_back(GfxPath{"M 5 5", 0, false});
  board.components.push_back(component_at(10, 10, 20, 30));
  board.tracks.push_back(Track{"F.Cu", 0, 40, 1, 1, 0.2, 0});
  // x spans 0 (track start) to 20 (component), y spans 1 (track end) to 40, giving -1, 0, 22, 41;
  // the track's 0.2 width does not widen it.
  expect_view_box(board_view_box(board), -1, 0, 22, 41);
}

TEST(BoardViewBox, ArcEndPointsAndBadNumbersDoNotCount) {
  Board board;
  // Only the M point of an arc-only path counts; "1.2.3" makes its pair
  // unparsable while the rest of the path still counts.
  board.edge.push_back(GfxPath{"M 0 0 A 5 5 0 0 1 50 50", 0, false});
  board.edge.push_back(GfxPath{"M 1.2.3 7 L 20,10", 0, false});
  expect_view_box(board_view_box(board), -1, -1, 22, 12);
}

TEST(BoardViewBox, ExtentPointsWidenAndNaNIsIgnored) {
  Board board;
  board.edge.push_back(GfxPath{"M 0 0 L 10 10", 0, false});
  board.extent_points.push_back({-5, 2});
  board.extent_points.push_back({NAN, 100});
  board.extent_points.push_back({3, NAN});
  // Each axis is checked separately: {NAN, 100} drops only its x, so y still reaches 100. The
  // result is x -6..11 and y -1..101.
  expect_view_box(board_view_box(board), -6, -1, 17, 102);
}

}  // namespace
}  // namespace velk
