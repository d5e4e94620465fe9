/*
 * Tests compose_self_rendered, which writes a whole SVG document for a Board under a Theme. The
 * document holds defs with two hatch patterns, a background rect, a "velk-flip" group of thirteen
 * layer groups in fixed paint order, and the velk-overlay group last. group_content and layer
 * slice one group's inner markup out of the string, so tests compare a single layer exactly. Other
 * tests call draw_silk_paths and draw_gfx_layer directly, checking stroke-width clamps. The rest
 * cover non-finite input, escaping that round-trips through pugixml, and a 50000-item board.
 */
#include "pcb_render/self_render.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace velk {
namespace {

// The content of the first `<g class="{cls}">` group of `svg`, nested groups
// included.
std::string group_content(const std::string& svg, const std::string& cls) {
  std::string open = "<g class=\"" + cls + "\">";
  size_t start = svg.find(open);
  // A missing or unclosed group returns a marker string instead of failing, so the caller's
  // EXPECT_EQ prints a readable mismatch.
  if (start == std::string::npos) return "<missing " + cls + ">";
  start += open.size();
  // Walk to the matching close tag.
  int depth = 1;
  size_t at = start;
  while (depth > 0) {
    size_t next_open = svg.find("<g", at);
    size_t next_close = svg.find("</g>", at);
    if (next_close == std::string::npos) return "<unclosed " + cls + ">";
    if (next_open != std::string::npos && next_open < next_close) {
      ++depth;
      // Advancing past each match keeps the same tag from being found again on the next round.
      at = next_open + 2;
    } else {
      --depth;
      at = next_close + 4;
    }
  }
  // at sits just past the matching "</g>", so stepping back its four characters leaves only the
  // content.
  return svg.substr(start, at - 4 - start);
}

std::string layer(const std::string& svg, const std::string& key) {
  // Every layer group is named "velk-layer-" plus a key such as "copperF", "padB" or "via".
  return group_content(svg, "velk-layer-" + key);
}

// Pads are 1.2 × 0.6 at (2, 3) on net 5, so a rect body's corner is (1.400, 2.700).
Pad make_pad(std::string shape, char32_t side) {
  Pad pad;
  pad.reference = "U1";
  pad.name = "7";
  pad.shape = std::move(shape);
  pad.kind = "smd";
  pad.x = 2;
  pad.y = 3;
  pad.width = 1.2;
  pad.height = 0.6;
  pad.side = side;
  pad.net = 5;
  return pad;
}

TEST(SelfRender, EmptyBoardDocument) {
  // With nothing to measure, the extent is 0 to 10 on both axes: padding 1 on each side gives the
  // viewBox -1 -1 12 12, and data-cx is the centre, 5. All thirteen layer groups and the overlay
  // are written even when empty.
  EXPECT_EQ(
      compose_self_rendered(Board{}, default_theme),
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"-1.000 -1.000 "
      "12.000 12.000\" preserveAspectRatio=\"xMidYMid meet\" "
      "font-family=\"ui-sans-serif,system-ui,sans-serif\"><defs><pattern "
      "id=\"hatchf\" width=\"1.3\" height=\"1.3\" "
      "patternUnits=\"userSpaceOnUse\"><path d=\"M0 0 L1.3 1.3 M0 1.3 L1.3 "
      "0\" stroke=\"#c83434\" stroke-width=\"0.12\"/></pattern><pattern "
      "id=\"hatchb\" width=\"1.3\" height=\"1.3\" "
      "patternUnits=\"userSpaceOnUse\"><path d=\"M0 0 L1.3 1.3 M0 1.3 L1.3 "
      "0\" stroke=\"#4b7bd0\" stroke-width=\"0.12\"/></pattern></defs><rect "
      "class=\"velk-board-sub\" x=\"-1.000\" y=\"-1.000\" width=\"12.000\" "
      "height=\"12.000\" rx=\"0.3\" fill=\"#0d1117\"/><g class=\"velk-flip\" "
      "data-cx=\"5.000\"><g class=\"velk-layer-zoneB\"></g><g "
      "class=\"velk-layer-zoneF\"></g><g class=\"velk-layer-copperB\"></g><g "
      "class=\"velk-layer-copperF\"></g><g class=\"velk-layer-fabB\"></g><g "
      "class=\"velk-layer-fabF\"></g><g class=\"velk-layer-padB\"></g><g "
      "class=\"velk-layer-padF\"></g><g class=\"velk-layer-via\"></g><g "
      "class=\"velk-layer-silkB\"></g><g class=\"velk-layer-silkF\"></g><g "
      "class=\"velk-layer-crtyd\"></g><g class=\"velk-layer-edge\"></g></g><g "
      "class=\"velk-overlay\"></g></svg>");
}

TEST(SelfRender, ViewBoxFollowsTheOutlineAndThemeColoursTheFrame) {
  Board board;
  board.edge.push_back({"M 0 0 L 100 0 L 100 80 L 0 80 Z", 0, false});
  std::string svg = compose_self_rendered(board, eagle_theme);
  // The viewBox pads the outline's extent by 1 on each side: 0 to 100 becomes -1 with width 102,
  // and 0 to 80 becomes -1 with height 82. data-cx is the x centre, 50.
  EXPECT_NE(svg.find("viewBox=\"-1.000 -1.000 102.000 82.000\""),
            std::string::npos);
  EXPECT_NE(svg.find("data-cx=\"50.000\""), std::string::npos);
  // The eagle theme's front and back copper colours reach the two hatch patterns in defs.
  EXPECT_NE(svg.find("stroke=\"#cf2b2b\" stroke-width=\"0.12\""),
            std::string::npos);
  EXPECT_NE(svg.find("stroke=\"#2f7fe0\" stroke-width=\"0.12\""),
            std::string::npos);
  // The zero edge width is written as 0.080.
  EXPECT_EQ(layer(svg, "edge"),
            "<path d=\"M 0 0 L 100 0 L 100 80 L 0 80 Z\" fill=\"none\" "
            "stroke=\"#e8e83a\" stroke-width=\"0.080\" "
            "stroke-linecap=\"round\" stroke-linejoin=\"round\"/>");
}

TEST(SelfRender, ZonesBySideOutlineOnlyLeftToTheOverlay) {
  Board board;
  board.zones.push_back({"M 0 0 L 1 0 L 1 1 Z", "In2.Cu", 1, false});
  board.zones.push_back({"M 0 0 L 2 0 L 2 2 Z", "B.Cu", 2, false});
  board.zones.push_back({"M 0 0 L 3 0 L 3 3 Z", "", 3, false});
  board.zones.push_back({"M 0 0 L 4 0 L 4 4 Z", "F.Cu", 4, true});
  board.zones.push_back({"M 0 0 L 5 0 L 5 5 Z", "B.Keepout", 5, false});
  std::string svg = compose_self_rendered(board, default_theme);
  // B.Cu and B.Keepout zones land in zoneB, while In2.Cu and the empty layer land in zoneF. Each
  // is a path in that side's colour at 0.35 opacity, and the outline-only F.Cu zone is in neither
  // group.
  EXPECT_EQ(layer(svg, "zoneB"),
            "<path d=\"M 0 0 L 2 0 L 2 2 Z\" data-net=\"2\" fill=\"#4b7bd0\" "
            "fill-opacity=\"0.35\" stroke=\"none\"/>"
            "<path d=\"M 0 0 L 5 0 L 5 5 Z\" data-net=\"5\" fill=\"#4b7bd0\" "
            "fill-opacity=\"0.35\" stroke=\"none\"/>");
  EXPECT_EQ(layer(svg, "zoneF"),
            "<path d=\"M 0 0 L 1 0 L 1 1 Z\" data-net=\"1\" fill=\"#c83434\" "
            "fill-opacity=\"0.35\" stroke=\"none\"/>"
            "<path d=\"M 0 0 L 3 0 L 3 3 Z\" data-net=\"3\" fill=\"#c83434\" "
            "fill-opacity=\"0.35\" stroke=\"none\"/>");
  // The outline-only zone is hatched by the overlay instead.
  EXPECT_NE(group_content(svg, "velk-overlay").find("zhatch-c83434"),
            std::string::npos);
}

TEST(SelfRender, OnlyOuterCopperIsDrawnWidthsAsStored) {
  Board board;
  board.tracks.push_back({"F.Cu", 1, 2, 3, 4, 0.05, 6});
  board.tracks.push_back({"In1.Cu", 0, 0, 9, 9, 0.2, 7});
  board.tracks.push_back({"In.Cu", 0, 0, 8, 8, 0.2, 7});
  board.tracks.push_back({"B.Cu", 5, 5, 6, 6, 0.25, 8});
  board.arcs.push_back({"M 0 0 A 1 1 0 0 1 2 0", "B.Cu", 0.3, 9});
  board.arcs.push_back({"M 0 0 A 1 1 0 0 1 2 2", "In2.Cu", 0.3, 9});
  std::string svg = compose_self_rendered(board, eagle_theme);
  // Only F.Cu and B.Cu tracks and arcs reach the copper groups, with widths as stored. The 0.05
  // track stays 0.050 here, while the overlay raises it to 0.080.
  EXPECT_EQ(layer(svg, "copperF"),
            "<line x1=\"1.000\" y1=\"2.000\" x2=\"3.000\" y2=\"4.000\" "
            "stroke-width=\"0.050\" data-net=\"6\" data-layer=\"F.Cu\" "
            "stroke=\"#cf2b2b\" stroke-linecap=\"round\"/>");
  EXPECT_EQ(layer(svg, "copperB"),
            "<line x1=\"5.000\" y1=\"5.000\" x2=\"6.000\" y2=\"6.000\" "
            "stroke-width=\"0.250\" data-net=\"8\" data-layer=\"B.Cu\" "
            "stroke=\"#2f7fe0\" stroke-linecap=\"round\"/>"
            "<path d=\"M 0 0 A 1 1 0 0 1 2 0\" data-net=\"9\" "
            "data-layer=\"B.Cu\" fill=\"none\" stroke=\"#2f7fe0\" "
            "stroke-width=\"0.300\" stroke-linecap=\"round\"/>");
  // The inner items live on in the overlay only.
  std::string overlay = group_content(svg, "velk-overlay");
  // The In1.Cu and In.Cu tracks and the In2.Cu arc are only found inside the overlay.
  EXPECT_NE(overlay.find("x2=\"9.000\""), std::string::npos);
  EXPECT_NE(overlay.find("x2=\"8.000\""), std::string::npos);
  EXPECT_NE(overlay.find("A 1 1 0 0 1 2 2"), std::string::npos);
  // find returns the first occurrence, so its position after the overlay's opening tag proves no
  // layer group holds the inner track.
  EXPECT_GT(svg.find("x2=\"9.000\""), svg.find("<g class=\"velk-overlay\">"));
}

TEST(SelfRender, PadColoursByThemeAndSide) {
  struct Case {
    const Theme* theme;
    char32_t side;
    const char* key;
    const char* colours;
  };
  // The default theme colours pads by side, while the eagle theme uses one fill and stroke on both
  // sides.
  const Case cases[] = {
      {&default_theme, U'B', "padB", "fill=\"#3d6fb5\" stroke=\"#5a8fd0\""},
      {&default_theme, U'F', "padF", "fill=\"#c83434\" stroke=\"#ef5350\""},
      {&eagle_theme, U'B', "padB", "fill=\"#1f9e38\" stroke=\"#41d65c\""},
      {&eagle_theme, U'F', "padF", "fill=\"#1f9e38\" stroke=\"#41d65c\""},
  };
  for (const Case& c : cases) {
    Board board;
    board.pads.push_back(make_pad("rect", c.side));
    std::string svg = compose_self_rendered(board, *c.theme);
    std::string group = layer(svg, c.key);
    // The side is appended through static_cast<char>, which holds for the ASCII sides used here.
    EXPECT_EQ(group,
              std::string("<g class=\"sr-pad\" data-net=\"5\" data-ref=\"U1\" "
                          "data-pad=\"7\" data-size=\"1.200\xC3\x97"
                          "0.600\" data-shape=\"rect\" data-side=\"") +
                  static_cast<char>(c.side) + "\" " + c.colours +
                  " stroke-width=\"0.03\"><rect x=\"1.400\" y=\"2.700\" "
                  "width=\"1.200\" height=\"0.600\"/></g>")
        << c.key;
    // A pad is drawn in its own side's group only; the opposite one stays empty.
    EXPECT_EQ(layer(svg, c.side == U'B' ? "padF" : "padB"), "");
  }
}

TEST(SelfRender, PadBodiesRotationAndHoles) {
  Board board;
  Pad oval = make_pad("oval", U'F');
  oval.rotation = -30;
  board.pads.push_back(oval);
  Pad hole = make_pad("circle", U'F');
  hole.kind = "np_thru_hole";
  hole.drill = 1.0;
  hole.width = hole.height = 1.0;
  board.pads.push_back(hole);
  Pad round = make_pad("roundrect", U'F');
  round.kind = "thru_hole";  // no drill: no hole
  board.pads.push_back(round);
  Pad nowhere = make_pad("rect", U'X');
  nowhere.reference = "X9";
  board.pads.push_back(nowhere);
  std::string svg = compose_self_rendered(board, default_theme);
  const std::string open =
      " fill=\"#c83434\" stroke=\"#ef5350\" stroke-width=\"0.03\">";
  // The oval's -30 is written negated, with rx half its 0.6 height. The np_thru_hole circle gets r
  // 0.500 from its 1.0 size, and its hole follows outside the pad group in the background colour.
  // The roundrect's rx 0.075 is one eighth of 0.6, and the drill-less thru_hole pad gets no hole.
  EXPECT_EQ(
      layer(svg, "padF"),
      "<g class=\"sr-pad\" data-net=\"5\" data-ref=\"U1\" data-pad=\"7\" "
      "data-size=\"1.200\xC3\x97"
      "0.600\" data-shape=\"oval\" data-side=\"F\"" +
          open +
          "<g transform=\"rotate(30.000 2.000 3.000)\"><rect x=\"1.400\" "
          "y=\"2.700\" width=\"1.200\" height=\"0.600\" rx=\"0.300\"/></g></g>"
          "<g class=\"sr-pad\" data-net=\"5\" data-ref=\"U1\" data-pad=\"7\" "
          "data-size=\"1.000\xC3\x97"
          "1.000\" data-shape=\"circle\" data-side=\"F\"" +
          open +
          "<circle cx=\"2.000\" cy=\"3.000\" r=\"0.500\"/></g>"
          "<circle cx=\"2.000\" cy=\"3.000\" r=\"0.500\" fill=\"#0d1117\" "
          "stroke=\"#555\" stroke-width=\"0.04\" pointer-events=\"none\"/>"
          "<g class=\"sr-pad\" data-net=\"5\" data-ref=\"U1\" data-pad=\"7\" "
          "data-size=\"1.200\xC3\x97"
          "0.600\" data-shape=\"roundrect\" data-side=\"F\"" +
          open +
          "<rect x=\"1.400\" y=\"2.700\" width=\"1.200\" height=\"0.600\" "
          "rx=\"0.075\"/></g>");
  // A pad on neither side is only in the overlay.
  size_t x9 = svg.find("data-ref=\"X9\"");
  ASSERT_NE(x9, std::string::npos);
  // The 'X' side pad appears in no pad group, so its first reference match lies after the overlay
  // opens.
  EXPECT_GT(x9, svg.find("<g class=\"velk-overlay\">"));
}

TEST(SelfRender, ViasInThemeColours) {
  Board board;
  board.vias.push_back({1, 2, 0.8, 0.4, 3});
  // The body r 0.400 is half the 0.8 diameter and the hole r 0.200 half the 0.4 drill, painted in
  // the background colour.
  EXPECT_EQ(layer(compose_self_rendered(board, eagle_theme), "via"),
            "<g class=\"sr-via\" data-net=\"3\"><circle cx=\"1.000\" "
            "cy=\"2.000\" r=\"0.400\" fill=\"#22a838\"/><circle cx=\"1.000\" "
            "cy=\"2.000\" r=\"0.200\" fill=\"#0d1117\" stroke=\"#555\" "
            "stroke-width=\"0.03\"/></g>");
}

TEST(SelfRender, SilkStrokesAreClamped) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double width;
    const char* written;
  };
  // Silk widths are clamped to 0.080 to 0.120. Zero, negative and NaN widths fall back to 0.100,
  // and the same values hold for open and filled paths.
  const Case cases[] = {
      {0, "0.100"},    {0.5, "0.120"}, {0.05, "0.080"}, {0.1, "0.100"},
      {0.12, "0.120"}, {-1, "0.100"},  {nan, "0.100"},
  };
  for (const Case& c : cases) {
    std::string out;
    draw_silk_paths(out, {{"M 0 0 L 1 1", c.width, false}}, "#ffffff");
    EXPECT_EQ(out,
              std::string("<path d=\"M 0 0 L 1 1\" fill=\"none\" "
                          "stroke=\"#ffffff\" stroke-width=\"") +
                  c.written +
                  "\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>")
        << c.width;
    out.clear();
    // A filled silk path is filled and stroked in one colour, with no caps or joins.
    draw_silk_paths(out, {{"M 0 0 L 1 1 L 1 0 Z", c.width, true}}, "#c8ccd2");
    EXPECT_EQ(out, std::string("<path d=\"M 0 0 L 1 1 L 1 0 Z\" "
                               "fill=\"#c8ccd2\" stroke=\"#c8ccd2\" "
                               "stroke-width=\"") +
                       c.written + "\"/>")
        << c.width;
  }
}

