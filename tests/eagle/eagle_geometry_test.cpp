// Rotation codes, package placement and the path texts of arcs, polygons and
// circles.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "eagle/eagle_geometry.h"

namespace velk::eagle {
namespace {

TEST(EagleRotation, ReadsCodes) {
  struct Case {
    const char* code;
    bool mirrored;
    double angle;
  } cases[] = {
      {"R90", false, 90},
      {"MR180", true, 180},
      {"SR45", false, 45},
      {"MSR270", true, 270},
      {"R12.5", false, 12.5},
      {"R", false, 0},
      {"", false, 0},
      {"X", false, 0},
      {"R-90", false, -90},
      {"M", true, 0},
      {"SMR90", true, 90},
      // Not a number after the letters: the digits of the whole text.
      {"R9x0", false, 90},
      {"rot45", false, 45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Rotation r = read_rotation(c.code);
    EXPECT_EQ(r.mirrored, c.mirrored);
    EXPECT_DOUBLE_EQ(r.angle, c.angle);
  }
}

TEST(EaglePlacement, MirrorsRotatesMovesAndFlips) {
  struct Case {
    Placement p;
    double lx, ly;
    double x, y;
  } cases[] = {
      {{false, 0, 0, 0}, 1, 2, 1, -2},    // identity: y negated
      {{false, 10, 5, 0}, 1, 2, 11, -7},  // moved
      {{false, 0, 0, 90}, 1, 0, 0, -1},   // counter-clockwise: up on screen
      {{false, 10, 5, 90}, 1, 2, 8, -6},  //
      {{true, 0, 0, 0}, 1, 2, -1, -2},    // mirrored in x before turning
      {{true, 10, 5, 90}, 1, 2, 8, -4},   //
      {{false, 0, 0, 180}, 1, 1, -1, 1},  //
      {{false, 0, 0, 45}, 1, 0, std::sqrt(0.5), -std::sqrt(0.5)},
  };
  for (const Case& c : cases) {
    Point got = place(c.p, c.lx, c.ly);
    EXPECT_NEAR(got.x, c.x, 1e-12);
    EXPECT_NEAR(got.y, c.y, 1e-12);
  }
}

TEST(EaglePaths, ArcPath) {
  struct Case {
    Point a, b;
    double k;
    const char* d;
  } cases[] = {
      // A signal wire (0,0)-(10,0) with curve 90: y negated, k = -curve.
      {{0, -0.0},
       {10, -0.0},
       -90,
       "M 0.0000 -0.0000 A 7.0711 7.0711 0 0 0 10.0000 -0.0000"},
      {{0, 0},
       {10, 0},
       90,
       "M 0.0000 0.0000 A 7.0711 7.0711 0 0 1 10.0000 0.0000"},
      // Half a circle: radius is half the chord.
      {{0, 0},
       {10, 0},
       180,
       "M 0.0000 0.0000 A 5.0000 5.0000 0 0 1 10.0000 0.0000"},
      // More than half a circle takes the large arc.
      {{0, 0},
       {10, 0},
       -270,
       "M 0.0000 0.0000 A 7.0711 7.0711 0 1 0 10.0000 0.0000"},
      // No sweep or no chord: a straight line.
      {{1, 2}, {3, 4}, 0, "M 1.0000 2.0000 L 3.0000 4.0000"},
      {{1, 2}, {3, 4}, 1e-10, "M 1.0000 2.0000 L 3.0000 4.0000"},
      {{1, 2}, {1, 2}, 90, "M 1.0000 2.0000 L 1.0000 2.0000"},
  };
  for (const Case& c : cases) EXPECT_EQ(arc_path(c.a, c.b, c.k), c.d);
}

TEST(EaglePaths, PolygonAndCirclePaths) {
  EXPECT_EQ(polygon_path({{0, 0}, {1, 0}, {1, -1}}),
            "M 0.0000 0.0000 L 1.0000 0.0000 L 1.0000 -1.0000 Z");
  EXPECT_EQ(circle_path({1, -2}, 0.5),
            "M 0.5000 -2.0000 A 0.5000 0.5000 0 1 0 1.5000 -2.0000 "
            "A 0.5000 0.5000 0 1 0 0.5000 -2.0000 Z");
}

}  // namespace
}  // namespace velk::eagle
