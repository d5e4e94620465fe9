/*
 * Unit tests for the schematic renderer on small sheets built from string helpers.
 * render_schematic parses a sheet into symbols, wires, junctions and named nets, and schematic_svg
 * draws it. build_schematic_meta and the two writers turn the result into JSON, while
 * render_schematic_document does all of these at once. Parsed wraps pugixml so tests can query the
 * SVG with XPath. The checks cover exact SVG bytes, net joining and naming, placement geometry,
 * library lookup, property names, escaping and how malformed items degrade.
 */
#include "sch_render/schematic_render.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace velk {
namespace {

// A sheet: the library symbols `lib` and the sheet items `body`.
std::string sheet(const std::string& lib, const std::string& body) {
  // The library goes inside lib_symbols, which the renderer keeps apart from the sheet items;
  // items placed there are ignored, as MalformedItemsDegrade shows.
  return "(kicad_sch (version 20211123) (generator eeschema)\n"
         "  (lib_symbols " +
         lib + ")\n" + body + "\n)\n";
}

// A placed symbol of `lib_id` at `at` ("x y rot") with further fields.
std::string placed(const std::string& lib_id, const std::string& at,
                   const std::string& fields = "") {
  // The unit is fixed at 1; fields are pasted in raw, so tests also pass mirror tokens such as
  // "(mirror y)" through here.
  return "(symbol (lib_id \"" + lib_id + "\") (at " + at + ") (unit 1) " +
         fields + ")\n";
}

std::string prop(const std::string& name, const std::string& value) {
  // Only the name and value matter to the renderer in these tests; id and position are fixed
  // placeholders.
  return "(property \"" + name + "\" \"" + value + "\" (id 0) (at 0 0 0))";
}

std::string wire(const std::string& a, const std::string& b) {
  // Always two points and zero stroke width; other wire shapes are written out by hand in the
  // tests that need them.
  return "(wire (pts (xy " + a + ") (xy " + b + ")) (stroke (width 0)))\n";
}

std::string label(const std::string& kind, const std::string& text,
                  const std::string& at) {
  // kind is the block head: "label", "global_label" or "hierarchical_label".
  return "(" + kind + " \"" + text + "\" (at " + at + ") (effects))\n";
}

// A library symbol whose only shape is the polyline from (0,0) to (1,2).
const char kProbeLib[] =
    "(symbol \"t:P\" (symbol \"P_0_1\" (polyline (pts (xy 0 0) (xy 1 2)))))";

// Parses on construction and keeps the result, so a test can check well-formedness and then query
// the same document.
struct Parsed {
  pugi::xml_document doc;
  pugi::xml_parse_result result;
  explicit Parsed(const std::string& svg) {
    result = doc.load_buffer(svg.data(), svg.size());
  }
  pugi::xpath_node_set all(const char* xpath) const {
    return doc.select_nodes(xpath);
  }
};

// The data-net of every copper-layer line, in document order, so each comparison also checks which
// wire got which net.
std::vector<std::string> net_attrs(const std::string& svg) {
  Parsed p(svg);
  std::vector<std::string> nets;
  for (auto n : p.all("//g[@class='velk-layer-copper']/line")) {
    nets.push_back(n.node().attribute("data-net").value());
  }
  return nets;
}

// With no drawable items, the view box is the default 0..100 square with a 5 margin each side,
// -5..105. All four layer groups are still written, empty.
TEST(RenderSchematic, EmptySheetGivesTheDefaultViewBox) {
  SchematicRender r = render_schematic_document("");
  EXPECT_EQ(
      r.svg,
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"-5.000 -5.000 "
      "110.000 110.000\" preserveAspectRatio=\"xMidYMid meet\" "
      "font-family=\"ui-sans-serif,system-ui,sans-serif\">"
      "<rect class=\"velk-board-sub\" x=\"-5.000\" y=\"-5.000\" "
      "width=\"110.000\" height=\"110.000\" fill=\"#0c130f\"/>"
      "<g class=\"velk-layer-copper\"></g><g class=\"velk-layer-via\"></g>"
      "<g class=\"velk-layer-pad\"></g>"
      "<g class=\"velk-layer-hotspot\"></g></svg>");
  EXPECT_EQ(r.meta_compact,
            "{\"width_mm\":110.0,\"height_mm\":110.0,\"view_box\":[-5.0,-5.0,"
            "110.0,110.0],\"net_names\":{},\"components\":[],\"track_count\":0,"
            "\"via_count\":0,\"pad_count\":0}");
  EXPECT_EQ(r.component_count, 0u);
  EXPECT_EQ(r.wire_count, 0u);
  EXPECT_EQ(r.net_count, 0u);
  EXPECT_EQ(r.width_mm, 110.0);
  EXPECT_EQ(r.height_mm, 110.0);
  // A sheet with only a library and labels is still "empty".
  EXPECT_EQ(
      render_schematic_document(sheet(kProbeLib, label("label", "A", "1 1 0")))
          .svg,
      r.svg);
}

// One resistor, a wire from its lower pin, a junction and a label, checked
// byte for byte: every element template, the placement, the pin ends, the
// texts beside the box, the hotspot and the view box.
TEST(RenderSchematic, SmallSheetExactDocument) {
  // Body rectangle ±1.016 by ±2.54, and two pins 1.27 long whose outer ends are 3.81 above and
  // below the centre.
  std::string lib =
      "(symbol \"Device:R\" (pin_numbers hide) (pin_names (offset 0))"
      " (symbol \"R_0_1\" (rectangle (start -1.016 -2.54) (end 1.016 2.54)"
      " (stroke (width 0.254)) (fill (type none))))"
      " (symbol \"R_1_1\""
      " (pin passive line (at 0 3.81 270) (length 1.27) (name \"~\"))"
      " (pin passive line (at 0 -3.81 90) (length 1.27) (name \"~\"))))";
  std::string body =
      placed("Device:R", "100 50 0",
             prop("Reference", "R1") + prop("Value", "10k") +
                 prop("Footprint", "R_0603") + prop("MPN", "RC0603")) +
      wire("100 53.81", "100 60") + "(junction (at 100 60) (diameter 0))\n" +
      label("label", "OUT", "100 60 0");
  // render_schematic builds the model; schematic_svg draws it and also returns the view box that
  // the metadata needs.
  Schematic sch = render_schematic(sheet(lib, body));
  SchematicSvg drawn = schematic_svg(sch);
  // Library y is flipped, so the symbol box spans x 98.984..101.016 and y 46.19..53.81 (pin ends).
  // The view box adds 5 around everything drawn: x from 98.984 - 5, and y from 46.19 - 5 to 60 + 5
  // (wire end), a height of 23.81. Texts sit at box right + 0.4 and box top + 1.2, then 1.5 lower.
  // The hotspot pads the box by 0.6: width 2.032 + 1.2 = 3.232.
  EXPECT_EQ(drawn.svg,
            "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"93.984 41.190 "
            "12.032 23.810\" preserveAspectRatio=\"xMidYMid meet\" "
            "font-family=\"ui-sans-serif,system-ui,sans-serif\">"
            "<rect class=\"velk-board-sub\" x=\"93.984\" y=\"41.190\" "
            "width=\"12.032\" height=\"23.810\" fill=\"#0c130f\"/>"
            "<g class=\"velk-layer-copper\"><line x1=\"100.000\" y1=\"53.810\" "
            "x2=\"100.000\" y2=\"60.000\" data-net=\"1\" stroke=\"#4f8f6f\" "
            "stroke-width=\"0.18\" stroke-linecap=\"round\"/></g>"
            "<g class=\"velk-layer-via\"><circle cx=\"100.000\" cy=\"60.000\" "
            "r=\"0.4\" fill=\"#7fd9b0\"/></g>"
            "<g class=\"velk-layer-pad\"><g data-ref=\"R1\">"
            "<path d=\"M98.984 52.540 L101.016 52.540 L101.016 47.460 "
            "L98.984 47.460 L98.984 52.540 \" fill=\"none\" stroke=\"#d7c690\" "
            "stroke-width=\"0.15\"/>"
            "<line x1=\"100.000\" y1=\"46.190\" x2=\"100.000\" y2=\"47.460\" "
            "stroke=\"#7fd9b0\" stroke-width=\"0.15\"/>"
            "<line x1=\"100.000\" y1=\"53.810\" x2=\"100.000\" y2=\"52.540\" "
            "stroke=\"#7fd9b0\" stroke-width=\"0.15\"/>"
            "<text x=\"101.416\" y=\"47.390\" font-size=\"1.3\" "
            "fill=\"#f2d060\">R1</text>"
            "<text x=\"101.416\" y=\"48.890\" font-size=\"1.1\" "
            "fill=\"#9fb0a8\">10k</text></g></g>"
            "<g class=\"velk-layer-hotspot\"><rect class=\"velk-hotspot\" "
            "x=\"98.384\" y=\"45.590\" width=\"3.232\" height=\"8.820\" "
            "data-ref=\"R1\" fill=\"transparent\"/></g></svg>");

  ASSERT_EQ(sch.symbols.size(), 1u);
  const SchematicSymbol& r1 = sch.symbols[0];
  EXPECT_EQ(r1.reference, "R1");
  EXPECT_EQ(r1.value, "10k");
  EXPECT_EQ(r1.footprint, "R_0603");
  EXPECT_EQ(r1.mpn, "RC0603");
  EXPECT_EQ(r1.pin_count, 2u);
  // The label at the wire's far end names the wire's net, number 1.
  EXPECT_EQ(sch.net_names,
            (std::vector<std::pair<uint64_t, std::string>>{{1, "OUT"}}));

  // The metadata: key order of the document and of a component, the
  // schematic's own keys, and the values.
  SchematicMeta meta = build_schematic_meta(sch, drawn.view_box);
  auto doc = nlohmann::ordered_json::parse(write_schematic_meta_compact(meta));
  std::vector<std::string> keys;
  for (auto& [k, v] : doc.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "width_mm", "height_mm", "view_box", "net_names",
                      "components", "track_count", "via_count", "pad_count"}));
  keys.clear();
  for (auto& [k, v] : doc["components"][0].items()) keys.push_back(k);
  EXPECT_EQ(keys,
            (std::vector<std::string>{"reference", "value", "footprint", "mpn",
                                      "lcsc", "x", "y", "bbox", "pin_count"}));
  // width_mm equals the view box width.
  EXPECT_NEAR(doc["width_mm"].get<double>(), 12.032, 1e-9);
  EXPECT_EQ(doc["net_names"], nlohmann::ordered_json({{"1", "OUT"}}));
  EXPECT_EQ(doc["components"][0]["pin_count"], 2);
  EXPECT_EQ(doc["components"][0]["x"], 100.0);
  // bbox[1] is the top pin end, 50 - 3.81.
  EXPECT_NEAR(doc["components"][0]["bbox"][1].get<double>(), 46.19, 1e-9);
  // Wires count as tracks and junctions as vias; a schematic has no pads.
  EXPECT_EQ(doc["track_count"], 1);
  EXPECT_EQ(doc["via_count"], 1);
  EXPECT_EQ(doc["pad_count"], 0);
  // The indented text is the same document.
  EXPECT_EQ(nlohmann::ordered_json::parse(write_schematic_meta_indented(meta)),
            doc);
  // Two-space indentation, with nested objects opened on their own line.
  EXPECT_NE(write_schematic_meta_indented(meta).find(
                "\n  \"net_names\": {\n    \"1\": \"OUT\"\n  },\n"),
            std::string::npos);
}