TEST(SelfRender, GraphicLayerMinimums) {
  std::string out;
  // For graphic layers, an open path with width 0 gets 0.080 and a filled one gets 0.100. Unlike
  // silk, 0.3 is not capped and is written as given.
  draw_gfx_layer(out, "fabF",
                 {{"M 0 0 L 1 1", 0, false},
                  {"M 0 0 L 1 1", 0.3, false},
                  {"M 0 0 L 1 0 L 1 1 Z", 0, true},
                  {"M 0 0 L 1 0 L 1 1 Z", 0.3, true}},
                 "#6e7681");
  EXPECT_EQ(out,
            "<g class=\"velk-layer-fabF\">"
            "<path d=\"M 0 0 L 1 1\" fill=\"none\" stroke=\"#6e7681\" "
            "stroke-width=\"0.080\" stroke-linecap=\"round\" "
            "stroke-linejoin=\"round\"/>"
            "<path d=\"M 0 0 L 1 1\" fill=\"none\" stroke=\"#6e7681\" "
            "stroke-width=\"0.300\" stroke-linecap=\"round\" "
            "stroke-linejoin=\"round\"/>"
            "<path d=\"M 0 0 L 1 0 L 1 1 Z\" fill=\"#6e7681\" "
            "stroke=\"#6e7681\" stroke-width=\"0.100\"/>"
            "<path d=\"M 0 0 L 1 0 L 1 1 Z\" fill=\"#6e7681\" "
            "stroke=\"#6e7681\" stroke-width=\"0.300\"/></g>");
}

