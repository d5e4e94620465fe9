// The per-stream decoders on hand-made streams: the byte layout of every
// primitive, its layer routing, units, orientation and net.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "altium/import_state.h"
#include "altium_fixtures.h"

namespace velk::altium {
namespace {

using namespace testing;

// Lengths pass through whole internal units (2.54e-6 mm) on disk.
constexpr double kUnit = 1e-5;

// A state with `count` nets, so that net indexes below it resolve.
ImportState with_nets(int count) {
  // Records named N0, N1, ... are decoded, so they become nets 1 to count under the numbering
  // checked below.
  std::string stream;
  for (int i = 0; i < count; ++i) {
    stream += property_record("|NAME=N" + std::to_string(i) + "|");
  }
  ImportState state;
  decode_nets(stream, state);
  return state;
}

// Nets are numbered from 1 in record order. The record without NAME still takes number 2, with an
// empty name, so the count is 3, not 2.
TEST(Nets, NumberedFromOneInRecordOrderWithEmptyNameWhenMissing) {
  ImportState state;
  decode_nets(property_record("|NAME=GND|") + property_record("|X=1|") +
                  property_record("|NAME=VCC|"),
              state);
  EXPECT_EQ(state.net_count, 3u);
  EXPECT_EQ(state.board.nets.at(1), "GND");
  EXPECT_EQ(state.board.nets.at(2), "");
  EXPECT_EQ(state.board.nets.at(3), "VCC");
}

// The last track_payload argument sets the payload length. The 32-byte record yields nothing and
// the 33-byte one is read. Its net index 1, with two nets, resolves to net 2.
TEST(Tracks, PayloadOf32BytesIsIgnoredAnd33IsRead) {
  ImportState state = with_nets(2);
  decode_tracks(binary_record(track_payload(1, 0, 1, 2, 3, 4, 0.25, 32)) +
                    binary_record(track_payload(1, 1, 1, 2, 3, 4, 0.25, 33)),
                state);
  ASSERT_EQ(state.board.tracks.size(), 1u);
  const Track& t = state.board.tracks[0];
  EXPECT_EQ(t.layer, "F.Cu");
  EXPECT_NEAR(t.x1, 1, kUnit);
  EXPECT_NEAR(t.y1, -2, kUnit);  // y-up on disk, y-down in the board
  EXPECT_NEAR(t.x2, 3, kUnit);
  EXPECT_NEAR(t.y2, -4, kUnit);
  EXPECT_NEAR(t.width, 0.25, kUnit);
  EXPECT_EQ(t.net, 2u);
}

TEST(Tracks, RoutedByLayerWithNetRule) {
  ImportState state = with_nets(3);
  std::string stream;
  struct Case {
    uint8_t layer;
    uint16_t net;
  };
  // Layer routing traced by the asserts: 74 gives F.Cu, 5 In.Cu and 32 B.Cu. 33 goes to front
  // silk, 34 to back silk and 57 to the mechanical list, while 40 is dropped. Nets: index 0 is net
  // 1, and 0xFFFF and the out-of-range index 3 both give 0.
  for (Case c : {Case{74, 0}, Case{5, 0xFFFF}, Case{32, 3}, Case{33, 0},
                 Case{34, 0}, Case{57, 0}, Case{40, 0}}) {
    stream += binary_record(track_payload(c.layer, c.net, 0, 0, 10, -5, 0.2));
  }
  decode_tracks(stream, state);
  ASSERT_EQ(state.board.tracks.size(), 3u);
  EXPECT_EQ(state.board.tracks[0].layer, "F.Cu");  // layer 74
  EXPECT_EQ(state.board.tracks[0].net, 1u);        // index 0 is net 1
  EXPECT_EQ(state.board.tracks[1].layer, "In.Cu");
  EXPECT_EQ(state.board.tracks[1].net, 0u);  // 0xFFFF: no net
  EXPECT_EQ(state.board.tracks[2].layer, "B.Cu");
  EXPECT_EQ(state.board.tracks[2].net, 0u);  // index equal to the net count
  ASSERT_EQ(state.board.silk_front.size(), 1u);
  // Silk is a path with four decimals and y negated, so the disk end (10, -5) prints as 10.0000
  // 5.0000 and y 0 prints as -0.0000.
  EXPECT_EQ(state.board.silk_front[0].d, "M 0.0000 -0.0000 L 10.0000 5.0000");
  EXPECT_NEAR(state.board.silk_front[0].width, 0.2, kUnit);
  EXPECT_FALSE(state.board.silk_front[0].filled);
  EXPECT_EQ(state.board.silk_back.size(), 1u);
  ASSERT_EQ(state.mechanical.size(), 1u);  // layer 57; layer 40 is dropped
  // The box is [min x, min y, max x, max y] in board coordinates. The ends (0, -0) and (10, 5)
  // give [0, -0, 10, 5].
  EXPECT_EQ(state.mechanical[0].layer, 57);
  EXPECT_NEAR(state.mechanical[0].box[0], 0, 1e-9);
  EXPECT_NEAR(state.mechanical[0].box[1], -0.0, 1e-9);
  EXPECT_NEAR(state.mechanical[0].box[2], 10, kUnit);
  EXPECT_NEAR(state.mechanical[0].box[3], 5, kUnit);
}

// Paths start at the start angle on the circle, with y negated, then use one SVG arc with sweep
// flag 0. The large-arc flag is 1 only for sweeps over 180 degrees, as with 0 to 270. Angles are
// taken modulo 360. -720 becomes 0 and -1000 becomes 80 (-1000 + 1080), so the end point is (10
// cos 80, -10 sin 80) = (1.7365, -9.8481).
TEST(Arcs, PathsForSweepsWrapAroundAndFullCircles) {
  struct Case {
    double start, end;
    std::string d;
  };
  const Case cases[] = {
      {0, 90, "M 10.0000 -0.0000 A 10.0000 10.0000 0 0 0 0.0000 -10.0000"},
      // Wraps through 0: a 20-degree sweep, small arc.
      {350, 10, "M 9.8481 1.7365 A 10.0000 10.0000 0 0 0 9.8481 -1.7365"},
      {0, 270, "M 10.0000 -0.0000 A 10.0000 10.0000 0 1 0 -0.0000 10.0000"},
      {-720, -1000,  // far outside one turn: still 80 degrees
       "M 10.0000 -0.0000 A 10.0000 10.0000 0 0 0 1.7365 -9.8481"},
  };
  for (const Case& c : cases) {
    ImportState state;
    decode_arcs(binary_record(arc_payload(1, 0, 0, 0, 10, c.start, c.end, 0.3)),
                state);
    ASSERT_EQ(state.board.arcs.size(), 1u) << c.start;
    EXPECT_EQ(state.board.arcs[0].d, c.d) << c.start << " " << c.end;
    EXPECT_EQ(state.board.arcs[0].layer, "F.Cu");
    EXPECT_NEAR(state.board.arcs[0].width, 0.3, kUnit);
  }
  // Equal angles, 450 against 90, and a 359.95-degree sweep all draw a full circle. It is two half
  // arcs from centre x minus r to centre x plus r and back, then Z. The centre (2, 2) becomes (2,
  // -2), so r = 10 gives x -8 and 12.
  const std::string circle =
      "M -8.0000 -2.0000 A 10.0000 10.0000 0 1 0 12.0000 -2.0000 "
      "A 10.0000 10.0000 0 1 0 -8.0000 -2.0000 Z";
  for (auto [start, end] : {std::pair{45.0, 45.0}, std::pair{0.0, 359.95},
                            std::pair{90.0, 450.0}}) {
    ImportState state;
    decode_arcs(binary_record(arc_payload(32, 0, 2, 2, 10, start, end, 0.1)),
                state);
    ASSERT_EQ(state.board.arcs.size(), 1u);
    EXPECT_EQ(state.board.arcs[0].d, circle) << start << " " << end;
  }
}

TEST(Arcs, ShortPayloadsNonCopperLayersAndMechanicalBoxes) {
  ImportState state;
  std::string short_arc = arc_payload(1, 0, 0, 0, 10, 0, 90, 0.3);
  // A 44-byte arc payload is too short and yields no arc.
  short_arc.resize(44);
  decode_arcs(binary_record(short_arc) +
                  binary_record(arc_payload(34, 0, 0, 0, 1, 0, 90, 0.1)) +
                  // A quarter arc on a mechanical layer still boxes the
                  // whole circle.
                  binary_record(arc_payload(60, 0, 5, 5, 2, 0, 90, 0.1)),
              state);
  EXPECT_TRUE(state.board.arcs.empty());
  EXPECT_EQ(state.board.silk_back.size(), 1u);
  ASSERT_EQ(state.mechanical.size(), 1u);
  const auto& box = state.mechanical[0].box;
  // The layer-60 arc is centred at (5, 5) with radius 2. In board coordinates the centre is (5,
  // -5), so the box spans 3 to 7 in x and -7 to -3 in y, although only a quarter is drawn.
  EXPECT_NEAR(box[0], 3, kUnit);
  EXPECT_NEAR(box[1], -7, kUnit);
  EXPECT_NEAR(box[2], 7, kUnit);
  EXPECT_NEAR(box[3], -3, kUnit);
}

TEST(Vias, LayoutAndShortPayload) {
  ImportState state = with_nets(5);
  std::string short_via = via_payload(1, 1, 1, 1, 1);
  // The 28-byte via is dropped. The full via's net index 4, with five nets, gives net 5, and its y
  // is negated.
  short_via.resize(28);
  decode_vias(binary_record(via_payload(4, 1.5, 2.5, 0.6, 0.3)) +
                  binary_record(short_via),
              state);
  ASSERT_EQ(state.board.vias.size(), 1u);
  const Via& v = state.board.vias[0];
  EXPECT_NEAR(v.x, 1.5, kUnit);
  EXPECT_NEAR(v.y, -2.5, kUnit);
  EXPECT_NEAR(v.diameter, 0.6, kUnit);
  EXPECT_NEAR(v.drill, 0.3, kUnit);
  EXPECT_EQ(v.net, 5u);
}

TEST(Regions, VerticesAfterEmbeddedTextTakeTheNetOfTheirPolygon) {
  ImportState state = with_nets(8);
  decode_polygons(property_record("|NET=+5|") + property_record("|NET=-1|"),
                  state);
  // Polygon NET values are shifted by one: "+5" parses as 5 and gives net 6, while -1 gives 0, no
  // net.
  ASSERT_EQ(state.polygon_nets, (std::vector<uint32_t>{6, 0}));
  // 393700.787 internal units times 2.54e-6 mm is 1 mm, so this triangle has unit legs.
  const std::vector<std::pair<double, double>> square = {
      {0, 0}, {393700.787, 0}, {393700.787, 393700.787}};
  decode_regions(
      binary_record(region_payload(1, 0, "|KIND=0|NET=3|", square)) +
          binary_record(region_payload(2, 1, "", square)) +
          binary_record(region_payload(1, 9, "", square)) +  // no polygon 9
          binary_record(region_payload(57, 0, "", square)),  // not copper
      state);
  // The first region takes net 6 from polygon 0; its embedded NET=3 text is skipped before the
  // vertices. Layer 2 is In.Cu, and polygon 1 has net 0. Polygon 9 does not exist, so that region
  // gets net 0, and layer 57 gives no zone.
  ASSERT_EQ(state.board.zones.size(), 3u);
  const Zone& z = state.board.zones[0];
  // The three vertices close with Z without repeating the first one.
  EXPECT_EQ(z.d, "M 0.0000 -0.0000 L 1.0000 -0.0000 L 1.0000 -1.0000 Z");
  EXPECT_EQ(z.layer, "F.Cu");
  EXPECT_EQ(z.net, 6u);
  EXPECT_FALSE(z.outline_only);
  EXPECT_EQ(state.board.zones[1].layer, "In.Cu");
  EXPECT_EQ(state.board.zones[1].net, 0u);
  EXPECT_EQ(state.board.zones[2].net, 0u);
}

// None of these yields a zone. They are a region of two vertices, and a payload one byte short of
// its last vertex. Two more have the field at offset 18 or the vertex count at offset 22 set
// beyond the payload. The last is a bare 21-byte header.
TEST(Regions, ShortOrInconsistentPayloadsAreSkipped) {
  const std::vector<std::pair<double, double>> tri = {{0, 0}, {1, 0}, {1, 1}};
  std::string two = region_payload(1, 0, "", {{0, 0}, {1, 0}});
  std::string cut = region_payload(1, 0, "|A=1|", tri);
  cut.resize(cut.size() - 1);
  std::string text_too_long = region_payload(1, 0, "", tri);
  Payload(4).u32(0, 0xFFFFFFF0);  // (shows the field width)
  text_too_long.replace(18, 4, le_u32(0xFFFFFFF0));
  std::string count_too_big = region_payload(1, 0, "", tri);
  count_too_big.replace(22, 4, le_u32(0xFFFFFFFF));
  std::string header_only(21, '\x01');
  ImportState state;
  decode_regions(binary_record(two) + binary_record(cut) +
                     binary_record(text_too_long) +
                     binary_record(count_too_big) + binary_record(header_only),
                 state);
  EXPECT_TRUE(state.board.zones.empty());
}

// A layer-32 fill becomes a B.Cu rectangle zone. Its corners (1, 2) and (3, 4) are traced
// clockwise with y negated. The layer-33 fill and the 28-byte fill give no zone, and net index 0
// resolves to net 1.
TEST(Fills, RectangleZoneOnCopperOnly) {
  ImportState state = with_nets(1);
  std::string short_fill = fill_payload(1, 0, 0, 0, 1, 1);
  short_fill.resize(28);
  decode_fills(binary_record(fill_payload(32, 0, 1, 2, 3, 4)) +
                   binary_record(fill_payload(33, 0, 1, 2, 3, 4)) +
                   binary_record(short_fill),
               state);
  ASSERT_EQ(state.board.zones.size(), 1u);
  EXPECT_EQ(state.board.zones[0].d,
            "M 1.0000 -2.0000 L 3.0000 -2.0000 L 3.0000 -4.0000 "
            "L 1.0000 -4.0000 Z");
  EXPECT_EQ(state.board.zones[0].layer, "B.Cu");
  EXPECT_EQ(state.board.zones[0].net, 1u);
}

// Shape 1 is a circle when both sizes match and an oval otherwise. 2 is rect, 3 and 4 are
// roundrect, and 9 falls back to rect. A hole makes the pad thru_hole, and layer 32 puts it on
// side B. Rotation is negated, so 90 gives -90 and -360 gives 360, while 1000 and NaN read as 0.
TEST(Pads, GeometryShapeRotationKindSideAndName) {
  struct Case {
    PadSpec spec;
    std::string shape, kind;
    double rotation;
    char32_t side;
  };
  // Builds a default PadSpec and lets each case change only the fields it tests.
  auto pad = [](auto&& edit) {
    PadSpec p;
    edit(p);
    return p;
  };
  const Case cases[] = {
      {pad([](PadSpec& p) { p.shape = 1, p.size_x = p.size_y = 1.5; }),
       "circle", "smd", 0, U'F'},
      {pad([](PadSpec& p) { p.shape = 1, p.size_x = 1.5, p.size_y = 2; }),
       "oval", "smd", 0, U'F'},
      {pad([](PadSpec& p) { p.shape = 2, p.rotation = 90; }), "rect", "smd",
       -90, U'F'},
      {pad([](PadSpec& p) { p.shape = 3, p.rotation = 1000; }), "roundrect",
       "smd", 0, U'F'},
      {pad([](PadSpec& p) { p.shape = 4, p.hole = 0.8, p.layer = 32; }),
       "roundrect", "thru_hole", 0, U'B'},
      {pad([](PadSpec& p) { p.shape = 9, p.rotation = -360; }), "rect", "smd",
       360, U'F'},
      // Rotation is only read from a 60-byte geometry subrecord.
      {pad([](PadSpec& p) { p.rotation = 45, p.geometry_size = 59; }), "rect",
       "smd", 0, U'F'},
      {pad([](PadSpec& p) {
         p.rotation = std::numeric_limits<double>::quiet_NaN();
       }),
       "rect", "smd", 0, U'F'},
  };
  for (const Case& c : cases) {
    ImportState state;
    decode_pads(pad_record(c.spec), state);
    ASSERT_EQ(state.board.pads.size(), 1u);
    const Pad& p = state.board.pads[0];
    EXPECT_EQ(p.shape, c.shape);
    EXPECT_EQ(p.kind, c.kind);
    EXPECT_EQ(p.rotation, c.rotation) << c.spec.rotation;
    EXPECT_EQ(p.side, c.side);
  }

  // Net index 2, with three nets, gives net 3, and y 5 becomes -5. With no component set, the
  // reference stays empty.
  ImportState state = with_nets(3);
  PadSpec spec;
  spec.name = "A12";
  spec.net = 2;
  spec.x = 4;
  spec.y = 5;
  spec.size_x = 1.2;
  spec.size_y = 0.6;
  spec.hole = 0.4;
  decode_pads(pad_record(spec), state);
  const Pad& p = state.board.pads.at(0);
  EXPECT_EQ(p.name, "A12");
  EXPECT_EQ(p.net, 3u);
  EXPECT_NEAR(p.x, 4, kUnit);
  EXPECT_NEAR(p.y, -5, kUnit);
  EXPECT_NEAR(p.width, 1.2, kUnit);
  EXPECT_NEAR(p.height, 0.6, kUnit);
  EXPECT_NEAR(p.drill, 0.4, kUnit);
  EXPECT_EQ(p.reference, "");
}

// The pad with a 49-byte geometry subrecord is dropped, so four records give three pads. The
// name's first byte is its length: 9 over "AB" is capped at the two bytes present, and 1 over
// "XYZ" takes only "X".
TEST(Pads, ShortGeometryDropsThePadAndNameLengthIsBounded) {
  PadSpec short_geo;
  short_geo.geometry_size = 49;
  // Name subrecord whose length byte claims more than the subrecord holds.
  std::string geo = Payload(50).bytes();
  std::string stream = pad_record(short_geo) +
                       pad_stream_record(2, {"\x09"
                                             "AB",
                                             "", "", "", geo, ""}) +
                       pad_stream_record(2, {"\x01"
                                             "XYZ",
                                             "", "", "", geo, ""}) +
                       pad_stream_record(2, {"", "", "", "", geo, ""});
  ImportState state;
  decode_pads(stream, state);
  ASSERT_EQ(state.board.pads.size(), 3u);
  EXPECT_EQ(state.board.pads[0].name, "AB");
  EXPECT_EQ(state.board.pads[1].name, "X");
  EXPECT_EQ(state.board.pads[2].name, "");
}

TEST(Pads, NegativeSizesAreNoCopper) {
  // Mounting holes in real boards carry a copper size of -1 mm.
  PadSpec spec;
  // Negative sizes are read as width and height 0, and the hole still makes the pad thru_hole.
  spec.size_x = spec.size_y = -1;
  spec.hole = 1.1;
  ImportState state;
  decode_pads(pad_record(spec), state);
  ASSERT_EQ(state.board.pads.size(), 1u);
  EXPECT_EQ(state.board.pads[0].width, 0);
  EXPECT_EQ(state.board.pads[0].height, 0);
  EXPECT_EQ(state.board.pads[0].kind, "thru_hole");
}

// The pads' component index is the record order in Components6. U1 is record 0 and collects pads 0
// and 2, which are not adjacent. The third record collects pad 1. Index 7 has no record, and
// 0xFFFF is free, so neither pad gets a reference.
TEST(Components, ReferencesPositionsSidesAndTheirPads) {
  ImportState state;
  auto pad = [](uint16_t component, double x, double y, double w, double h) {
    PadSpec p;
    p.component = component;
    p.x = x, p.y = y, p.size_x = w, p.size_y = h;
    return pad_record(p);
  };
  // Pads of component 0 are not consecutive; one pad names component 7,
  // which does not exist, and one is free.
  decode_pads(pad(0, 1, 1, 1, 1) + pad(2, 0, 0, 1, 1) + pad(0, 4, 3, 2, 1) +
                  pad(7, 0, 0, 1, 1) + pad(0xFFFF, 0, 0, 1, 1),
              state);
  // SOURCEDESIGNATOR wins over NAME. 1000 mil is 25.4 mm, and Y 12.5 mm becomes -12.5. A bare
  // 254000 is internal units: 254000 times 2.54e-6 mm gives 0.64516, and Y -254000 becomes
  // +0.64516 once negated. LAYER "bottom" and "TOP" both resolve, to bottom and top.
  decode_components(
      property_record("|SOURCEDESIGNATOR=U1|NAME=ignored|X=1000mil|Y=12.5mm|"
                      "LAYER=bottom|COMMENT=STM32|PATTERN=LQFP48|") +
          property_record("|NAME=R5|X=254000|Y=-254000|LAYER=TOP|") +
          property_record("|X=0|") + property_record("|LAYER=|") +
          property_record("|COMMENT=no reference|"),
      state);
  const auto& comps = state.board.components;
  ASSERT_EQ(comps.size(), 5u);
  const Component& u1 = comps[0];
  EXPECT_EQ(u1.reference, "U1");
  EXPECT_EQ(u1.side, "bottom");
  EXPECT_EQ(u1.value, "STM32");
  EXPECT_EQ(u1.footprint, "LQFP48");
  EXPECT_NEAR(u1.x, 25.4, 1e-9);
  EXPECT_NEAR(u1.y, -12.5, 1e-9);
  // The box unions both pads. The pad at (1, 1), 1 by 1, spans x 0.5 to 1.5 and y -1.5 to -0.5.
  // The pad at (4, 3), 2 by 1, spans x 3 to 5 and y -3.5 to -2.5.
  EXPECT_EQ(u1.pad_count, 2u);
  EXPECT_NEAR(u1.bbox[0], 0.5, kUnit);   // first pad's left
  EXPECT_NEAR(u1.bbox[1], -3.5, kUnit);  // second pad's top (y negated)
  EXPECT_NEAR(u1.bbox[2], 5, kUnit);
  EXPECT_NEAR(u1.bbox[3], -0.5, kUnit);
  EXPECT_EQ(comps[1].reference, "R5");
  EXPECT_EQ(comps[1].side, "top");
  EXPECT_NEAR(comps[1].x, 0.64516, 1e-9);
  EXPECT_NEAR(comps[1].y, 0.64516, 1e-9);
  EXPECT_EQ(comps[1].pad_count, 0u);  // a padless component: the 1 mm box
  // The box is 0.5 mm either side of (0.64516, 0.64516).
  EXPECT_NEAR(comps[1].bbox[0], 0.14516, 1e-9);
  EXPECT_NEAR(comps[1].bbox[3], 1.14516, 1e-9);
  // Records without SOURCEDESIGNATOR or NAME get the reference C plus their record index.
  EXPECT_EQ(comps[2].reference, "C2");
  EXPECT_EQ(comps[2].pad_count, 1u);
  EXPECT_EQ(comps[3].reference, "C3");
  EXPECT_EQ(comps[4].reference, "C4");
  // mpn and lcsc stay empty; none of these properties fill them.
  EXPECT_TRUE(comps[0].mpn.empty() && comps[0].lcsc.empty());

  const auto& pads = state.board.pads;
  EXPECT_EQ(pads[0].reference, "U1");
  EXPECT_EQ(pads[1].reference, "C2");
  EXPECT_EQ(pads[2].reference, "U1");
  EXPECT_EQ(pads[3].reference, "");
  EXPECT_EQ(pads[4].reference, "");
}

// Mechanical layers as rectangles of four lines.
std::string rectangle(uint8_t layer, double x0, double y0, double x1,
                      double y1) {
  // Four lines around the corners (x0, y0), (x1, y0), (x1, y1), (x0, y1), so the layer holds four
  // drawings framing that box.
  return binary_record(track_payload(layer, 0, x0, y0, x1, y0, 0.1)) +
         binary_record(track_payload(layer, 0, x1, y0, x1, y1, 0.1)) +
         binary_record(track_payload(layer, 0, x1, y1, x0, y1, 0.1)) +
         binary_record(track_payload(layer, 0, x0, y1, x0, y0, 0.1));
}

struct Placed {
  size_t edge, fab;
};

// The copper is decoded ahead of the mechanical tracks into one state before placement. The result
// counts the paths that became edge and those left on front fab.
Placed place(const std::string& mechanical, const std::string& copper) {
  ImportState state;
  decode_tracks(copper + mechanical, state);
  place_mechanical_drawings(state);
  return {state.board.edge.size(), state.board.fab_front.size()};
}

// The copper spans x 10 to 90 and y 10 to 70. Layers 60 and 61 both frame it, and 61 is smaller,
// so its four lines become the edge. Layer 62 frames nothing, and the eight lines of 60 and 62 go
// to front fab.
TEST(Outline, PicksTheSmallestLayerThatFramesTheCopper) {
  std::string copper = binary_record(track_payload(1, 0, 10, 10, 90, 70, 0.2));
  // Layer 60 is a wide frame, 61 the board outline, 62 a part outline inside.
  std::string layers = rectangle(60, -50, -50, 200, 200) +
                       rectangle(61, 0, 0, 100, 80) +
                       rectangle(62, 20, 20, 30, 30);
  Placed p = place(layers, copper);
  EXPECT_EQ(p.edge, 4u);
  EXPECT_EQ(p.fab, 8u);

  // The outline wins even when it is the wider of two that frame copper.
  ImportState state;
  // Layer 63 spans 0 to 100 by 0 to 80, and 64 is 1 mm larger on every side. The first edge path
  // is 63's first line, (0, 0) to (100, 0) with y negated.
  decode_tracks(
      copper + rectangle(63, 0, 0, 100, 80) + rectangle(64, -1, -1, 101, 81),
      state);
  place_mechanical_drawings(state);
  ASSERT_EQ(state.board.edge.size(), 4u);
  EXPECT_EQ(state.board.edge[0].d, "M 0.0000 -0.0000 L 100.0000 -0.0000");
}

TEST(Outline, ToleranceFallbackAndLargestFallback) {
  // The copper spans 0 to 100 by 0 to 80. In the second case, layer 61 is 40 by 40. Layer 62
  // unions two rectangles into 10 to 60, 50 by 50, so 62 is larger. Its eight lines become the
  // edge, and 61's four go to fab.
  std::string copper = binary_record(track_payload(1, 0, 0, 0, 100, 80, 0.2));
  // Copper pokes 1.5 mm out of layer 61 (within 2 mm); nothing holds it all.
  EXPECT_EQ(
      place(rectangle(61, 1.5, 1.5, 98.5, 78.5) + rectangle(62, 10, 10, 20, 20),
            copper)
          .edge,
      4u);
  // No layer comes within 2 mm: the largest candidate is the outline.
  Placed largest =
      place(rectangle(61, 10, 10, 50, 50) + rectangle(62, 10, 10, 20, 20) +
                rectangle(62, 30, 30, 60, 60),
            copper);
  EXPECT_EQ(largest.edge, 8u);
  EXPECT_EQ(largest.fab, 4u);
}

TEST(Outline, LayersWithFewDrawingsOrNoAreaAreNoCandidates) {
  std::string copper = binary_record(track_payload(1, 0, 10, 10, 20, 20, 0.2));
  std::string three = rectangle(61, 0, 0, 100, 80);
  // All four records have the same size, so three quarters of the bytes is exactly three records.
  three.resize(three.size() / 4 * 3);  // three of the four lines
  Placed p = place(three, copper);
  EXPECT_EQ(p.edge, 0u);
  EXPECT_EQ(p.fab, 3u);
  // Four drawings on one vertical line: a box with no width.
  std::string flat;
  // Four segments on x = 5 make a box of zero width, which gives no candidate.
  for (int i = 0; i < 4; ++i) {
    flat += binary_record(track_payload(61, 0, 5, i, 5, i + 1, 0.1));
  }
  EXPECT_EQ(place(flat, copper).edge, 0u);
  // Without copper any candidate frames it; the smallest wins.
  EXPECT_EQ(place(rectangle(61, 0, 0, 100, 80) + rectangle(62, 0, 0, 5, 5) +
                      rectangle(62, 0, 0, 5, 5),
                  "")
                .edge,
            8u);
}

}  // namespace
}  // namespace velk::altium