TEST(RenderSchematic, LabelAttachesOnlyAtAWireEndOnTheGrid) {
  struct Case {
    const char* at;
    bool attached;
  };
  // The wire runs from 10 to 30 at y 20. 30.004 and 29.996 still meet the end at 30, but 30.006
  // and a y of 20.01 do not, and 20 is the middle rather than an end.
  const Case cases[] = {
      {"30 20 0", true},     {"10 20 0", true},      {"30.004 20 0", true},
      {"29.996 20 0", true}, {"30.006 20 0", false}, {"20 20 0", false},
      {"30 20.01 0", false},
  };
  for (const Case& c : cases) {
    Schematic sch = render_schematic(
        sheet("", wire("10 20", "30 20") + label("label", "SDA", c.at)));
    ASSERT_EQ(sch.wires.size(), 1u);
    // The wire gets net 1 whether or not a label attaches; only the name depends on the label.
    EXPECT_EQ(sch.wires[0].net, 1u);
    auto expected =
        c.attached ? std::vector<std::pair<uint64_t, std::string>>{{1, "SDA"}}
                   : std::vector<std::pair<uint64_t, std::string>>{};
    EXPECT_EQ(sch.net_names, expected) << c.at;
  }
}

TEST(RenderSchematic, NetsJoinAtSharedEndsAndSharedLabelNames) {
  using Names = std::vector<std::pair<uint64_t, std::string>>;
  // Two separate wires each touched by "SDA" are one net.
  Schematic same =
      render_schematic(sheet("", wire("0 0", "10 0") + wire("0 50", "10 50") +
                                     label("label", "SDA", "10 0 0") +
                                     label("global_label", "SDA", "0 50 0")));
  // Neither wire touches the other, yet the shared text "SDA" puts both on net 1.
  EXPECT_EQ(net_attrs(schematic_svg(same).svg),
            (std::vector<std::string>{"1", "1"}));
  EXPECT_EQ(same.net_names, (Names{{1, "SDA"}}));

  // "SDA" and "SCL": two nets, numbered in wire order.
  Schematic two =
      render_schematic(sheet("", wire("0 0", "10 0") + wire("0 50", "10 50") +
                                     label("label", "SCL", "0 50 0") +
                                     label("label", "SDA", "10 0 0")));
  // Net numbers follow wire order, not label order: the y 0 wire is net 1 (SDA) although the SCL
  // label comes first in the file.
  EXPECT_EQ(net_attrs(schematic_svg(two).svg),
            (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(two.net_names, (Names{{1, "SDA"}, {2, "SCL"}}));

  // Shared end points chain wires; a T onto a wire's middle joins nothing,
  // junction dot or not.
  Schematic chain = render_schematic(
      sheet("", wire("0 0", "10 0") + wire("20 0", "30 0") +
                    wire("10 0", "20 0") + wire("5 0", "5 10") +
                    "(junction (at 5 0))" + wire("40 0", "41 0")));
  // The third wire links the first two, so all three are net 1. The wire from (5,0) meets the
  // first wire's middle, so it gets its own net 2 despite the junction. The isolated wire is net
  // 3.
  EXPECT_EQ(net_attrs(schematic_svg(chain).svg),
            (std::vector<std::string>{"1", "1", "1", "2", "3"}));
  EXPECT_TRUE(chain.net_names.empty());
}

TEST(RenderSchematic, FirstLabelNamesTheNet) {
  // All on the same wire end. Label blocks come before global labels before
  // hierarchical labels before power symbols, whatever the file order.
  const std::string power =
      "(symbol \"power:GND\" (symbol \"GND_0_1\" (polyline (pts (xy 0 0) (xy "
      "0 -1)))))";
  struct Case {
    std::string body;
    const char* name;
  };
  // Each case drops the highest-priority kind left from the case before, so the next kind must
  // take over.
  const Case cases[] = {
      {placed("power:GND", "10 0 0", prop("Value", "GND")) +
           label("hierarchical_label", "H", "10 0 0") +
           label("global_label", "G", "10 0 0") + label("label", "L", "10 0 0"),
       "L"},
      {placed("power:GND", "10 0 0", prop("Value", "GND")) +
           label("hierarchical_label", "H", "10 0 0") +
           label("global_label", "G", "10 0 0"),
       "G"},
      {placed("power:GND", "10 0 0", prop("Value", "GND")) +
           label("hierarchical_label", "H", "10 0 0"),
       "H"},
      {placed("power:GND", "10 0 0", prop("Value", "GND")), "GND"},
      // Within one kind, file order; empty texts are skipped.
      {label("label", "", "10 0 0") + label("label", "B", "0 0 0") +
           label("label", "A", "10 0 0"),
       "B"},
  };
  for (const Case& c : cases) {
    Schematic sch =
        render_schematic(sheet(power, wire("0 0", "10 0") + c.body));
    ASSERT_EQ(sch.net_names.size(), 1u) << c.name;
    EXPECT_EQ(sch.net_names[0].second, c.name);
  }
}

TEST(RenderSchematic, PowerSymbolNamesItsNetButIsNoComponent) {
  const std::string lib =
      "(symbol \"power:GND\" (power) (symbol \"GND_0_1\" (polyline (pts (xy 0 "
      "0) (xy 0 -1.27) (xy 1.27 -1.27)))) (symbol \"GND_1_1\" (pin power_in "
      "line (at 0 0 270) (length 0) hide)))";
  Schematic sch = render_schematic(sheet(
      lib, wire("20 30", "20 40") +
               placed("power:GND", "20 40 0",
                      prop("Reference", "#PWR01") + prop("Value", "GND"))));
  // A power:GND placement is absent from symbols, yet it is still drawn as a group.
  EXPECT_TRUE(sch.symbols.empty());
  ASSERT_EQ(sch.symbol_groups.size(), 1u);
  // The polyline's -1.27 y lands at 41.27 because library y is flipped. The hidden zero-length pin
  // becomes a line from (20,40) to itself.
  EXPECT_EQ(sch.symbol_groups[0],
            "<g data-ref=\"#PWR01\"><path d=\"M20.000 40.000 L20.000 41.270 "
            "L21.270 41.270 \" fill=\"none\" stroke=\"#d7c690\" "
            "stroke-width=\"0.15\"/><line x1=\"20.000\" y1=\"40.000\" "
            "x2=\"20.000\" y2=\"40.000\" stroke=\"#7fd9b0\" "
            "stroke-width=\"0.15\"/></g>");
  EXPECT_EQ(sch.net_names,
            (std::vector<std::pair<uint64_t, std::string>>{{1, "GND"}}));
  Parsed p(schematic_svg(sch).svg);
  // A power symbol gets neither a hotspot nor reference and value texts.
  EXPECT_TRUE(p.all("//rect[@class='velk-hotspot']").empty());
  EXPECT_TRUE(p.all("//text").empty());

  // A power symbol without a value adds no label.
  Schematic unnamed = render_schematic(sheet(
      lib, wire("20 30", "20 40") +
               placed("power:GND", "20 40 0", prop("Reference", "#PWR02"))));
  EXPECT_TRUE(unnamed.net_names.empty());
}

// Where the library point (1, 2) lands for each mirror and rotation.
TEST(RenderSchematic, PlacementMirrorsAndRotates) {
  struct Case {
    const char* at;
    const char* mirror;
    const char* expected_path;
  };
  // Library y is flipped first, so (1,2) becomes the offset (1,-2). Mirror y negates x and mirror
  // x negates y. Rotations turn counterclockwise as seen on the sheet: 90 sends (1,-2) to (-2,-1),
  // landing at (8,19), and 270 sends it to (2,1), landing at (12,21).
  const Case cases[] = {
      {"10 20 0", "", "M10.000 20.000 L11.000 18.000 "},
      {"10 20 0", "(mirror y)", "M10.000 20.000 L9.000 18.000 "},
      {"10 20 0", "(mirror x)", "M10.000 20.000 L11.000 22.000 "},
      {"10 20 90", "", "M10.000 20.000 L8.000 19.000 "},
      {"10 20 180", "", "M10.000 20.000 L9.000 22.000 "},
      {"10 20 270", "", "M10.000 20.000 L12.000 21.000 "},
      // An angle-less placement reads as rotation 0.
      {"10 20", "", "M10.000 20.000 L11.000 18.000 "},
  };
  for (const Case& c : cases) {
    Schematic sch = render_schematic(sheet(
        kProbeLib,
        placed("t:P", c.at, std::string(c.mirror) + prop("Reference", "P1"))));
    ASSERT_EQ(sch.symbol_groups.size(), 1u);
    Parsed p(sch.symbol_groups[0]);
    EXPECT_STREQ(p.doc.select_node("//path").node().attribute("d").value(),
                 c.expected_path)
        << c.at << " " << c.mirror;
  }
}

TEST(RenderSchematic, PinsWithAndWithoutLength) {
  // Pin one has length 1.27, pin two has no length, and pin three has length 0.
  const std::string lib =
      "(symbol \"t:J\" (symbol \"J_1_1\""
      " (pin passive line (at 0 3.81 270) (length 1.27))"
      " (pin passive line (at 0 3.81 270))"
      " (pin passive line (at 1 0 0) (length 0))))";
  Schematic sch = render_schematic(
      sheet(lib, placed("t:J", "0 0 0", prop("Reference", "J1"))));
  Parsed p(sch.symbol_groups.at(0));
  std::vector<std::string> lines;
  for (auto n : p.all("//line")) {
    pugi::xml_node l = n.node();
    lines.push_back(std::string(l.attribute("x1").value()) + "," +
                    l.attribute("y1").value() + " " +
                    l.attribute("x2").value() + "," +
                    l.attribute("y2").value());
  }
  // Library y is flipped by the placement; cos(270°) is not quite 0.
  EXPECT_EQ(lines, (std::vector<std::string>{"0.000,-3.810 -0.000,-2.540",
                                             "0.000,-3.810 -0.000,-1.270",
                                             "1.000,0.000 1.000,0.000"}));
  ASSERT_EQ(sch.symbols.size(), 1u);
  // Every pin counts, zero length or not.
  EXPECT_EQ(sch.symbols[0].pin_count, 3u);
}

TEST(RenderSchematic, LibraryShapesInKindOrderAndBox) {
  // File order circle, pin, polyline, rectangle; drawn rectangles, polylines,
  // circles, pins. Units nested in the symbol are searched with it. The box
  // takes a circle's centre only. Arcs and texts are not drawn.
  const std::string lib =
      "(symbol \"t:S\" (symbol \"S_0_1\" (circle (center 5 0) (radius 3))"
      " (arc (start 0 0) (mid 1 1) (end 2 0)) (text \"x\" (at 0 0 0))"
      " (pin input line (at -2 0 0) (length 1)))"
      " (symbol \"S_1_1\" (polyline (pts (xy 0 0) (xy 1 1) (xy 2 0)))"
      " (polyline (pts (xy 9 9)))"
      " (rectangle (start -1 -1) (end 1 1))))";
  Schematic sch = render_schematic(
      sheet(lib, placed("t:S", "0 0 0", prop("Reference", "S1"))));
  Parsed p(sch.symbol_groups.at(0));
  std::vector<std::string> kinds;
  for (pugi::xml_node n : p.doc.first_child().children()) {
    kinds.push_back(n.name());
  }
  // Two paths (the rectangle, then the three-point polyline; the one-point polyline is not drawn),
  // the circle, the pin line, and the reference text.
  EXPECT_EQ(kinds, (std::vector<std::string>{"path", "path", "circle", "line",
                                             "text"}));
  EXPECT_STREQ(p.doc.select_node("//circle").node().attribute("r").value(),
               "3.000");
  ASSERT_EQ(sch.symbols.size(), 1u);
  // x runs from the pin start at -2 to the circle centre at 5, its radius ignored; y comes from
  // the rectangle, and the lone point (9,9) is left out.
  EXPECT_EQ(sch.symbols[0].bbox, (std::array<double, 4>{-2, -1, 5, 1}));
}

TEST(RenderSchematic, LaterLibrarySymbolOfTheSameNameWins) {
  const std::string lib = std::string(kProbeLib) +
                          "(symbol \"t:P\" (polyline (pts (xy 0 0) (xy 3 0))))";
  Schematic sch = render_schematic(
      sheet(lib, placed("t:P", "0 0 0", prop("Reference", "P1"))));
  EXPECT_NE(sch.symbol_groups.at(0).find("M0.000 0.000 L3.000 0.000 "),
            std::string::npos);
}

TEST(RenderSchematic, UnknownLibrarySymbolGetsADefaultBox) {
  // Both an empty library and a library entry without shapes or pins fall back to the default box.
  for (const std::string& lib :
       {std::string(), std::string("(symbol \"t:Empty\" (pin_names hide))")}) {
    Schematic sch = render_schematic(
        sheet(lib, placed("t:Empty", "10 20 0",
                          prop("Reference", "U1") + prop("Value", "X"))));
    ASSERT_EQ(sch.symbols.size(), 1u);
    EXPECT_EQ(
        sch.symbols[0].bbox,
        (std::array<double, 4>{10 - 1.27, 20 - 1.27, 10 + 1.27, 20 + 1.27}));
    EXPECT_EQ(sch.symbols[0].pin_count, 0u);
    // Texts follow the same rule as for drawn symbols: x is box right + 0.4 = 11.67 and y is box
    // top + 1.2 = 19.93, with the value 1.5 lower.
    EXPECT_EQ(sch.symbol_groups[0],
              "<g data-ref=\"U1\"><text x=\"11.670\" y=\"19.930\" "
              "font-size=\"1.3\" fill=\"#f2d060\">U1</text><text "
              "x=\"11.670\" y=\"21.430\" font-size=\"1.1\" "
              "fill=\"#9fb0a8\">X</text></g>");
  }
}

TEST(RenderSchematic, PropertyNames) {
  Schematic sch = render_schematic(
      sheet("", placed("t:X", "0 0 0",
                       prop("Reference", "U1") + prop("reference", "ignored") +
                           prop("mpn", "lower-mpn") + prop("jlcpcb", "C1") +
                           prop("LCSC", "C2") + prop("value", "ignored") +
                           prop("Value", "first") + prop("Value", "second") +
                           prop("footprint", "ignored")) +
                    placed("t:X", "5 0 0",
                           prop("Reference", "U2") + prop("Mpn", "M2") +
                               prop("LcSc", "C3"))));
  ASSERT_EQ(sch.symbols.size(), 2u);
  EXPECT_EQ(sch.symbols[0].reference, "U1");
  // Reference and Value match only with that exact case, and of two Values the later one wins.
  EXPECT_EQ(sch.symbols[0].value, "second");
  // Lowercase "footprint" is not matched, so footprint stays empty.
  EXPECT_EQ(sch.symbols[0].footprint, "");
  EXPECT_EQ(sch.symbols[0].mpn, "lower-mpn");
  // MPN and LCSC match in any case, and "jlcpcb" does not supply the lcsc value here.
  EXPECT_EQ(sch.symbols[0].lcsc, "C2");
  EXPECT_EQ(sch.symbols[1].mpn, "M2");
  EXPECT_EQ(sch.symbols[1].lcsc, "C3");
}

TEST(RenderSchematic, TextsAreEscaped) {
  SchematicRender r = render_schematic_document(
      sheet("", placed("t:X", "0 0 0",
                       prop("Reference", "A&B") + prop("Value", "<1k> \\\"q") +
                           prop("MPN", "</script>"))));
  // The reference is escaped in the text, the group's data-ref and the hotspot alike.
  EXPECT_NE(r.svg.find(">A&amp;B</text>"), std::string::npos);
  EXPECT_NE(r.svg.find("<g data-ref=\"A&amp;B\">"), std::string::npos);
  EXPECT_NE(r.svg.find("data-ref=\"A&amp;B\" fill=\"transparent\""),
            std::string::npos);
  // The value capture ends at the escaped quote: <1k> \ .
  EXPECT_NE(r.svg.find(">&lt;1k&gt; \\</text>"), std::string::npos);
  Parsed p(r.svg);
  // After escaping, the SVG must still parse as XML.
  EXPECT_TRUE(p.result) << p.result.description();
  // The JSON metadata leaves "</script>" as it is; render-sch escapes '<' only when it embeds the
  // metadata in the page.
  EXPECT_NE(r.meta_compact.find("\"mpn\":\"</script>\""), std::string::npos);
  EXPECT_NE(r.meta_indented.find("\"mpn\": \"</script>\""), std::string::npos);
}

// The sheet is the text without its (first) library block, and each item
// needs its fields; what lacks them is skipped, unparsable numbers read 0.
TEST(RenderSchematic, MalformedItemsDegrade) {
  // A wire, junction and label inside the library block must not appear among the sheet items.
  std::string lib = std::string(kProbeLib) + "(wire (pts (xy 0 0) (xy 1 1)))" +
                    "(junction (at 3 3))" + "(label \"LIB\" (at 0 0 0))";
  std::string body =
      wire("1.2.3 4", "5 6") +                       // x1 reads 0
      "(wire (pts (xy 1 1)))\n" +                    // one point: skipped
      "(wire (pts (xy 1 1) (xy 2 2) (xy 3 3)))\n" +  // first two points
      "(junction (uuid x))\n" +                      // no position
      "(label (at 1 1 0))\n" +                       // no text
      "(label \"NOPOS\" (effects))\n" +              // no position
      "(symbol (at 1 1 0) " + prop("Reference", "NOLIB") + ")\n" +
      "(symbol (lib_id \"t:P\") (property \"Reference\" \"NOAT\"))\n";
  Schematic sch = render_schematic(sheet(lib, body));
  // The one-point wire is dropped and the three-point wire keeps its first two points, leaving two
  // wires.
  ASSERT_EQ(sch.wires.size(), 2u);
  EXPECT_EQ(sch.wires[0].x1, 0);
  EXPECT_EQ(sch.wires[0].y1, 4);
  // The second kept wire ends at its second point, (2,2).
  EXPECT_EQ(sch.wires[1].x2, 2);
  EXPECT_TRUE(sch.junctions.empty());
  // Neither the symbol without lib_id nor the one without a position is drawn.
  EXPECT_TRUE(sch.symbol_groups.empty());
  // Both labels lack a text or a position, so no net gets a name.
  EXPECT_TRUE(sch.net_names.empty());
}

}  // namespace
}  // namespace velk