TEST(SelfRender, SilkTextsCourtyardsAndFabInTheirGroups) {
  Board board;
  board.silk_front.push_back({"M 0 0 L 1 1", 0.15, false});
  board.texts_front.push_back("<text x=\"1\" y=\"2\">R&amp;1</text>");
  board.texts_back.push_back("<g class=\"knock\"></g>");
  // courtyard_back is pushed before courtyard_front, yet the shared crtyd group writes the front
  // path first. Its 0.01 width rises to 0.050 and its 0.3 width is kept, both dashed.
  board.courtyard_back.push_back({"M 9 9 L 8 8", 0.3, true});
  board.courtyard_front.push_back({"M 0 0 L 1 1", 0.01, false});
  board.fab_back.push_back({"M 5 5 L 6 6", 0.2, false});
  std::string svg = compose_self_rendered(board, default_theme);
  // The 0.15 silk width is capped at 0.120, and the texts are appended raw after that side's silk
  // paths.
  EXPECT_EQ(layer(svg, "silkF"),
            "<path d=\"M 0 0 L 1 1\" fill=\"none\" stroke=\"#ffffff\" "
            "stroke-width=\"0.120\" stroke-linecap=\"round\" "
            "stroke-linejoin=\"round\"/><text x=\"1\" y=\"2\">R&amp;1</text>");
  EXPECT_EQ(layer(svg, "silkB"), "<g class=\"knock\"></g>");
  EXPECT_EQ(layer(svg, "crtyd"),
            "<path d=\"M 0 0 L 1 1\" fill=\"none\" stroke=\"#ff26e2\" "
            "stroke-width=\"0.050\" stroke-dasharray=\"0.15 0.1\"/>"
            "<path d=\"M 9 9 L 8 8\" fill=\"none\" stroke=\"#ff26e2\" "
            "stroke-width=\"0.300\" stroke-dasharray=\"0.15 0.1\"/>");
  EXPECT_NE(
      layer(svg, "fabB").find("stroke=\"#565d66\" stroke-width=\"0.200\""),
      std::string::npos);
}

