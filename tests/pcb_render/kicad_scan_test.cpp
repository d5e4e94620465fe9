// The KiCad board scan on small hand-written boards: what each kind of item
// becomes, the net rules, the path-data formats and the silkscreen texts.
#include "pcb_render/kicad_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <set>
#include <string>

#include "pcb_render/kicad_geometry.h"
#include "pcb_render/kicad_nets.h"
#include "pcb_render/kicad_text.h"
#include "support/random_text.h"

namespace velk {
namespace {

// The mask id of a text element ("ko{k}"); -1 when there is none.
long mask_id(const std::string& element) {
  // regex_search takes the first "mask id=\"ko<digits>\"" in the element and m[1] holds only the
  // digits; std::stol throws std::out_of_range if they do not fit a long. The pattern is compiled
  // once because it is static.
  std::smatch m;
  static const std::regex re("mask id=\"ko([0-9]+)\"");
  if (!std::regex_search(element, m, re)) return -1;
  return std::stol(m[1]);
}

// `element` with its mask id replaced by `id`, for exact comparisons.
std::string with_mask_id(const std::string& element, long id) {
  // Every "ko" followed by digits is rewritten, so the mask definition and its url(#koN) reference
  // both get the same id. With id 5, both ko0 in the expected text become ko5.
  static const std::regex re("ko[0-9]+");
  return std::regex_replace(element, re, "ko" + std::to_string(id));
}

// A segment with no width clause still gets a width, and its bare (net 3) is read as the number 3.
TEST(KicadScan, SegmentWithDefaults) {
  Board b = scan_kicad_board(
      "(kicad_pcb (segment (start 0 0) (end 1 0) (layer \"F.Cu\") (net 3)))");
  ASSERT_EQ(b.tracks.size(), 1u);
  const Track& t = b.tracks[0];
  EXPECT_EQ(t.layer, "F.Cu");
  EXPECT_EQ(t.x1, 0);
  EXPECT_EQ(t.y1, 0);
  EXPECT_EQ(t.x2, 1);
  EXPECT_EQ(t.y2, 0);
  EXPECT_DOUBLE_EQ(t.width, 0.15);
  EXPECT_EQ(t.net, 3u);
}

// Only the second segment has both start and end. The arc lacks mid and the first via lacks at, so
// both are dropped, while the word blind between via and its clauses does not stop the third.
TEST(KicadScan, ItemsNeedTheirRequiredClauses) {
  Board b = scan_kicad_board(
      "(segment (start 0 0) (layer \"F.Cu\"))"         // no end
      "(segment (start 1 2) (end 3 4) (width 1.2.3))"  // width reads 0
      "(segments (start 0 0) (end 1 1))"               // another keyword
      "(arc (start 0 0) (end 1 1))"                    // no mid
      "(via (size 0.8))"                               // no at
      "(via blind (at 5 6) (size 0.8) (drill 0.4) (net 2))"
      "(via (at 7 8))");
  ASSERT_EQ(b.tracks.size(), 1u);
  // The kept segment has no layer or net clause, and its width "1.2.3" has two dots, so it reads
  // as empty, 0 and 0.
  EXPECT_EQ(b.tracks[0].layer, "");
  EXPECT_EQ(b.tracks[0].width, 0);
  EXPECT_EQ(b.tracks[0].net, 0u);
  EXPECT_TRUE(b.arcs.empty());
  ASSERT_EQ(b.vias.size(), 2u);
  EXPECT_EQ(b.vias[0].x, 5);
  EXPECT_DOUBLE_EQ(b.vias[0].diameter, 0.8);
  EXPECT_DOUBLE_EQ(b.vias[0].drill, 0.4);
  EXPECT_EQ(b.vias[0].net, 2u);
  // A via that gives only its position gets the default diameter 0.6 and drill 0.3.
  EXPECT_DOUBLE_EQ(b.vias[1].diameter, 0.6);
  EXPECT_DOUBLE_EQ(b.vias[1].drill, 0.3);
}

// Number 1 is declared twice, escaped names are declared for 2 to 4, and 99999999999 is declared
// with a name.
TEST(KicadScan, NetTableFromDeclarations) {
  Board b = scan_kicad_board(
      "(kicad_pcb (net 0 \"\") (net 1 \"GND\") (net 1 \"OTHER\")"
      " (net 2 \"A{slash}B\") (net 3 \"X{tab}Y\") (net 4 \"{lt}n{gt}\")"
      " (net 99999999999 \"HUGE\")"
      " (segment (start 0 0) (end 1 0) (net 1 \"GND\"))"
      " (segment (start 0 0) (end 1 0) (net 99999999999))"
      " (segment (start 0 0) (end 1 0) (net 2) (net 4 \"x\")))");
  // Net 0 is declared with an empty name, and that empty name is stored as it is.
  EXPECT_EQ(b.nets.at(0), "");
  EXPECT_EQ(b.nets.at(1), "GND");  // the first declaration wins
  EXPECT_EQ(b.nets.at(2), "A/B");
  EXPECT_EQ(b.nets.at(3), "X Y");
  EXPECT_EQ(b.nets.at(4), "<n>");
  ASSERT_EQ(b.tracks.size(), 3u);
  EXPECT_EQ(b.tracks[0].net, 1u);
  // 99999999999 is above 4294967295, the largest 32-bit unsigned value, so the track gets 0 rather
  // than a wrapped number.
  EXPECT_EQ(b.tracks[1].net, 0u);  // does not fit 32 bits
  EXPECT_EQ(b.tracks[2].net, 2u);  // a bare number beats a declaration
}

// With no declarations, names are numbered from 1 in the order first seen. GND gets 1 and VCC gets
// 2, the second GND reuses 1, and A/B gets 3. The segment without a net clause gets 0.
TEST(KicadScan, NetsByNameOnly) {
  Board b = scan_kicad_board(
      "(kicad_pcb"
      " (segment (start 0 0) (end 1 0) (net \"GND\"))"
      " (segment (start 0 0) (end 1 0) (net \"VCC\"))"
      " (segment (start 0 0) (end 1 0) (net \"GND\"))"
      " (segment (start 0 0) (end 1 0) (net \"A{slash}B\"))"
      " (segment (start 0 0) (end 1 0)))");
  ASSERT_EQ(b.tracks.size(), 5u);
  EXPECT_EQ(b.tracks[0].net, 1u);
  EXPECT_EQ(b.tracks[1].net, 2u);
  EXPECT_EQ(b.tracks[2].net, 1u);
  EXPECT_EQ(b.tracks[3].net, 3u);
  EXPECT_EQ(b.tracks[4].net, 0u);
  // Three entries only: no entry for 0 is added when nothing declares it.
  EXPECT_EQ(b.nets.size(), 3u);
  EXPECT_EQ(b.nets.at(1), "GND");
  EXPECT_EQ(b.nets.at(2), "VCC");
  EXPECT_EQ(b.nets.at(3), "A/B");
}

// The name-only clause must not overwrite the declared number's name. The track still ends up on
// 1, and the table keeps "DECLARED".
TEST(KicadScan, NameOnlyNetsDoNotReplaceDeclaredNumbers) {
  Board b = scan_kicad_board(
      "(net 1 \"DECLARED\") (segment (start 0 0) (end 1 0) (net \"NAMED\"))");
  EXPECT_EQ(b.nets.at(1), "DECLARED");
  EXPECT_EQ(b.tracks.at(0).net, 1u);
}

// Each known braced name is replaced by its character.
TEST(KicadScan, EscapesAreUndoneInOrder) {
  EXPECT_EQ(undo_kicad_escapes("{slash}{backslash}{colon}{dblquote}{lt}{gt}"
                               "{tab}"),
            "/\\:\"<> ");
  // Only the inner {slash} is a known name, so the outer braces stay as literal text.
  EXPECT_EQ(undo_kicad_escapes("{{slash}}"), "{/}");
  EXPECT_EQ(undo_kicad_escapes("plain"), "plain");
}

// The arc keyword must match exactly: "arcs" is ignored, so two arcs come out of three clauses.
TEST(KicadScan, ArcsAndCollinearArcs) {
  Board b = scan_kicad_board(
      "(arc (start 0 0) (mid 1 1) (end 2 0) (width 0.2) (layer \"B.Cu\")"
      " (net 5))"
      "(arc (start 0 0) (mid 1 0) (end 2 0))"
      "(arcs (start 0 0) (mid 1 1) (end 2 0))");
  ASSERT_EQ(b.arcs.size(), 2u);
  // The circle through (0,0), (1,1) and (2,0) has centre (1,0) and radius 1, hence "A 1.000
  // 1.000". Both flags are 0 for this turning direction.
  EXPECT_EQ(b.arcs[0].d, "M 0.000 0.000 A 1.000 1.000 0 0 0 2.000 0.000");
  EXPECT_EQ(b.arcs[0].layer, "B.Cu");
  EXPECT_DOUBLE_EQ(b.arcs[0].width, 0.2);
  EXPECT_EQ(b.arcs[0].net, 5u);
  // A middle point on the line from start to end gives no circle, so the arc is written as a
  // straight L segment.
  EXPECT_EQ(b.arcs[1].d, "M 0.000 0.000 L 2.000 0.000");
  EXPECT_DOUBLE_EQ(b.arcs[1].width, 0.15);
}

// Coordinates are written with three decimals and no space after M or L. A closed path ends in "
// Z", and an open one ends with a trailing space.
TEST(KicadScan, PathBuilders) {
  EXPECT_EQ(polygon_path({{0, 0}, {1, 0}, {1, 1}}, true),
            "M0.000 0.000 L1.000 0.000 L1.000 1.000 Z");
  EXPECT_EQ(polygon_path({{-0.5, 2}, {3, 4}}, false),
            "M-0.500 2.000 L3.000 4.000 ");
  // Sweep 1 for the other turning direction; the large-arc flag stays 0
  // even for an arc over more than half a circle.
  EXPECT_EQ(arc_path({0, 0}, {1, -1}, {2, 0}),
            "M 0.000 0.000 A 1.000 1.000 0 0 1 2.000 0.000");
  // From (1,0) through (0,1) to (0,-1) the arc covers three quarters of the unit circle.
  EXPECT_EQ(arc_path({1, 0}, {0, 1}, {0, -1}),
            "M 1.000 0.000 A 1.000 1.000 0 0 1 0.000 -1.000");
}

// Zone paths are written straight from the point texts; they must be the
// path of the parsed points, whichever way each clause takes (the common
// form, numbers the text cannot round, clauses the pattern rejects, the
// batches they are gathered in).
TEST(KicadScan, XyPolygonPathEqualsThePathOfTheParsedPoints) {
  // The pieces mix well-formed points with unroundable numbers, malformed or extra-argument
  // clauses, loose brackets, whitespace and an xy nested inside another clause.
  const std::vector<std::string> pieces = {"(xy 1.5 2.25)",
                                           "(xy -0.0005 7)",
                                           "(xy 1.2.3 4)",
                                           "(xy 12345678901234567 1)",
                                           "(xy 150.661892 152.474853)",
                                           "\n        ",
                                           " ",
                                           "(xy 1 2 3)",
                                           "(xy",
                                           ")",
                                           "(xy .5 5.)",
                                           "(xy 0.0625 -999.99951)",
                                           "(arc (xy 1 1))",
                                           "x"};
  // The fixed seed makes the 3000 generated texts the same on every run, so a failure can be
  // reproduced.
  std::mt19937 rng(2024);
  for (int round = 0; round < 3000; ++round) {
    // Each round's text is built by random_text from the pieces, with 800 as its limit.
    std::string text = testing::random_text(rng, pieces, 800);
    std::vector<Point> points = all_xy_points(text);
    std::string path;
    // The return value is the number of points written, and it must match the independent parse by
    // all_xy_points.
    ASSERT_EQ(append_xy_polygon_path(path, text), points.size());
    // A text with no points must leave the path empty, not write a lone "Z". The text is printed
    // on failure so the case can be replayed.
    ASSERT_EQ(path, points.empty() ? "" : polygon_path(points, true)) << text;
  }
}

// Each case maps a local point by its placement, which holds x, y and angle in degrees. Local (x,
// y) turns into (y, -x) at 90 degrees before the offset is added: (1,0) becomes (0,-1), then
// (10,19).
TEST(KicadScan, PlacePoint) {
  struct Case {
    Point local;
    Placement place;
    Point want;
  } cases[] = {
      {{1, 0}, {10, 20, 0}, {11, 20}},
      {{1, 0}, {10, 20, 90}, {10, 19}},  // counter-clockwise on screen
      {{0, 1}, {10, 20, 90}, {11, 20}},
      {{1, 2}, {0, 0, 180}, {-1, -2}},
      {{1, 0}, {0, 0, 5e-7}, {1, 0}},  // below 1e-6 degrees: not rotated
  };
  for (const Case& c : cases) {
    Point p = place_point(c.local, c.place);
    // The tolerance absorbs cos(90 degrees) not being exactly 0 in double arithmetic.
    EXPECT_NEAR(p.x, c.want.x, 1e-12) << c.place.angle;
    EXPECT_NEAR(p.y, c.want.y, 1e-12) << c.place.angle;
  }
  // Exact zero shows the rotation is skipped outright. A real turn of 5e-7 degrees would give y of
  // about 8.7e-9.
  EXPECT_EQ(place_point({1, 0}, {0, 0, 5e-7}).y, 0);
}

// A missing text and any malformed number give 0, and a leading or trailing dot is accepted.
TEST(KicadScan, ParseNumber) {
  EXPECT_EQ(parse_number(std::nullopt), 0);
  EXPECT_EQ(parse_number("1.5"), 1.5);
  EXPECT_EQ(parse_number("-.5"), -0.5);
  EXPECT_EQ(parse_number("5."), 5);
  EXPECT_EQ(parse_number("1.2.3"), 0);
  EXPECT_EQ(parse_number("."), 0);
  EXPECT_EQ(parse_number("-"), 0);
  // Four hundred nines overflow a double; the result is infinity, not the 0 used for malformed
  // text.
  EXPECT_EQ(parse_number(std::string(400, '9')),
            std::numeric_limits<double>::infinity());
}

// The first zone has both a polygon and filled polygons. Its one entry comes from the three-point
// filled_polygon and takes that polygon's own B.Cu layer instead of the zone's F.Cu.
TEST(KicadScan, ZonesFilledOrOutline) {
  Board b = scan_kicad_board(
      "(zone (net 1) (net_name \"GND\") (layer \"F.Cu\")"
      "  (polygon (pts (xy 0 0) (xy 9 0) (xy 9 9) (xy 0 9)))"
      "  (filled_polygon (layer \"B.Cu\") (pts (xy 1 1) (xy 2 1) (xy 2 2)))"
      "  (filled_polygon (pts (xy 1 1) (xy 2 1))))"  // two points: none
      "(zone (net 2) (layer \"In1.Cu\")"
      "  (polygon (pts (xy 0 0) (xy 5 0) (xy 5 5))))"
      "(zone (net 3) (layers \"F.Cu\" \"B.Cu\")"
      "  (polygon (pts (xy 0 0) (xy 5 0) (xy 5 5))))");
  ASSERT_EQ(b.zones.size(), 3u);
  EXPECT_EQ(b.zones[0].d, "M1.000 1.000 L2.000 1.000 L2.000 2.000 Z");
  EXPECT_EQ(b.zones[0].layer, "B.Cu");
  EXPECT_EQ(b.zones[0].net, 1u);
  // The second zone has only an outline polygon, so its entry is marked outline_only with the
  // outline's path.
  EXPECT_FALSE(b.zones[0].outline_only);
  EXPECT_EQ(b.zones[1].d, "M0.000 0.000 L5.000 0.000 L5.000 5.000 Z");
  EXPECT_EQ(b.zones[1].layer, "In1.Cu");
  EXPECT_TRUE(b.zones[1].outline_only);
  EXPECT_EQ(b.zones[2].layer, "");  // several layers: none named
  EXPECT_EQ(b.zones[2].net, 3u);
}

// The arc clause nested in the polygon's points comes out as a board arc with no layer. The
// Edge.Cuts polygon itself adds nothing to the outline.
TEST(KicadScan, ArcInsideAPolygonIsACopperArc) {
  Board b = scan_kicad_board(
      "(gr_poly (pts (xy 0 0) (arc (start 0 0) (mid 1 1) (end 2 0)) (xy 2 2))"
      " (layer \"Edge.Cuts\"))");
  ASSERT_EQ(b.arcs.size(), 1u);
  EXPECT_EQ(b.arcs[0].layer, "");
  EXPECT_TRUE(b.edge.empty());
}

// Only the Edge.Cuts line and arc reach edge; the Edge.Cuts rect and circle do not. The courtyard
// line does not reach courtyard_front.
TEST(KicadScan, BoardGraphicsRouting) {
  Board b = scan_kicad_board(
      "(gr_line (start 0 0) (end 100 0) (layer \"Edge.Cuts\") (width 0.05))"
      "(gr_line (start 0 0) (end 1 1) (layer \"F.SilkS\"))"
      "(gr_line (start 0 0) (end 1 1) (layer \"B.SilkS\"))"
      "(gr_line (start 0 0) (end 1 1) (layer \"F.Fab\"))"
      "(gr_line (start 0 0) (end 1 1) (layer \"B.Fab\"))"
      "(gr_line (start 0 0) (end 1 1) (layer \"F.CrtYd\"))"
      "(gr_line (start 0 0) (end 1 1) (layer \"Dwgs.User\"))"
      "(gr_line (start 0 0) (end 1 1))"
      "(gr_arc (start 0 0) (mid 1 1) (end 2 0) (layer \"Edge.Cuts\"))"
      "(gr_rect (start 0 0) (end 100 80) (layer \"Edge.Cuts\"))"
      "(gr_circle (center 0 0) (end 1 0) (layer \"Edge.Cuts\"))");
  ASSERT_EQ(b.edge.size(), 2u);
  EXPECT_EQ(b.edge[0].d, "M 0.000 0.000 L 100.000 0.000");
  EXPECT_DOUBLE_EQ(b.edge[0].width, 0.05);
  EXPECT_FALSE(b.edge[0].filled);
  EXPECT_EQ(b.edge[1].d, "M 0.000 0.000 A 1.000 1.000 0 0 0 2.000 0.000");
  // The edge arc has no width clause, so it gets 0.1, while the line keeps its own 0.05.
  EXPECT_DOUBLE_EQ(b.edge[1].width, 0.1);
  EXPECT_EQ(b.silk_front.size(), 1u);
  EXPECT_EQ(b.silk_back.size(), 1u);
  EXPECT_EQ(b.fab_front.size(), 1u);
  EXPECT_EQ(b.fab_back.size(), 1u);
  EXPECT_TRUE(b.courtyard_front.empty());
}

// With the rectangle outline skipped, the box comes from the segment alone and grows by 1 on each
// side. x from 10 to 20 becomes 9 with width 12, and y from 10 to 30 becomes 9 with height 22.
TEST(KicadScan, RectangleOutlineLeavesExtentToComponents) {
  Board b = scan_kicad_board(
      "(gr_rect (start 0 0) (end 100 80) (layer \"Edge.Cuts\"))"
      "(segment (start 10 10) (end 20 30) (width 0.2))");
  EXPECT_TRUE(b.edge.empty());
  ViewBox vb = board_view_box(b);
  EXPECT_EQ(vb.x, 9);
  EXPECT_EQ(vb.y, 9);
  EXPECT_EQ(vb.width, 12);
  EXPECT_EQ(vb.height, 22);
}

// A front footprint at (10,20) turned 90 degrees. It has four properties, graphics on silk,
// copper, courtyard and fab, four fp_text items and four pads, one of them nameless.
constexpr const char* kResistor =
    "(footprint \"Resistor_SMD:R_0603\" (layer \"F.Cu\") (at 10 20 90)"
    "  (property \"Reference\" \"R1\" (at 0 -1.5 90) (layer \"F.SilkS\"))"
    "  (property \"Value\" \"10k\" (at 0 1.5 90) (layer \"F.Fab\"))"
    "  (property \"mpn\" \"RC0603FR-0710KL\")"
    "  (property \"JLCPCB\" \"C25804\")"
    "  (fp_line (start -1 0) (end 1 0) (layer \"F.SilkS\") (width 0.2))"
    "  (fp_line (start -1 1) (end 1 1) (layer \"F.Cu\"))"
    "  (fp_rect (start -1 -1) (end 1 1) (layer \"F.CrtYd\"))"
    "  (fp_poly (pts (xy 0 0) (xy 1 0) (xy 1 1)) (layer \"F.SilkS\"))"
    "  (fp_poly (pts (xy 0 0) (xy 1 0)) (layer \"F.Fab\"))"
    "  (fp_poly (pts (xy 0 0)) (layer \"F.Fab\"))"
    "  (fp_circle (center 0 0) (end 0.5 0) (layer \"F.Fab\"))"
    "  (fp_arc (start 0 0) (mid 1 1) (end 2 0) (layer \"F.Fab\"))"
    "  (fp_text reference \"${REFERENCE}\" (at 0 -1.5 90) (layer \"F.SilkS\")"
    "    (effects (font (size 1 1))))"
    "  (fp_text value \"hidden\" (at 0 0) (layer \"F.SilkS\") hide (hide yes))"
    "  (fp_text user \"   \" (at 0 0) (layer \"F.SilkS\"))"
    "  (fp_text user \"fab\" (at 0 0) (layer \"F.Fab\"))"
    "  (pad \"1\" smd roundrect (at -0.8 0 90) (size 0.8 0.9)"
    "    (layers \"F.Cu\") (net 1 \"VCC\"))"
    "  (pad \"2\" smd roundrect (at 0.8 0 90) (size 0.8 0.9) (net 2))"
    "  (pad \"\" np_thru_hole circle (at 0 0) (size 1 1) (drill 1))"
    "  (pad \"3\" thru_hole oval (at 0 2) (size 1 2) (drill oval 0.5 1)))";

TEST(KicadScan, Footprint) {
  Board b = scan_kicad_board(std::string("(kicad_pcb ") + kResistor + ")");
  ASSERT_EQ(b.components.size(), 1u);
  const Component& c = b.components[0];
  EXPECT_EQ(c.reference, "R1");
  EXPECT_EQ(c.value, "10k");
  EXPECT_EQ(c.footprint, "Resistor_SMD:R_0603");
  // The footprint's F.Cu layer makes the component "top".
  EXPECT_EQ(c.side, "top");
  EXPECT_EQ(c.mpn, "RC0603FR-0710KL");
  // mpn and lcsc are read from the two extra properties by their property names.
  EXPECT_EQ(c.lcsc, "C25804");
  EXPECT_EQ(c.x, 10);
  EXPECT_EQ(c.y, 20);
  EXPECT_EQ(c.pad_count, 3u);  // the nameless pad is skipped

  ASSERT_EQ(b.pads.size(), 3u);
  const Pad& p1 = b.pads[0];
  EXPECT_EQ(p1.reference, "R1");
  EXPECT_EQ(p1.name, "1");
  EXPECT_EQ(p1.kind, "smd");
  EXPECT_EQ(p1.shape, "roundrect");
  // (-0.8, 0) turned by 90 degrees counter-clockwise: (0, 0.8).
  EXPECT_NEAR(p1.x, 10, 1e-12);
  EXPECT_NEAR(p1.y, 20.8, 1e-12);
  EXPECT_EQ(p1.rotation, 90);  // the pad's own angle, not added to
  EXPECT_DOUBLE_EQ(p1.width, 0.8);
  EXPECT_DOUBLE_EQ(p1.height, 0.9);
  EXPECT_EQ(p1.drill, 0);
  EXPECT_EQ(p1.side, U'F');
  EXPECT_EQ(p1.net, 1u);
  EXPECT_EQ(b.pads[1].net, 2u);
  EXPECT_EQ(b.pads[2].kind, "thru_hole");
  EXPECT_EQ(b.pads[2].drill, 0);  // an oval drill reads 0
  // The box grows by the full pad size around each placed centre: pads at
  // (10, 20.8) and (10, 19.2) sized 0.8 x 0.9, and (12, 20) sized 1 x 2.
  EXPECT_NEAR(c.bbox[0], 10 - 0.8, 1e-9);
  EXPECT_NEAR(c.bbox[1], 20 - 2, 1e-9);
  EXPECT_NEAR(c.bbox[2], 12 + 1, 1e-9);
  EXPECT_NEAR(c.bbox[3], 20 + 2, 1e-9);

  // Lines on copper are dropped; the line's width is read, the rest 0.12.
  ASSERT_EQ(b.silk_front.size(), 2u);
  // The line's local ends (-1,0) and (1,0) turn to (0,1) and (0,-1), then shift to (10,21) and
  // (10,19).
  EXPECT_EQ(b.silk_front[0].d, "M 10.000 21.000 L 10.000 19.000");
  EXPECT_DOUBLE_EQ(b.silk_front[0].width, 0.2);
  // The second silk entry is the three-point fp_poly.
  EXPECT_TRUE(b.silk_front[1].filled);  // a silkscreen polygon
  ASSERT_EQ(b.courtyard_front.size(), 1u);
  // The rectangle is an open five-point path through its placed corners and back to the first.
  // Local (-1,-1) turns to (-1,1), which is (9,21) on the board.
  EXPECT_EQ(b.courtyard_front[0].d,
            "M9.000 21.000 L9.000 19.000 L11.000 19.000 L11.000 21.000 "
            "L9.000 21.000 ");
  EXPECT_DOUBLE_EQ(b.courtyard_front[0].width, 0.12);
  // The one-point fp_poly gives nothing.
  ASSERT_EQ(b.fab_front.size(), 3u);  // two-point poly, circle, arc
  EXPECT_FALSE(b.fab_front[0].filled);
  // The circle is drawn as two half arcs with large-arc flag 1. It starts at the centre minus the
  // radius: 10 - 0.5 = 9.5.
  EXPECT_EQ(b.fab_front[1].d,
            "M 9.500 20.000 A 0.500 0.500 0 1 0 10.500 20.000 A 0.500 0.500 "
            "0 1 0 9.500 20.000");

  // Only the fp_text on silkscreen is drawn, with the reference filled in;
  // property texts are not drawn.
  ASSERT_EQ(b.texts_front.size(), 1u);
  // The "${REFERENCE}" text is drawn as R1. The hidden value text, the whitespace-only text and
  // the fab text do not appear among front texts.
  EXPECT_NE(b.texts_front[0].find(">R1</tspan>"), std::string::npos);
  // The text's local (0,-1.5) turns to (-1.5,0), giving (8.5,20). The 90 degrees appear negated in
  // the SVG rotate.
  EXPECT_NE(b.texts_front[0].find("rotate(-90.00 8.500 20.000)"),
            std::string::npos);
}

// KiCad 6 and 7 keep reference and value as fp_text, not as properties; a
// property, where present, still wins.
TEST(KicadScan, ReferenceAndValueFromFootprintTexts) {
  // The first footprint has no properties, so reference and value come from its fp_text items, and
  // its pad takes that reference. The second has a Reference property, an fp_text reference and no
  // value.
  Board b = scan_kicad_board(
      "(footprint \"Lib:C\" (layer \"F.Cu\") (at 1 2)"
      " (fp_text user \"note\" (at 0 0) (layer \"F.Fab\"))"
      " (fp_text value \"100n\" (at 0 1) (layer \"F.Fab\"))"
      " (fp_text reference \"C7\" (at 0 -1) (layer \"F.SilkS\"))"
      " (pad \"1\" smd rect (at 0 0) (size 1 1)))"
      "(footprint \"Lib:R\" (at 1 2) (property \"Reference\" \"R2\")"
      " (fp_text reference \"R9\" (at 0 -1) (layer \"F.SilkS\")))");
  ASSERT_EQ(b.components.size(), 2u);
  EXPECT_EQ(b.components[0].reference, "C7");
  EXPECT_EQ(b.components[0].value, "100n");
  EXPECT_EQ(b.pads.at(0).reference, "C7");
  EXPECT_EQ(b.components[1].reference, "R2");
  EXPECT_EQ(b.components[1].value, "");
}

// A footprint on B.Cu sends a line drawn on F.Fab to fab_back. An unquoted pad name 1 is accepted.
TEST(KicadScan, BackFootprintPutsEverythingOnTheBack) {
  Board b = scan_kicad_board(
      "(footprint \"X\" (layer \"B.Cu\") (at 1 2)"
      " (property \"Reference\" \"U1\")"
      " (fp_line (start 0 0) (end 1 0) (layer \"F.Fab\"))"
      " (fp_text reference \"U1\" (at 0 0) (layer \"B.SilkS\"))"
      " (pad 1 smd rect (at 0 0) (size 1 1)))");
  ASSERT_EQ(b.components.size(), 1u);
  EXPECT_EQ(b.components[0].side, "bottom");
  EXPECT_EQ(b.pads.at(0).side, U'B');
  EXPECT_EQ(b.fab_back.size(), 1u);
  EXPECT_TRUE(b.fab_front.empty());
  EXPECT_EQ(b.texts_back.size(), 1u);
  // The mirror is about the text's x: at x 1 the translate is 2 * 1 = 2, so scale(-1 1) maps 1
  // back onto 1.
  EXPECT_NE(b.texts_back[0].find("translate(2.000 0) scale(-1 1) rotate("),
            std::string::npos);
}

// The footprint without at is dropped together with its silk line. The module block adds no
// component, pad or silk line.
TEST(KicadScan, FootprintsWithoutPositionOrPads) {
  Board b = scan_kicad_board(
      "(footprint \"Lib:NoAt\" (layer \"F.Cu\") (fp_line (start 0 0)"
      " (end 1 0) (layer \"F.SilkS\")))"
      "(footprint \"Lib:Logo\" (at 5 6))"
      "(module \"Old\" (layer \"F.Cu\") (at 1 1)"
      " (pad 1 smd rect (at 0 0) (size 1 1))"
      " (fp_line (start 0 0) (end 1 0) (layer \"F.SilkS\")))");
  ASSERT_EQ(b.components.size(), 1u);
  const Component& c = b.components[0];
  EXPECT_EQ(c.footprint, "Lib:Logo");  // the library id stands in
  EXPECT_EQ(c.pad_count, 0u);
  // With no pads, the box is 1 by 1 around the position (5, 6): 5 ± 0.5 and 6 ± 0.5.
  EXPECT_EQ(c.bbox, (std::array<double, 4>{4.5, 5.5, 5.5, 6.5}));
  EXPECT_TRUE(b.pads.empty());
  EXPECT_TRUE(b.silk_front.empty());
}

TEST(KicadScan, FootprintItemsStayOutOfTheBoardText) {
  // A footprint's own zone and arc are not board items; the same blocks
  // outside the footprint are.
  std::string zone =
      "(zone (net 1) (layer \"F.Cu\") (polygon (pts (xy 0 0)"
      " (xy 1 0) (xy 1 1))))";
  std::string arc = "(arc (start 0 0) (mid 1 1) (end 2 0))";
  Board b = scan_kicad_board("(footprint \"X\" (at 0 0) " + zone + arc + ")" +
                             zone + arc);
  // One zone and one arc each: only the copies outside the footprint count.
  EXPECT_EQ(b.zones.size(), 1u);
  EXPECT_EQ(b.arcs.size(), 1u);
  EXPECT_EQ(b.components.size(), 1u);
}

// Of the seven texts, three are drawn. The hidden, copper-layer, empty and positionless ones are
// dropped, and the knockout one lands in texts_back.
TEST(KicadScan, BoardTexts) {
  Board b = scan_kicad_board(
      "(gr_text \"LEFT\" (at 1 2 30) (layer \"F.SilkS\")"
      "  (effects (font (size 1.5 2) (bold yes)) (justify left)))"
      "(gr_text \"RIGHT\" (at 1 2) (layer \"B.SilkS\" knockout)"
      "  (effects (justify right mirror)))"
      "(gr_text \"MID\" (at 1 2) (layer \"F.SilkS\") (effects (justify)))"
      "(gr_text \"HIDDEN\" (at 1 2) (layer \"F.SilkS\") (hide yes))"
      "(gr_text \"COPPER\" (at 1 2) (layer \"F.Cu\"))"
      "(gr_text \"\" (at 1 2) (layer \"F.SilkS\"))"
      "(gr_text \"NOAT\" (layer \"F.SilkS\"))");
  ASSERT_EQ(b.texts_front.size(), 2u);
  ASSERT_EQ(b.texts_back.size(), 1u);
  const std::string& left = b.texts_front[0];
  EXPECT_NE(left.find("text-anchor=\"start\""), std::string::npos);
  // The size clause gives 1.5 then 2, and the font size follows the second value.
  EXPECT_NE(left.find("font-size=\"2.100\""), std::string::npos);  // 2 * 1.05
  EXPECT_NE(left.find("font-weight=\"700\""), std::string::npos);
  // The 30-degree angle is written negated and turns about the text's own position.
  EXPECT_NE(left.find("rotate(-30.00 1.000 2.000)"), std::string::npos);
  EXPECT_NE(b.texts_back[0].find("text-anchor=\"end\""), std::string::npos);
  EXPECT_NE(b.texts_back[0].find("fill=\"#c8ccd2\""), std::string::npos);
  EXPECT_NE(b.texts_front[1].find("text-anchor=\"middle\""), std::string::npos);
}

// A default SilkText gives a font size of 1.050. The plate is centred on (10,20): 10 - 1.575 / 2 =
// 9.213 and 20 - 1.344 / 2 = 19.328. Inside the mask the white plate shows and the black text is
// cut out, so the visible rect has the text knocked out of it.
TEST(KicadScan, TextElementExactly) {
  SilkText t;
  t.text = "R1";
  t.x = 10;
  t.y = 20;
  std::string got = silk_text_element(t);
  // The id depends on how many elements were made earlier in the process, so it is read back
  // instead of assumed.
  long k = mask_id(got);
  ASSERT_GE(k, 0);
  const std::string want =
      "<g transform=\"rotate(-0.00 10.000 20.000)\" "
      "style=\"pointer-events:none\"><mask id=\"ko0\" "
      "maskContentUnits=\"userSpaceOnUse\"><rect x=\"9.213\" y=\"19.328\" "
      "width=\"1.575\" height=\"1.344\" rx=\"0.231\" fill=\"#fff\"/><text "
      "x=\"10.000\" y=\"20.000\" text-anchor=\"middle\" "
      "dominant-baseline=\"central\" font-size=\"1.050\" "
      "font-weight=\"600\" fill=\"#000\" "
      "font-family=\"ui-sans-serif,system-ui,sans-serif\"><tspan "
      "x=\"10.000\" dy=\"-0.000\">R1</tspan></text></mask><rect x=\"9.213\" "
      "y=\"19.328\" width=\"1.575\" height=\"1.344\" rx=\"0.231\" "
      "fill=\"#ffffff\" mask=\"url(#ko0)\"/></g>";
  EXPECT_EQ(got, with_mask_id(want, k));
  // The first element of a process is ko0.
  EXPECT_EQ(silk_text_element_with_id(t, 0), want);
}

TEST(KicadScan, TextElementLinesAndMarkup) {
  SilkText t;
  t.text = "A<&>\\n\"B\"";
  t.size = 1;
  // In the source, "\\n" is a backslash and an n, which the element treats as a line break. The
  // markup characters must come out as entities.
  std::string got = silk_text_element_with_id(t, 7);
  // fs = 1.05, lh = 1.176; two lines: first dy = -0.588, then lh.
  EXPECT_NE(got.find("<tspan x=\"0.000\" dy=\"-0.588\">A&lt;&amp;&gt;</tspan>"
                     "<tspan x=\"0.000\" dy=\"1.176\">&quot;B&quot;</tspan>"),
            std::string::npos)
      << got;
  EXPECT_EQ(got.find("<&>"), std::string::npos);
  // Plate: four characters widest; height two lines plus the margin.
  EXPECT_NE(got.find("width=\"2.793\" height=\"2.520\""), std::string::npos)
      << got;
  // Characters, not bytes, set the width: "äö" is two wide.
  t.text = "\xC3\xA4\xC3\xB6";
  // Four bytes of UTF-8 are two characters, so the width equals the two-character "R1" plate's
  // 1.575.
  got = silk_text_element_with_id(t, 8);
  EXPECT_NE(got.find("width=\"1.575\""), std::string::npos) << got;
  // Tiny texts keep a legible minimum size.
  t.size = 0.1;
  // 0.1 * 1.05 would be 0.105, so the size is raised to the 0.400 floor.
  got = silk_text_element_with_id(t, 9);
  EXPECT_NE(got.find("font-size=\"0.400\""), std::string::npos) << got;
}

// The front text comes before the back text in the board, which fixes their id order within a
// scan.
TEST(KicadScan, MaskIdsKeepCountingAcrossScans) {
  const std::string board =
      "(gr_text \"A\" (at 0 0) (layer \"F.SilkS\"))"
      "(footprint \"X\" (at 0 0) (fp_text reference \"B\" (at 0 0)"
      " (layer \"B.SilkS\")))";
  Board first = scan_kicad_board(board);
  Board second = scan_kicad_board(board);
  ASSERT_EQ(first.texts_front.size(), 1u);
  ASSERT_EQ(first.texts_back.size(), 1u);
  long a = mask_id(first.texts_front[0]);
  EXPECT_EQ(mask_id(first.texts_back[0]), a + 1);
  // The second scan continues from the first's counter instead of restarting, so ids never repeat
  // within a process.
  EXPECT_EQ(mask_id(second.texts_front[0]), a + 2);
  EXPECT_EQ(mask_id(second.texts_back[0]), a + 3);
}

}  // namespace
}  // namespace velk
