// Whole imports from compound files written with libgsf's own writer: the
// stream paths, the order in which streams refer to each other, and the two
// importer errors.
#include <gtest/gtest.h>

#include "altium/altium_import.h"
#include "altium_fixtures.h"

namespace velk {
namespace {

using namespace altium::testing;

// A small board touching every stream: two nets, a copper track, a silk
// arc, a via, a polygon with its region, a fill, two pads of one component
// and a free pad, and a four-line outline on mechanical layer 57.
std::vector<std::pair<std::string, std::string>> small_board() {
  std::string tracks = binary_record(track_payload(1, 1, 2, -2, 8, -2, 0.25));
  for (auto [x0, y0, x1, y1] :
       {std::array{0., 0., 10., 0.}, std::array{10., 0., 10., -8.},
        std::array{10., -8., 0., -8.}, std::array{0., -8., 0., 0.}}) {
    tracks += binary_record(track_payload(57, 0, x0, y0, x1, y1, 0.1));
  }
  PadSpec a, b, free_pad;
  a.component = b.component = 0;
  a.name = "1", b.name = "2", free_pad.name = "MH";
  a.x = 2, a.y = -2, b.x = 8, b.y = -2, free_pad.x = 5, free_pad.y = -5;
  a.net = 0, b.net = 1;
  return {
      {"Nets6", property_record("|NAME=GND|") + property_record("|NAME=VCC|")},
      {"Tracks6", tracks},
      {"Arcs6", binary_record(arc_payload(33, 0, 5, -4, 1, 0, 180, 0.15))},
      {"Vias6", binary_record(via_payload(1, 5, -3, 0.6, 0.3))},
      {"Polygons6", property_record("|NET=1|")},
      {"Regions6", binary_record(region_payload(
                       32, 0, "|A=B|",
                       {{0, 0}, {393700.787, 0}, {393700.787, -393700.787}}))},
      {"Fills6", binary_record(fill_payload(1, 0, 1, -6, 2, -7))},
      {"Pads6", pad_record(a) + pad_record(b) + pad_record(free_pad)},
      {"Components6",
       property_record("|SOURCEDESIGNATOR=J1|X=5mm|Y=-2mm|PATTERN=HDR2|")},
      // Streams the importer must leave alone.
      {"Board6", property_record("|LAYER1NAME=Top|")},
      {"Texts6", binary_record(std::string(40, '\x01'))},
  };
}

TEST(Container, ImportsEveryStreamOfACompoundFile) {
  Result<Board> result = import_altium_board(compound_file(small_board()));
  ASSERT_TRUE(result.ok()) << result.error().outermost();
  const Board& b = result.value();
  ASSERT_EQ(b.nets.size(), 2u);
  EXPECT_EQ(b.nets.at(2), "VCC");
  ASSERT_EQ(b.tracks.size(), 1u);
  EXPECT_EQ(b.tracks[0].net, 2u);
  EXPECT_EQ(b.silk_front.size(), 1u);
  ASSERT_EQ(b.vias.size(), 1u);
  EXPECT_EQ(b.vias[0].net, 2u);
  ASSERT_EQ(b.zones.size(), 2u);
  EXPECT_EQ(b.zones[0].layer, "B.Cu");
  EXPECT_EQ(b.zones[0].net, 2u);  // from its polygon
  EXPECT_EQ(b.zones[1].layer, "F.Cu");
  ASSERT_EQ(b.pads.size(), 3u);
  EXPECT_EQ(b.pads[0].reference, "J1");
  EXPECT_EQ(b.pads[0].net, 1u);
  EXPECT_EQ(b.pads[1].reference, "J1");
  EXPECT_EQ(b.pads[2].reference, "");
  ASSERT_EQ(b.components.size(), 1u);
  EXPECT_EQ(b.components[0].pad_count, 2u);
  EXPECT_EQ(b.components[0].footprint, "HDR2");
  EXPECT_EQ(b.edge.size(), 4u);
  EXPECT_TRUE(b.fab_front.empty());
  EXPECT_TRUE(b.texts_front.empty() && b.courtyard_front.empty() &&
              b.fab_back.empty() && b.extent_points.empty());
  ViewBox vb = board_view_box(b);
  EXPECT_NEAR(vb.x, -1, 1e-5);
  EXPECT_NEAR(vb.width, 12, 1e-5);
  EXPECT_NEAR(vb.height, 10, 1e-5);
}

TEST(Container, MissingStreamsAreSkipped) {
  // Only pads: nets resolve to 0, no component claims them.
  PadSpec pad;
  pad.net = 0;
  Result<Board> result =
      import_altium_board(compound_file({{"Pads6", pad_record(pad)}}));
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.value().pads.size(), 1u);
  EXPECT_EQ(result.value().pads[0].net, 0u);
  EXPECT_TRUE(result.value().nets.empty());
}

TEST(Container, Errors) {
  const std::string signature = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
  struct Case {
    std::string bytes;
    std::string error_prefix;
  };
  std::string truncated = compound_file(small_board());
  truncated.resize(700);
  const Case cases[] = {
      {signature + std::string(600, '\0'),
       "altium .PcbDoc: not a compound file ("},
      {"not a compound file at all", "altium .PcbDoc: not a compound file ("},
      {truncated, "altium .PcbDoc: not a compound file ("},
      {compound_file({}), "altium .PcbDoc: no primitives decoded"},
      // Vias, arcs, regions and fills alone do not make a board.
      {compound_file(
           {{"Vias6", binary_record(via_payload(0, 1, 1, 1, 0.5))},
            {"Arcs6", binary_record(arc_payload(1, 0, 0, 0, 1, 0, 90, 1))},
            {"Fills6", binary_record(fill_payload(1, 0, 0, 0, 1, 1))},
            {"Components6", ""}}),
       "altium .PcbDoc: no primitives decoded"},
  };
  for (const Case& c : cases) {
    Result<Board> result = import_altium_board(c.bytes);
    ASSERT_FALSE(result.ok());
    const std::string& message = result.error().outermost();
    EXPECT_EQ(message.substr(0, c.error_prefix.size()), c.error_prefix)
        << message;
    if (c.error_prefix.back() == '(') {
      EXPECT_GT(message.size(), c.error_prefix.size() + 1) << message;
      EXPECT_EQ(message.back(), ')');
    }
  }
}

}  // namespace
}  // namespace velk