// Every layer group, in paint order, directly inside the flip group, and the
// overlay after it.
TEST(SelfRender, ThirteenLayerGroupsThenOverlayInAWellFormedDocument) {
  // The string holds all five XML special characters and is fed to every text field, layer name,
  // net name and component field. Any field left unescaped would break the parse below.
  const std::string markup = "Q<1>&\"x\"'";
  Board board;
  Pad pad = make_pad(markup, U'B');
  pad.reference = markup;
  pad.name = markup;
  pad.kind = markup;
  pad.rotation = 45;
  board.pads.push_back(pad);
  board.tracks.push_back({markup, 0, 0, 1, 1, 0.2, 1});
  board.arcs.push_back({"M 0 0 L 1 1", markup, 0.2, 1});
  board.zones.push_back({"M 0 0 L 1 0 L 1 1 Z", markup, 1, true});
  board.zones.push_back({"M 0 0 L 1 0 L 1 1 Z", markup, 1, false});
  board.vias.push_back({1, 1, 0.6, 0.3, 1});
  board.silk_back.push_back({"M 0 0 L 1 1", 0, true});
  board.texts_front.push_back("<text>Q&lt;1&gt;</text>");
  board.nets[1] = markup;
  Component component;
  component.reference = markup;
  component.value = markup;
  board.components.push_back(component);

  for (const Theme* theme : {&default_theme, &eagle_theme}) {
    std::string svg = compose_self_rendered(board, *theme);
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_string(svg.c_str());
    ASSERT_TRUE(parsed) << parsed.description() << "\n" << svg;
    pugi::xml_node root = doc.child("svg");
    std::vector<std::string> classes;
    for (pugi::xml_node child : root.children()) {
      classes.push_back(child.attribute("class").value());
    }
    // The defs element has no class attribute, so its entry is the empty string.
    EXPECT_EQ(classes, (std::vector<std::string>{"", "velk-board-sub",
                                                 "velk-flip", "velk-overlay"}));
    std::vector<std::string> layers;
    for (pugi::xml_node child :
         root.find_child_by_attribute("g", "class", "velk-flip").children()) {
      layers.push_back(child.attribute("class").value());
    }
    EXPECT_EQ(layers,
              (std::vector<std::string>{
                  "velk-layer-zoneB", "velk-layer-zoneF", "velk-layer-copperB",
                  "velk-layer-copperF", "velk-layer-fabB", "velk-layer-fabF",
                  "velk-layer-padB", "velk-layer-padF", "velk-layer-via",
                  "velk-layer-silkB", "velk-layer-silkF", "velk-layer-crtyd",
                  "velk-layer-edge"}));
    // The texts read back exactly as given.
    for (const char* cls : {"sr-pad", "velk-pad"}) {
      // find_node returns the first node whose class matches. Reading both pad groups back shows
      // the escaping is undone exactly by parsing.
      pugi::xml_node g = root.find_node([cls](pugi::xml_node n) {
        return std::string(n.attribute("class").value()) == cls;
      });
      ASSERT_TRUE(g) << cls;
      EXPECT_EQ(g.attribute("data-ref").value(), markup);
      EXPECT_EQ(g.attribute("data-pad").value(), markup);
      EXPECT_EQ(g.attribute("data-shape").value(), markup);
    }
  }
}

