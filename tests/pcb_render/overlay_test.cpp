/*
 * Pins down the exact markup compose_overlay writes for a Board: one "velk-overlay" group holding
 * zones first, then tracks, arcs and vias in order, with pads as groups carrying data attributes.
 * Every item has a transparent fill or stroke plus a per-layer colour in its --hlc style. Helpers
 * build a one-pad board and strip the group tags, so most tests compare only one pad's markup.
 * Other tests cover copper_colour, escaping of text fields, non-finite numbers and whether
 * estimate_overlay_size covers the real output.
 */
#include "pcb_render/overlay.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cmath>
#include <limits>
#include <string>

namespace velk {
namespace {

// The prefix every overlay starts with; pad_markup removes exactly this many characters.
constexpr const char* kOpen = "<g class=\"velk-overlay\">";
constexpr const char* kClose = "</g>";

std::string overlay_of(const Board& board) { return compose_overlay(board); }

// The overlay of a board holding only `pad`, without the overlay group.
std::string pad_markup(const Pad& pad) {
  Board board;
  board.pads.push_back(pad);
  std::string out = overlay_of(board);
  std::string open = kOpen;
  EXPECT_EQ(out.substr(0, open.size()), open);
  // Drops the opening tag by its length and the closing "</g>" by its four characters; the slice
  // is only meaningful when the prefix check above holds.
  return out.substr(open.size(), out.size() - open.size() - 4);
}

// Every pad made here sits at (10, 20) on net 3 with kind "smd" and reference "R1", so the
// expected coordinates below are offsets from that centre.
Pad make_pad(std::string shape, double w, double h) {
  Pad pad;
  pad.reference = "R1";
  pad.name = "1";
  pad.shape = std::move(shape);
  pad.kind = "smd";
  pad.x = 10;
  pad.y = 20;
  pad.width = w;
  pad.height = h;
  pad.net = 3;
  return pad;
}

TEST(Overlay, EmptyBoardIsAnEmptyGroup) {
  // Even with nothing to draw the group is written, and no defs element appears.
  EXPECT_EQ(overlay_of(Board{}), "<g class=\"velk-overlay\"></g>");
}

TEST(Overlay, RotatedRoundrectBackPad) {
  Pad pad = make_pad("roundrect", 1.0, 0.5);
  pad.side = U'B';
  pad.rotation = 90;
  // The angle is written negated, 90 becoming -90. The rect corner is centre minus half size: 10 -
  // 0.5 = 9.500 and 20 - 0.25 = 19.750. rx is one eighth of the 0.5 height, 0.0625, printed as
  // 0.062.
  EXPECT_EQ(pad_markup(pad),
            "<g class=\"velk-pad\" data-net=\"3\" data-ref=\"R1\" "
            "data-pad=\"1\" data-size=\"1.000\xC3\x97"
            "0.500\" data-shape=\"roundrect\" data-side=\"B\" "
            "style=\"--hlc:#4d7fc4\"><g transform=\"rotate(-90.000 10.000 "
            "20.000)\"><rect class=\"pad-body\" x=\"9.500\" y=\"19.750\" "
            "width=\"1.000\" height=\"0.500\" rx=\"0.062\" "
            "fill=\"transparent\"/></g></g>");
}

TEST(Overlay, PadBodyByShape) {
  struct Case {
    const char* shape;
    const char* body;
  };
  // All non-circle shapes share the corner 9.000/19.600 from the 2.0 × 0.8 size. Only oval (rx
  // half the 0.8 height, 0.400) and roundrect (one eighth of it, 0.100) add rx. The circle's r is
  // 0.400, and unknown or differently cased names fall back to a plain rect.
  const Case cases[] = {
      {"circle",
       "<circle class=\"pad-body\" cx=\"10.000\" cy=\"20.000\" r=\"0.400\" "
       "fill=\"transparent\"/>"},
      {"oval",
       "<rect class=\"pad-body\" x=\"9.000\" y=\"19.600\" width=\"2.000\" "
       "height=\"0.800\" rx=\"0.400\" fill=\"transparent\"/>"},
      {"roundrect",
       "<rect class=\"pad-body\" x=\"9.000\" y=\"19.600\" width=\"2.000\" "
       "height=\"0.800\" rx=\"0.100\" fill=\"transparent\"/>"},
      {"rect",
       "<rect class=\"pad-body\" x=\"9.000\" y=\"19.600\" width=\"2.000\" "
       "height=\"0.800\" fill=\"transparent\"/>"},
      {"trapezoid",
       "<rect class=\"pad-body\" x=\"9.000\" y=\"19.600\" width=\"2.000\" "
       "height=\"0.800\" fill=\"transparent\"/>"},
      // Shape names compare exactly.
      {"Circle",
       "<rect class=\"pad-body\" x=\"9.000\" y=\"19.600\" width=\"2.000\" "
       "height=\"0.800\" fill=\"transparent\"/>"},
  };
  // The search spans from the pad group's style close through the body to a "</g>", so it also
  // proves an unrotated body is not wrapped in a rotation group.
  for (const Case& c : cases) {
    std::string markup = pad_markup(make_pad(c.shape, 2.0, 0.8));
    EXPECT_NE(
        markup.find(std::string("style=\"--hlc:#c83434\">") + c.body + "</g>"),
        std::string::npos)
        << c.shape << ": " << markup;
  }
}

TEST(Overlay, RotationGroupOnlyBeyondOneHundredthDegree) {
  struct Case {
    double rotation;
    const char* open;  // nullptr: no rotation group
  };
  // 0.005 and -0.01 stay unwrapped while 0.02 is wrapped, so only a magnitude above 0.01 opens the
  // group. NaN gets no group, and each written angle is the negated rotation.
  const Case cases[] = {
      {0, nullptr},
      {0.005, nullptr},
      {-0.01, nullptr},
      {0.02, "<g transform=\"rotate(-0.020 10.000 20.000)\">"},
      {-45, "<g transform=\"rotate(45.000 10.000 20.000)\">"},
      {std::numeric_limits<double>::quiet_NaN(), nullptr},
  };
  for (const Case& c : cases) {
    Pad pad = make_pad("rect", 1, 1);
    pad.rotation = c.rotation;
    std::string markup = pad_markup(pad);
    if (c.open == nullptr) {
      EXPECT_EQ(markup.find("transform"), std::string::npos) << c.rotation;
    } else {
      EXPECT_NE(markup.find(std::string(c.open) + "<rect"), std::string::npos)
          << c.rotation << ": " << markup;
      // The body closes first, then the rotation group, then the pad group.
      EXPECT_NE(markup.find("/></g></g>"), std::string::npos) << markup;
    }
  }
}

TEST(Overlay, HoleFollowsTheRotationGroupOnlyForDrilledPads) {
  struct Case {
    const char* kind;
    double drill;
    bool hole;
  };
  // A hole needs a positive drill and a kind of thru_hole or np_thru_hole; zero or negative drills
  // and the other kinds get none. The hole radius 0.400 is half the 0.8 drill, drawn at the
  // unrotated centre.
  const Case cases[] = {
      {"thru_hole", 0.8, true}, {"np_thru_hole", 0.8, true},
      {"thru_hole", 0, false},  {"smd", 0.8, false},
      {"connect", 0.8, false},  {"thru_hole", -1, false},
  };
  const std::string hole =
      "<circle class=\"pad-hole\" cx=\"10.000\" cy=\"20.000\" r=\"0.400\" "
      "fill=\"transparent\" pointer-events=\"none\"/>";
  for (const Case& c : cases) {
    Pad pad = make_pad("circle", 1.6, 1.6);
    pad.kind = c.kind;
    pad.drill = c.drill;
    pad.rotation = 30;
    std::string markup = pad_markup(pad);
    if (c.hole) {
      // Body, close of the rotation group, the hole, close of the pad.
      EXPECT_NE(markup.find("fill=\"transparent\"/></g>" + hole + "</g>"),
                std::string::npos)
          << c.kind << " " << c.drill << ": " << markup;
    } else {
      EXPECT_EQ(markup.find("pad-hole"), std::string::npos)
          << c.kind << " " << c.drill;
    }
  }
}

TEST(Overlay, TextsAreEscapedNumbersAndSideAreNot) {
  // The quote in the shape must come out as an entity, since it would otherwise end the attribute
  // value.
  Pad pad = make_pad("we\"ird", 1, 1);
  pad.reference = "Q<1>";
  pad.name = "A&B's";
  std::string markup = pad_markup(pad);
  // Less-than, greater-than, ampersand and quote become entities, while the apostrophe passes
  // unchanged inside a double-quoted attribute. The side comes from Pad's default and is written
  // as "F".
  EXPECT_NE(markup.find("data-ref=\"Q&lt;1&gt;\""), std::string::npos);
  EXPECT_NE(markup.find("data-pad=\"A&amp;B's\""), std::string::npos);
  EXPECT_NE(markup.find("data-shape=\"we&quot;ird\""), std::string::npos);
  EXPECT_NE(markup.find("data-side=\"F\""), std::string::npos);
}

TEST(Overlay, ControlCharactersInTextsCannotBreakTheDocument) {
  Pad pad = make_pad("rect", 1, 1);
  // Bytes 0x01, 0x1F and the appended NUL each become the same three-byte sequence, while the tab
  // in the name is kept unchanged.
  pad.reference = "U\x01<2>\x1f";
  pad.reference += '\0';
  pad.name = "a\tb";
  std::string markup = pad_markup(pad);
  EXPECT_NE(markup.find(
                "data-ref=\"U\xEF\xBF\xBD&lt;2&gt;\xEF\xBF\xBD\xEF\xBF\xBD\""),
            std::string::npos)
      << markup;
  EXPECT_NE(markup.find("data-pad=\"a\tb\""), std::string::npos);
  pugi::xml_document doc;
  // Parsing the fragment with pugixml shows the replacements leave a well-formed document.
  EXPECT_TRUE(doc.load_string(markup.c_str()));
}

TEST(Overlay, SideCharacterThatCannotStandInMarkupIsReplaced) {
  struct Case {
    char32_t side;
    const char* written;
  };
  // A printable code point is written as its UTF-8 bytes. Quote, less-than, NUL, a lone surrogate
  // and a value past the Unicode range each become the same three-byte sequence.
  const Case cases[] = {
      {U'B', "B"},
      {U'\u00e9', "\xC3\xA9"},
      {U'"', "\xEF\xBF\xBD"},
      {U'<', "\xEF\xBF\xBD"},
      {0, "\xEF\xBF\xBD"},
      {0xD800, "\xEF\xBF\xBD"},
      {0x110000, "\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    Pad pad = make_pad("rect", 1, 1);
    pad.side = c.side;
    EXPECT_NE(
        pad_markup(pad).find(std::string("data-side=\"") + c.written + "\""),
        std::string::npos)
        << static_cast<uint32_t>(c.side);
  }
}

TEST(Overlay, HatchPatternsSortedAndZonesNumberedOverAllZones) {
  Board board;
  // The last field marks an outline-only zone. The false zone becomes one plain transparent path,
  // while each true zone gets a clip path, a hatch path stroked with its colour's pattern, and an
  // outline.
  board.zones.push_back({"M 0 0 L 1 0 L 1 1 Z", "F.Cu", 1, false});
  board.zones.push_back({"M 0 0 L 2 0 L 2 2 Z", "F.Cu", 2, true});
  board.zones.push_back({"M 0 0 L 3 0 L 3 3 Z", "In2.Cu", 3, true});
  board.zones.push_back({"M 0 0 L 4 0 L 4 4 Z", "F.Cu", 4, true});
  std::string out = overlay_of(board);

  const std::string pattern_f =
      "<pattern id=\"zhatch-c83434\" patternUnits=\"userSpaceOnUse\" "
      "width=\"0.85\" height=\"0.85\" patternTransform=\"rotate(45)\"><line "
      "x1=\"0\" y1=\"0\" x2=\"0\" y2=\"0.85\" stroke=\"#c83434\" "
      "stroke-width=\"0.09\"/></pattern>";
  const std::string pattern_in2 =
      "<pattern id=\"zhatch-3ab87a\" patternUnits=\"userSpaceOnUse\" "
      "width=\"0.85\" height=\"0.85\" patternTransform=\"rotate(45)\"><line "
      "x1=\"0\" y1=\"0\" x2=\"0\" y2=\"0.85\" stroke=\"#3ab87a\" "
      "stroke-width=\"0.09\"/></pattern>";
  const std::string filled =
      "<path class=\"ov-zone\" d=\"M 0 0 L 1 0 L 1 1 Z\" data-net=\"1\" "
      "fill=\"transparent\" style=\"--hlc:#c83434\"/>";
  const std::string outline_in2 =
      "<clipPath id=\"zc2\" clipPathUnits=\"userSpaceOnUse\"><path d=\"M 0 0 "
      "L 3 0 L 3 3 Z\" clip-rule=\"evenodd\"/></clipPath>"
      "<path class=\"ov-zone\" d=\"M 0 0 L 3 0 L 3 3 Z\" data-net=\"3\" "
      "fill=\"transparent\" fill-rule=\"evenodd\" style=\"--hlc:#3ab87a\"/>"
      "<path class=\"zone-hatch\" d=\"M 0 0 L 3 0 L 3 3 Z\" fill=\"none\" "
      "stroke=\"url(#zhatch-3ab87a)\" stroke-width=\"1.8\" "
      "clip-path=\"url(#zc2)\" pointer-events=\"none\"/>"
      "<path class=\"zone-outline\" d=\"M 0 0 L 3 0 L 3 3 Z\" fill=\"none\" "
      "stroke=\"#3ab87a\" stroke-width=\"0.12\" stroke-opacity=\"0.95\" "
      "pointer-events=\"none\"/>";
  // The defs patterns come out sorted by id, so the #3ab87a pattern precedes #c83434 even though
  // F.Cu zones come first. The two F.Cu outline zones share one pattern. Everything before the
  // first clip path is exact, so the filled zone follows defs directly.
  EXPECT_EQ(out.substr(0, out.find("<clipPath id=\"zc1\"")),
            std::string(kOpen) + "<defs>" + pattern_in2 + pattern_f +
                "</defs>" + filled);
  // The In2.Cu zone at index 2 uses clip id zc2 and an even-odd rule both in its clip and on its
  // path.
  EXPECT_NE(out.find(outline_in2), std::string::npos) << out;
  EXPECT_NE(out.find("<clipPath id=\"zc3\""), std::string::npos);
  EXPECT_NE(out.find("clip-path=\"url(#zc3)\""), std::string::npos);
  // Clip ids take each zone's index among all zones, not among outline zones, so index 0, a filled
  // zone, leaves "zc0" unused.
  EXPECT_EQ(out.find("zc0"), std::string::npos);
}

TEST(Overlay, NoDefsWithoutOutlineOnlyZones) {
  Board board;
  board.zones.push_back({"M 0 0 L 1 0 L 1 1 Z", "B.Cu", 9, false});
  std::string out = overlay_of(board);
  // Without any outline-only zone no pattern is needed and the defs element is left out entirely.
  EXPECT_EQ(out.find("<defs>"), std::string::npos);
  EXPECT_NE(out.find("style=\"--hlc:#4b7bd0\""), std::string::npos);
}

TEST(Overlay, TracksArcsAndViasInOrderAfterZones) {
  Board board;
  // Track fields are layer, x1, y1, x2, y2, width and net; the 0.05 width is below the overlay
  // minimum.
  board.tracks.push_back({"In5.Cu", 1, 2, 3.25, -4, 0.05, 7});
  board.tracks.push_back({"F.Cu", 0, 0, 1, 1, 0.25, 0});
  board.arcs.push_back(
      {"M 1.000 1.000 A 2.000 2.000 0 0 1 3.000 3.000", "B.Cu", 0.2, 8});
  board.vias.push_back({5, 6, 0.6, 0.3, 9});
  board.vias.push_back({7, 8, 0.5, 0, 0});
  board.zones.push_back({"M 0 0 L 1 0 L 1 1 Z", "In1.Cu", 4, false});
  std::string out = overlay_of(board);
  // The 0.05 track width is raised to 0.080 while 0.25 is kept. Each via body radius is half its
  // diameter and its hole half its drill, so a zero drill still writes a hole with r 0.000. Both
  // vias share one colour whatever their nets.
  std::string expected =
      std::string(kOpen) +
      "<path class=\"ov-zone\" d=\"M 0 0 L 1 0 L 1 1 Z\" data-net=\"4\" "
      "fill=\"transparent\" style=\"--hlc:#c89b3a\"/>"
      "<line class=\"ov-trace\" x1=\"1.000\" y1=\"2.000\" x2=\"3.250\" "
      "y2=\"-4.000\" stroke-width=\"0.080\" data-net=\"7\" "
      "stroke=\"transparent\" stroke-linecap=\"round\" "
      "style=\"--hlc:#9a9a9a\"/>"
      "<line class=\"ov-trace\" x1=\"0.000\" y1=\"0.000\" x2=\"1.000\" "
      "y2=\"1.000\" stroke-width=\"0.250\" data-net=\"0\" "
      "stroke=\"transparent\" stroke-linecap=\"round\" "
      "style=\"--hlc:#c83434\"/>"
      "<path class=\"ov-trace\" d=\"M 1.000 1.000 A 2.000 2.000 0 0 1 3.000 "
      "3.000\" stroke-width=\"0.200\" data-net=\"8\" fill=\"none\" "
      "stroke=\"transparent\" stroke-linecap=\"round\" "
      "stroke-linejoin=\"round\" style=\"--hlc:#4b7bd0\"/>"
      "<g class=\"velk-via\" data-net=\"9\" style=\"--hlc:#c9924a\"><circle "
      "class=\"pad-body\" cx=\"5.000\" cy=\"6.000\" r=\"0.300\" "
      "fill=\"transparent\"/><circle class=\"pad-hole\" cx=\"5.000\" "
      "cy=\"6.000\" r=\"0.150\" fill=\"transparent\" "
      "pointer-events=\"none\"/></g>"
      "<g class=\"velk-via\" data-net=\"0\" style=\"--hlc:#c9924a\"><circle "
      "class=\"pad-body\" cx=\"7.000\" cy=\"8.000\" r=\"0.250\" "
      "fill=\"transparent\"/><circle class=\"pad-hole\" cx=\"7.000\" "
      "cy=\"8.000\" r=\"0.000\" fill=\"transparent\" "
      "pointer-events=\"none\"/></g>" +
      kClose;
  EXPECT_EQ(out, expected);
}

TEST(Overlay, CopperColours) {
  struct Case {
    const char* layer;
    const char* colour;
  };
  // Only the exact names F.Cu, B.Cu, In1.Cu and In2.Cu get their own colours. Every other name,
  // including In3.Cu, the empty string, lowercase and a trailing space, gets #9a9a9a.
  const Case cases[] = {
      {"F.Cu", "#c83434"},   {"B.Cu", "#4b7bd0"},   {"In1.Cu", "#c89b3a"},
      {"In2.Cu", "#3ab87a"}, {"In3.Cu", "#9a9a9a"}, {"In.Cu", "#9a9a9a"},
      {"", "#9a9a9a"},       {"f.cu", "#9a9a9a"},   {"F.Cu ", "#9a9a9a"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(copper_colour(c.layer), c.colour) << c.layer;
  }
}

TEST(Overlay, NonFiniteGeometryStaysWellFormed) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  Board board;
  board.tracks.push_back({"F.Cu", nan, inf, -inf, 0, nan, 1});
  board.arcs.push_back({"M 0 0 L 1 1", "F.Cu", nan, 1});
  board.vias.push_back({nan, inf, nan, -inf, 2});
  Pad pad = make_pad("oval", nan, 0.8);
  pad.rotation = inf;
  pad.drill = inf;
  pad.kind = "thru_hole";
  board.pads.push_back(pad);
  // The 1e308 sizes are finite but extreme, so they test formatting at the largest magnitudes
  // rather than the non-finite path.
  board.pads.push_back(make_pad("circle", 1e308, 1e308));
  std::string out = overlay_of(board);
  pugi::xml_document doc;
  // Only well-formedness is required here; the exact text written for NaN and infinity is left
  // open.
  ASSERT_TRUE(doc.load_string(out.c_str())) << out;
  // A NaN half size gives way to the other; NaN widths get the minimum.
  EXPECT_NE(out.find("rx=\"0.400\""), std::string::npos) << out;
  // The NaN arc width falls back to the same 0.080 minimum that thin traces get.
  EXPECT_NE(out.find("stroke-width=\"0.080\" data-net=\"1\" fill"),
            std::string::npos);
}

TEST(Overlay, SizeEstimateCoversTheOutput) {
  Board board;
  // Two hundred of each item kind, with seven-digit negative coordinates and nets near the
  // unsigned 32-bit limit, push every numeric field to its widest text.
  for (int i = 0; i < 200; ++i) {
    Pad pad = make_pad(i % 2 ? "roundrect" : "circle", 123456.5, -98765.25);
    pad.reference = "U12345";
    pad.rotation = -123456.75;
    pad.kind = "thru_hole";
    pad.drill = 99999.5;
    // 4000000000 fits an unsigned 32-bit net but not a signed one, so this also checks the
    // formatting of nets above the signed range.
    pad.net = 4000000000u;
    board.pads.push_back(pad);
    board.tracks.push_back(
        {"In9.Cu", -1e6, -1e6, -1e6, -1e6, 1e6, 4000000000u});
    board.vias.push_back({-1e6, -1e6, 1e6, 1e6, 4000000000u});
    board.zones.push_back(
        {"M 0 0 L 1 0 L 1 1 Z", "B.Cu", 4000000000u, i % 2 == 0});
    board.arcs.push_back({"M 0 0 L 1 1", "B.Cu", 1e6, 4000000000u});
  }
  // Numbers of the widest kind everywhere: the reservation still holds the
  // whole overlay, so appending never reallocates.
  EXPECT_GE(estimate_overlay_size(board), overlay_of(board).size());
}

}  // namespace
}  // namespace velk
