// The NAME/VALUE text element: alignment, the keep-readable turn, mirroring,
// escaping and the exact markup.
#include <gtest/gtest.h>

#include <string>

#include "eagle/eagle_text.h"

namespace velk::eagle {
namespace {

std::string anchors(std::string_view align, double angle, bool mirrored) {
  std::string svg =
      text_element("R1", TextStyle{"#fff", align, 1, angle, mirrored}, 0, 0);
  auto attr = [&](std::string_view name) {
    size_t at = svg.find(std::string(name) + "=\"");
    size_t start = at + name.size() + 2;
    return svg.substr(start, svg.find('"', start) - start);
  };
  std::string out = attr("text-anchor") + "/" + attr("dominant-baseline");
  if (svg.find("transform") != std::string::npos) {
    out += "/" + attr("transform");
  }
  return out;
}

TEST(EagleText, ExactMarkup) {
  EXPECT_EQ(
      text_element("R1", TextStyle{"#c8ccd2", "", 1.27, 0, false}, 10, -20.5),
      "<text x=\"10.000\" y=\"-20.500\" font-size=\"1.270\" "
      "fill=\"#c8ccd2\" text-anchor=\"start\" "
      "dominant-baseline=\"auto\">R1</text>");
  // Tiny fonts are raised to 0.4; a quarter turn is written clockwise-negative
  // because SVG turns clockwise on screen.
  EXPECT_EQ(
      text_element("A<B&C", TextStyle{"#9aa0a8", "center", 0.1, 90, false}, 1,
                   2),
      "<text x=\"1.000\" y=\"2.000\" font-size=\"0.400\" fill=\"#9aa0a8\" "
      "text-anchor=\"middle\" dominant-baseline=\"central\" "
      "transform=\"rotate(-90.00 1.000 2.000)\">A&lt;B&amp;C</text>");
  EXPECT_EQ(text_element("", TextStyle{"#fff", "", 1, 0, false}, 0, 0), "");
}

TEST(EagleText, AlignmentTurnAndMirror) {
  struct Case {
    const char* align;
    double angle;
    bool mirrored;
    const char* want;
  } cases[] = {
      {"", 0, false, "start/auto"},
      {"bottom-left", 0, false, "start/auto"},
      {"center", 0, false, "middle/central"},
      {"top-right", 0, false, "end/hanging"},
      {"center-left", 0, false, "start/central"},
      {"top-center", 0, false, "start/central"},  // "center" sets the vertical
      {"left-top-bottom", 0, false, "start/auto"},  // later parts win
      {"weird", 0, false, "start/auto"},
      // Upside-down texts turn half round with the anchor on the far corner.
      {"bottom-left", 180, false, "end/hanging"},
      {"bottom-left", 270, false, "end/hanging/rotate(-90.00 0.000 0.000)"},
      {"bottom-left", 90, false, "start/auto/rotate(-90.00 0.000 0.000)"},
      {"bottom-left", -90, false, "end/hanging/rotate(-90.00 0.000 0.000)"},
      {"center", 180, false, "middle/central"},
      {"bottom-left", 45, false, "start/auto/rotate(-45.00 0.000 0.000)"},
      {"bottom-left", 405, false, "start/auto/rotate(-45.00 0.000 0.000)"},
      {"bottom-left", 0.005, false, "start/auto"},
      // Mirrored texts run the other way.
      {"bottom-left", 0, true, "end/auto"},
      {"bottom-right", 0, true, "start/auto"},
      {"bottom-left", 90, true, "start/hanging/rotate(-90.00 0.000 0.000)"},
      {"bottom-left", 180, true, "start/hanging"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.align) + " " + std::to_string(c.angle) +
                 (c.mirrored ? " mirrored" : ""));
    EXPECT_EQ(anchors(c.align, c.angle, c.mirrored), c.want);
  }
}

}  // namespace
}  // namespace velk::eagle