TEST(SelfRender, NonFiniteValuesStayWellFormed) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  Board board;
  board.edge.push_back({"M nan nan L inf 1", nan, false});
  board.tracks.push_back({"F.Cu", nan, inf, -inf, nan, nan, 1});
  board.arcs.push_back({"M 0 0 L 1 1", "B.Cu", -inf, 1});
  board.vias.push_back({nan, nan, inf, nan, 2});
  Pad pad = make_pad("circle", U'F');
  pad.width = nan;
  pad.height = inf;
  pad.rotation = nan;
  pad.kind = "thru_hole";
  pad.drill = inf;
  board.pads.push_back(pad);
  board.courtyard_front.push_back({"M 0 0", nan, false});
  board.fab_front.push_back({"M 0 0", inf, true});
  board.components.push_back(Component{});
  // The component bounding box and the extent point are non-finite, so the extent that sets the
  // viewBox must cope with them.
  board.components.back().bbox = {nan, -inf, inf, nan};
  board.extent_points.push_back({nan, inf});
  std::string svg = compose_self_rendered(board, default_theme);
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(svg.c_str())) << svg;
  // The NaN courtyard width falls back to the 0.050 courtyard minimum.
  EXPECT_NE(svg.find("stroke-width=\"0.050\" stroke-dasharray"),
            std::string::npos);
}

