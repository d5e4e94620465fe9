// Importing small Eagle documents: signals and their copper, board drawings,
// placed packages (pads, mirrored drawings, keep-outs), NAME/VALUE labels and
// the errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "eagle/eagle_import.h"

namespace velk {
namespace {

// A board document around `board_body` with one library "L".
std::string document(std::string_view packages, std::string_view board_body) {
  // The header mirrors a saved board (XML declaration, DOCTYPE, version attribute), and every
  // test's packages go into the one library "L", which elements must name to find them.
  std::string s =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<!DOCTYPE eagle SYSTEM \"eagle.dtd\">\n"
      "<eagle version=\"9.6.2\"><drawing><board>"
      "<libraries><library name=\"L\"><packages>";
  s += packages;
  s += "</packages></library></libraries>";
  s += board_body;
  s += "</board></drawing></eagle>";
  return s;
}

// A failed import records a test failure but returns an empty Board, so the caller keeps running
// and its own checks fail instead of reading a missing value.
Board import_ok(const std::string& text) {
  Result<Board> r = import_eagle_board(text);
  EXPECT_TRUE(r.ok()) << r.error().outermost();
  return r.ok() ? std::move(r).value() : Board{};
}

TEST(EagleImport, SignalsGiveNetsTracksArcsViasAndZones) {
  Board b = import_ok(document("", R"(
    <signals>
      <signal name="GND">
        <contactref element="R1" pad="1"/>
        <wire x1="0" y1="0" x2="10" y2="0" width="0.25" layer="1"/>
        <wire x1="0" y1="0" x2="10" y2="0" width="0.3" layer="16" curve="90"/>
        <wire x1="0" y1="1" x2="1" y2="1" width="0.2" layer="2"/>
        <wire x1="0" y1="0" x2="1" y2="1" width="0.2" layer="19"/>
        <wire x1="0" y1="0" x2="1" y2="1" width="0.2" layer="20"/>
        <via x="1" y="2" extent="1-16" drill="0.6"/>
        <polygon width="0.2" layer="1">
          <vertex x="0" y="0"/><vertex x="1" y="0"/><vertex x="1" y="1" curve="30"/>
        </polygon>
        <polygon width="0.2" layer="16"><vertex x="0" y="0"/><vertex x="1" y="0"/></polygon>
        <polygon width="0.2" layer="21">
          <vertex x="0" y="0"/><vertex x="1" y="0"/><vertex x="1" y="1"/>
        </polygon>
      </signal>
      <signal name="VCC">
        <via x="0" y="0" drill="0.3" diameter="0.7"/>
      </signal>
      <signal/>
    </signals>)"));
  // The third signal has no name but still takes net 3, with an empty string as its name.
  EXPECT_EQ(b.nets.size(), 3u);
  EXPECT_EQ(b.nets[1], "GND");
  EXPECT_EQ(b.nets[2], "VCC");
  EXPECT_EQ(b.nets[3], "");

  // Signal wires on layers 19 and 20 are not copper and are dropped.
  ASSERT_EQ(b.tracks.size(), 2u);
  // Layer 1 maps to F.Cu, layer 16 to B.Cu and layer 2 to In.Cu.
  EXPECT_EQ(b.tracks[0].layer, "F.Cu");
  EXPECT_EQ(b.tracks[0].y1, 0.0);
  EXPECT_EQ(b.tracks[0].x2, 10.0);
  EXPECT_EQ(b.tracks[0].width, 0.25);
  EXPECT_EQ(b.tracks[0].net, 1u);
  EXPECT_EQ(b.tracks[1].layer, "In.Cu");
  // Board y is negated on import, so y1 = 1 becomes -1.
  EXPECT_EQ(b.tracks[1].y1, -1.0);

  ASSERT_EQ(b.arcs.size(), 1u);
  // Curve 90 reaches arc_path with y negated and k = -90; the radius is chord / (2 sin 45°) = 10 /
  // 1.4142 = 7.0711, with sweep flag 0.
  EXPECT_EQ(b.arcs[0].d,
            "M 0.0000 -0.0000 A 7.0711 7.0711 0 0 0 10.0000 -0.0000");
  EXPECT_EQ(b.arcs[0].layer, "B.Cu");
  EXPECT_EQ(b.arcs[0].width, 0.3);
  EXPECT_EQ(b.arcs[0].net, 1u);

  ASSERT_EQ(b.vias.size(), 2u);
  // The via at (1, 2) lands at (1, -2) after the y flip.
  EXPECT_EQ(b.vias[0].x, 1.0);
  EXPECT_EQ(b.vias[0].y, -2.0);
  EXPECT_DOUBLE_EQ(b.vias[0].diameter, 1.1);  // drill + 0.5 when not given
  EXPECT_EQ(b.vias[0].drill, 0.6);
  EXPECT_EQ(b.vias[1].diameter, 0.7);
  EXPECT_EQ(b.vias[1].net, 2u);

  // Two-vertex and non-copper signal polygons are skipped; curves ignored.
  ASSERT_EQ(b.zones.size(), 1u);
  EXPECT_EQ(b.zones[0].d,
            "M 0.0000 -0.0000 L 1.0000 -0.0000 L 1.0000 -1.0000 Z");
  EXPECT_EQ(b.zones[0].layer, "F.Cu");
  EXPECT_EQ(b.zones[0].net, 1u);
  // Copper zones from signal polygons are filled, not outlines.
  EXPECT_FALSE(b.zones[0].outline_only);
}

TEST(EagleImport, BoardDrawingsGoByLayer) {
  Board b = import_ok(document("", R"(
    <plain>
      <wire x1="0" y1="0" x2="100" y2="0" width="0" layer="20"/>
      <wire x1="0" y1="0" x2="0" y2="80" width="0.3" layer="20" curve="-90"/>
      <wire x1="0" y1="0" x2="1" y2="1" width="0.2" layer="1"/>
      <wire x1="0" y1="0" x2="1" y2="1" width="0.2" layer="99"/>
      <circle x="5" y="5" radius="1" width="0.1" layer="21"/>
      <rectangle x1="0" y1="0" x2="2" y2="1" layer="52" rot="R45"/>
      <polygon width="0" layer="22"><vertex x="0" y="0"/><vertex x="1" y="0"/><vertex x="0" y="1"/></polygon>
      <polygon width="0" layer="39"><vertex x="0" y="0"/><vertex x="1" y="0"/><vertex x="0" y="1"/></polygon>
      <text x="1" y="1" size="1" layer="21">hello</text>
      <hole x="1" y="1" drill="3"/>
    </plain>)"));
  // Only the two layer-20 wires become edge paths; the layer-1 and layer-99 plain wires produce
  // nothing, as the empty track list below confirms.
  ASSERT_EQ(b.edge.size(), 2u);
  EXPECT_EQ(b.edge[0].d, "M 0.0000 -0.0000 L 100.0000 -0.0000");
  EXPECT_EQ(b.edge[0].width, 0.05);  // thin wires are drawn 0.05 wide
  EXPECT_FALSE(b.edge[0].filled);
  // Curve -90 becomes k = +90; chord 80 gives radius 80 / (2 sin 45°) = 56.5685, with sweep flag
  // 1.
  EXPECT_EQ(b.edge[1].d,
            "M 0.0000 -0.0000 A 56.5685 56.5685 0 0 1 0.0000 -80.0000");
  ASSERT_EQ(b.silk_front.size(), 1u);
  // The layer-21 circle at (5, 5) with radius 1 becomes front silk drawn as two half arcs from x =
  // 4 to x = 6 and back, at y = -5.
  EXPECT_EQ(b.silk_front[0].d,
            "M 4.0000 -5.0000 A 1.0000 1.0000 0 1 0 6.0000 -5.0000 "
            "A 1.0000 1.0000 0 1 0 4.0000 -5.0000 Z");
  ASSERT_EQ(b.fab_back.size(), 1u);  // the rectangle's own rot is not read
  EXPECT_EQ(b.fab_back[0].d,
            "M 0.0000 -0.0000 L 2.0000 -0.0000 L 2.0000 -1.0000 "
            "L 0.0000 -1.0000 Z");
  // Rectangles are drawn filled with no stroke width.
  EXPECT_TRUE(b.fab_back[0].filled);
  EXPECT_EQ(b.fab_back[0].width, 0.0);
  ASSERT_EQ(b.silk_back.size(), 1u);
  // The layer-22 polygon goes to back silk and is filled, as the zero-width polygon it was drawn
  // as.
  EXPECT_TRUE(b.silk_back[0].filled);
  ASSERT_EQ(b.zones.size(), 1u);
  // The layer-39 polygon becomes a front keep-out zone with no net.
  EXPECT_EQ(b.zones[0].layer, "F.Keepout");
  EXPECT_EQ(b.zones[0].net, 0u);
  EXPECT_TRUE(b.tracks.empty());
  // The plain text on layer 21 and the hole add no text and no component.
  EXPECT_TRUE(b.texts_front.empty());
  EXPECT_TRUE(b.components.empty());
}

// One package with every kind of pad, placed by `rot`.
std::string pad_board(std::string_view rot, std::string_view pads) {
  // The package holds only the given pads, and the element places it at (10, 20) with the given
  // rotation code and value "V".
  std::string packages = "<package name=\"P\">";
  packages += pads;
  packages += "</package>";
  std::string body =
      "<elements><element name=\"U1\" library=\"L\" package=\"P\" value=\"V\" "
      "x=\"10\" y=\"20\" rot=\"";
  body += rot;
  body += "\"/></elements>";
  return document(packages, body);
}

TEST(EagleImport, ThroughHolePadSizesAndShapes) {
  struct Case {
    const char* attrs;
    const char* shape;
    double width, height;
  } cases[] = {
      {R"(drill="1.0")", "circle", 1.8, 1.8},
      {R"(drill="1.0" diameter="0")", "circle", 1.8, 1.8},
      {R"(drill="1.0" shape="long")", "oval", 3.6, 1.8},
      {R"(drill="1.0" diameter="2" shape="long")", "oval", 4, 2},
      {R"(drill="1.0" diameter="2" shape="offset")", "circle", 2, 2},
      {R"(drill="1.0" diameter="2" shape="round")", "circle", 2, 2},
      {R"(drill="1.0" diameter="2" shape="square")", "rect", 2, 2},
      {R"(drill="1.0" diameter="2" shape="octagon")", "roundrect", 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attrs);
    Board b = import_ok(pad_board(
        "R0",
        std::string("<pad name=\"1\" x=\"1\" y=\"0\" ") + c.attrs + "/>"));
    ASSERT_EQ(b.pads.size(), 1u);
    const Pad& p = b.pads[0];
    EXPECT_EQ(p.shape, c.shape);
    EXPECT_EQ(p.kind, "thru_hole");
    EXPECT_DOUBLE_EQ(p.width, c.width);
    EXPECT_DOUBLE_EQ(p.height, c.height);
    EXPECT_EQ(p.drill, 1.0);
    EXPECT_EQ(p.side, U'F');
    EXPECT_EQ(p.reference, "U1");
    EXPECT_EQ(p.name, "1");
    // Local (1, 0) is moved by the element at (10, 20) and y is negated, giving (11, -20).
    EXPECT_EQ(p.x, 11.0);
    EXPECT_EQ(p.y, -20.0);
  }
}

TEST(EagleImport, SmdSideShapeAndAngle) {
  struct Case {
    const char* rot;
    const char* smd_layer;
    const char* smd_rot;
    char32_t side;
    double rotation;  // counter-clockwise on screen, like the placement
  } cases[] = {
      {"R0", "1", "R0", U'F', 0},
      {"R0", "16", "R0", U'B', 0},
      {"MR90", "16", "R0", U'F', 90},
      {"MR90", "1", "R0", U'B', 90},
      {"R30", "1", "R15", U'F', 45},
      // The pad's own turn happens before the mirror and so runs backwards.
      {"MR30", "1", "R15", U'B', 15},
      {"SR45", "1", "R0", U'F', 45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.rot) + " layer " + c.smd_layer + " " +
                 c.smd_rot);
    Board b = import_ok(pad_board(
        c.rot, std::string("<smd name=\"A\" x=\"0\" y=\"0\" dx=\"2\" dy=\"1\" "
                           "roundness=\"25\" layer=\"") +
                   c.smd_layer + "\" rot=\"" + c.smd_rot + "\"/>"));
    ASSERT_EQ(b.pads.size(), 1u);
    EXPECT_EQ(b.pads[0].side, c.side);
    EXPECT_EQ(b.pads[0].kind, "smd");
    // Roundness 25 makes the SMD a roundrect, while the SMD without roundness below stays rect.
    EXPECT_EQ(b.pads[0].shape, "roundrect");
    EXPECT_EQ(b.pads[0].drill, 0.0);
    EXPECT_NEAR(b.pads[0].rotation, c.rotation, 1e-9);
  }
  Board square = import_ok(pad_board(
      "R0", R"(<smd name="A" x="0" y="0" dx="2" dy="1" layer="1"/>)"));
  EXPECT_EQ(square.pads[0].shape, "rect");
}

// The drawn angle of a pad must match where the placement puts its points:
// the local x axis of a pad turned by its own rot lands on the board at the
// pad's rotation (counter-clockwise on screen, y down).
TEST(EagleImport, PadAngleAgreesWithPlacedGeometry) {
  // Each placement draws a silk wire along a unit vector at 20° (cos 20° = 0.9397, sin 20° =
  // 0.3420) in package coordinates, the same direction as the pad's own R20.
  for (const char* rot : {"R0", "R30", "R135", "MR30", "MR135", "R270"}) {
    SCOPED_TRACE(rot);
    Board b = import_ok(pad_board(rot, R"(
        <smd name="A" x="0" y="0" dx="2" dy="1" layer="1" rot="R20"/>
        <wire x1="0" y1="0" x2="0.9397" y2="0.3420" width="0.1" layer="21"/>)"));
    ASSERT_EQ(b.pads.size(), 1u);
    // Mirrored placements move the layer-21 wire to back silk, so whichever list holds it is read.
    const std::vector<GfxPath>& silk =
        b.silk_front.empty() ? b.silk_back : b.silk_front;
    ASSERT_EQ(silk.size(), 1u);
    double x1, y1, x2, y2;
    ASSERT_EQ(std::sscanf(silk[0].d.c_str(), "M %lf %lf L %lf %lf", &x1, &y1,
                          &x2, &y2),
              4);
    // dy is negated because screen y points down, which makes the angle counter-clockwise on
    // screen like the pad rotation.
    double axis = std::atan2(-(y2 - y1), x2 - x1) * 180 / 3.14159265358979;
    // Adding 720 keeps fmod's argument positive for angle differences down to -720, and modulo 180
    // allows for a pad looking the same after a half turn; min folds results near 180 to near 0.
    double diff = std::fmod(b.pads[0].rotation - axis + 720.0, 180.0);
    EXPECT_NEAR(std::min(diff, 180 - diff), 0, 0.01);
  }
}

TEST(EagleImport, PadNetsComeFromContactRefs) {
  std::string packages =
      "<package name=\"P\"><smd name=\"1\" x=\"0\" y=\"0\" dx=\"1\" dy=\"1\" "
      "layer=\"1\"/><smd name=\"2\" x=\"2\" y=\"0\" dx=\"1\" dy=\"1\" "
      "layer=\"1\"/><smd name=\"3\" x=\"4\" y=\"0\" dx=\"1\" dy=\"1\" "
      "layer=\"1\"/></package>";
  Board b = import_ok(document(packages, R"(
    <elements><element name="U1" library="L" package="P" x="0" y="0"/></elements>
    <signals>
      <signal name="A"><contactref element="U1" pad="1"/><contactref element="U1" pad="2"/></signal>
      <signal name="B"><contactref element="U1" pad="2"/><contactref element="U2" pad="3"/></signal>
    </signals>)"));
  // Pad 3 is named only by a contactref of U2, which is not placed.
  ASSERT_EQ(b.pads.size(), 3u);
  EXPECT_EQ(b.pads[0].net, 1u);
  EXPECT_EQ(b.pads[1].net, 2u);  // the later signal wins
  EXPECT_EQ(b.pads[2].net, 0u);  // named by no contactref of U1
}

TEST(EagleImport, MirroredPackageDrawingsChangeSides) {
  std::string packages = R"(<package name="P">
      <circle x="0" y="0" radius="1" width="0.1" layer="21"/>
      <wire x1="0" y1="0" x2="1" y2="0" width="0.1" layer="22"/>
      <rectangle x1="0" y1="0" x2="1" y2="1" layer="51"/>
      <polygon width="0.1" layer="39"><vertex x="0" y="0"/><vertex x="1" y="0"/><vertex x="1" y="1"/></polygon>
      <wire x1="0" y1="0" x2="1" y2="0" width="0.1" layer="40"/>
      <wire x1="0" y1="0" x2="1" y2="0" width="0.1" layer="20"/>
      <wire x1="0" y1="0" x2="1" y2="0" width="0.1" layer="1"/>
    </package>)";
  // The same package is placed once plainly and once mirrored by MR0 to compare which lists each
  // drawing lands in.
  Board top = import_ok(document(
      packages,
      R"(<elements><element name="U1" library="L" package="P" x="5" y="5"/></elements>)"));
  Board bottom = import_ok(document(
      packages,
      R"(<elements><element name="U1" library="L" package="P" x="5" y="5" rot="MR0"/></elements>)"));
  // Unmirrored, layer 21 goes to front silk, 22 to back silk, 51 to front fab, 20 to the edge, and
  // 39 and 40 to front and back keep-outs.
  EXPECT_EQ(top.silk_front.size(), 1u);
  EXPECT_EQ(top.silk_back.size(), 1u);
  EXPECT_EQ(top.fab_front.size(), 1u);
  EXPECT_EQ(top.edge.size(), 1u);
  ASSERT_EQ(top.zones.size(), 2u);
  EXPECT_EQ(top.zones[0].layer, "F.Keepout");
  EXPECT_EQ(top.zones[1].layer, "B.Keepout");
  EXPECT_EQ(top.components[0].side, "top");

  // The circle (layer 21) is on the back now, the layer-22 wire in front.
  ASSERT_EQ(bottom.silk_back.size(), 1u);
  // A circle centred on the element origin stays at (5, -5) under the mirror, so its path still
  // starts at x - r = 4.
  EXPECT_EQ(bottom.silk_back[0].d.substr(0, 16), "M 4.0000 -5.0000");
  ASSERT_EQ(bottom.silk_front.size(), 1u);
  // The wire from local (0, 0) to (1, 0) is mirrored in x, so it runs from 5 back to 4.
  EXPECT_EQ(bottom.silk_front[0].d, "M 5.0000 -5.0000 L 4.0000 -5.0000");
  EXPECT_EQ(bottom.fab_back.size(), 1u);
  EXPECT_TRUE(bottom.fab_front.empty());
  EXPECT_EQ(bottom.edge.size(), 1u);
  ASSERT_EQ(bottom.zones.size(), 2u);
  EXPECT_EQ(bottom.zones[0].layer, "B.Keepout");
  EXPECT_EQ(bottom.zones[0].net, 0u);
  EXPECT_EQ(bottom.zones[1].layer, "F.Keepout");
  EXPECT_EQ(bottom.components[0].side, "bottom");
  EXPECT_TRUE(bottom.tracks.empty());  // copper package wires are not drawn
}

TEST(EagleImport, ComponentsBoxesAndMissingPackages) {
  std::string packages = R"(<package name="P">
      <smd name="1" x="-1" y="0" dx="1" dy="0.5" layer="1"/>
      <smd name="2" x="1" y="0" dx="1" dy="0.5" layer="1"/>
      <wire x1="-2" y1="1" x2="2" y2="1" width="0.1" layer="21"/>
    </package>)";
  Board b = import_ok(document(packages, R"(<elements>
      <element name="R1" library="L" package="P" value="10k" x="10" y="20"/>
      <element name="X1" library="L" package="NOPE" value="?" x="3" y="4" rot="MR90"/>
      <element name="X2" library="M" package="P" x="0" y="0"/>
    </elements>)"));
  ASSERT_EQ(b.components.size(), 3u);
  const Component& r1 = b.components[0];
  EXPECT_EQ(r1.reference, "R1");
  EXPECT_EQ(r1.value, "10k");
  EXPECT_EQ(r1.footprint, "P");
  EXPECT_EQ(r1.side, "top");
  EXPECT_EQ(r1.mpn, "");
  EXPECT_EQ(r1.x, 10.0);
  EXPECT_EQ(r1.y, -20.0);
  EXPECT_EQ(r1.pad_count, 2u);
  // The box spans pads and drawings: x from the wire's -2..2 and y from the pad edge at -0.25 to
  // the wire at 1, placed at (10, 20) and flipped to (8, -21, 12, -19.75).
  EXPECT_EQ(r1.bbox, (std::array<double, 4>{8.0, -21.0, 12.0, -19.75}));

  const Component& x1 = b.components[1];
  EXPECT_EQ(x1.footprint, "NOPE");
  EXPECT_EQ(x1.side, "bottom");
  EXPECT_EQ(x1.pad_count, 0u);
  // With no package found, the box is a unit square centred on the placed position (3, -4).
  EXPECT_EQ(x1.bbox, (std::array<double, 4>{2.5, -4.5, 3.5, -3.5}));
  EXPECT_EQ(b.components[2].pad_count, 0u);  // library "M" holds no "P"
  // Only R1's package yields pads; X1's package and X2's library are not found.
  EXPECT_EQ(b.pads.size(), 2u);
}

TEST(EagleImport, LabelsFromAttributesOrPackageTexts) {
  std::string packages = R"(<package name="P">
      <text x="0" y="2" size="1.27" layer="25" align="center">&gt;NAME</text>
      <text x="0" y="-2" size="0" layer="27">&gt;value</text>
    </package>)";
  Board b = import_ok(document(packages, R"(<elements>
      <element name="R1" library="L" package="P" value="10k" x="10" y="20">
        <attribute name="name" x="1" y="2" size="2" layer="26" rot="MR90" align="top-left"/>
      </element>
      <element name="R2" library="L" package="P" value="1k" x="10" y="20" rot="R180"/>
      <element name="R3" library="L" package="P" value="" x="0" y="0" rot="MR0"/>
      <element name="R4" library="L" package="NOPE" value="X" x="0" y="0"/>
    </elements>)"));
  // R1: NAME from the attribute (absolute, mirror letter ignored, layer 26
  // is the back); VALUE from the package text.
  ASSERT_EQ(b.texts_back.size(), 3u);
  // The lowercase attribute name still supplies NAME; its x and y are taken as absolute (1, -2);
  // R90 becomes rotate(-90) because SVG angles run clockwise; top-left becomes start anchoring
  // with a hanging baseline.
  EXPECT_EQ(
      b.texts_back[0],
      "<text x=\"1.000\" y=\"-2.000\" font-size=\"2.000\" fill=\"#c8ccd2\" "
      "text-anchor=\"start\" dominant-baseline=\"hanging\" "
      "transform=\"rotate(-90.00 1.000 -2.000)\">R1</text>");
  ASSERT_EQ(b.extent_points.size(), 2u);  // only attribute labels widen
  // u = max(2 chars * 2 * 0.7, 2) + 0.5 = 3.3
  EXPECT_DOUBLE_EQ(b.extent_points[0].first, 1 - 3.3);
  EXPECT_DOUBLE_EQ(b.extent_points[0].second, -2 - 3.3);
  EXPECT_DOUBLE_EQ(b.extent_points[1].first, 1 + 3.3);
  EXPECT_DOUBLE_EQ(b.extent_points[1].second, -2 + 3.3);

  ASSERT_EQ(b.texts_front.size(), 3u);
  // R1's VALUE comes from the package text at (0, -2), placed at (10, -18); size 0 is drawn at
  // 0.8, and VALUE uses a dimmer fill than NAME.
  EXPECT_EQ(b.texts_front[0],
            "<text x=\"10.000\" y=\"-18.000\" font-size=\"0.800\" "
            "fill=\"#9aa0a8\" text-anchor=\"start\" "
            "dominant-baseline=\"auto\">10k</text>");
  // R2 turned half round: the placeholder at (0, 2) lands at (10, -18) and
  // the text stays readable.
  EXPECT_EQ(b.texts_front[1],
            "<text x=\"10.000\" y=\"-18.000\" font-size=\"1.270\" "
            "fill=\"#c8ccd2\" text-anchor=\"middle\" "
            "dominant-baseline=\"central\">R2</text>");
  // R2's value text is the third front entry, after R1's value and R2's name.
  EXPECT_NE(b.texts_front[2].find(">1k<"), std::string::npos);
  // R3 is mirrored: its package texts belong to the back; its empty value
  // still takes a (blank) entry.
  EXPECT_NE(b.texts_back[1].find(">R3<"), std::string::npos);
  // The centre alignment of the package's NAME text is kept in R3's mirrored label.
  EXPECT_NE(b.texts_back[1].find("text-anchor=\"middle\""), std::string::npos);
  EXPECT_EQ(b.texts_back[2], "");
  // R4 has neither attributes nor a package: nothing placed.
  for (const auto* list : {&b.texts_front, &b.texts_back}) {
    for (const std::string& t : *list)
      EXPECT_EQ(t.find("R4"), std::string::npos);
  }
}

TEST(EagleImport, Errors) {
  Result<Board> truncated = import_eagle_board(
      "<?xml version=\"1.0\"?><eagle><drawing><board><plain>");
  ASSERT_FALSE(truncated.ok());
  // XML reader failures are reported with the "eagle .brd: " prefix, unlike the missing-board
  // error below.
  EXPECT_TRUE(truncated.error().outermost().starts_with("eagle .brd: "))
      << truncated.error().outermost();

  Result<Board> no_board =
      import_eagle_board("<eagle><drawing/><boards/></eagle>");
  ASSERT_FALSE(no_board.ok());
  EXPECT_EQ(no_board.error().outermost(), "eagle: no <board>");

  // An empty input is an error, not an empty Board.
  EXPECT_FALSE(import_eagle_board("").ok());

  // An empty board is a valid, empty Board; the root may be the board, and
  // namespace prefixes are ignored.
  for (const char* text :
       {"<eagle><drawing><board/></drawing></eagle>", "<board/>",
        "<e:eagle xmlns:e=\"x\"><e:board><e:plain><e:wire "
        "x2=\"1\" layer=\"20\"/></e:plain></e:board></e:eagle>"}) {
    SCOPED_TRACE(text);
    Result<Board> ok = import_eagle_board(text);
    ASSERT_TRUE(ok.ok()) << ok.error().outermost();
    EXPECT_TRUE(ok.value().components.empty());
  }
  // The prefixed wire on layer 20 still becomes an edge path, so prefixes are stripped from the
  // names rather than the elements being skipped.
  EXPECT_EQ(import_eagle_board(
                "<e:eagle xmlns:e=\"x\"><e:board><e:plain><e:wire "
                "x2=\"1\" layer=\"20\"/></e:plain></e:board></e:eagle>")
                .value()
                .edge.size(),
            1u);
}

}  // namespace
}  // namespace velk