// A large board is written in one pass; this guards the whole document's
// shape at scale (one group per pad and via, nothing dropped).
TEST(SelfRender, LargeBoardKeepsEveryItem) {
  Board board;
  constexpr int kItems = 50000;
  board.pads.reserve(kItems);
  board.tracks.reserve(kItems);
  for (int i = 0; i < kItems; ++i) {
    // Every third pad is a circle, sides alternate, and rotation cycles through 0, 90, 180 and
    // 270.
    Pad pad = make_pad(i % 3 ? "roundrect" : "circle", i % 2 ? U'B' : U'F');
    pad.x = i * 0.01;
    pad.rotation = i % 4 * 90.0;
    board.pads.push_back(std::move(pad));
    board.tracks.push_back(
        {i % 2 ? "F.Cu" : "B.Cu", 0, i * 0.01, 5, i * 0.01, 0.2, 1});
  }
  std::string svg = compose_self_rendered(board, default_theme);
  size_t sr_pads = 0, ov_pads = 0, ov_traces = 0;
  for (size_t at = svg.find("<g class=\""); at != std::string::npos;
       at = svg.find("<g class=\"", at + 1)) {
    // `<g class="` is ten characters, so at + 10 is where the class name starts. Comparing 6 or 8
    // characters tells the self-rendered pad groups from the overlay's pad groups.
    if (svg.compare(at + 10, 6, "sr-pad") == 0) ++sr_pads;
    if (svg.compare(at + 10, 8, "velk-pad") == 0) ++ov_pads;
  }
  // With no arcs on this board, each "ov-trace" match is one overlay track.
  for (size_t at = svg.find("ov-trace"); at != std::string::npos;
       at = svg.find("ov-trace", at + 1)) {
    ++ov_traces;
  }
  EXPECT_EQ(sr_pads, size_t{kItems});
  EXPECT_EQ(ov_pads, size_t{kItems});
  EXPECT_EQ(ov_traces, size_t{kItems});
}

}  // namespace
}  // namespace velk
