// The placed NAME and VALUE texts of Eagle elements as finished SVG <text>
// markup. Eagle keeps texts readable: a text turned more than a quarter turn
// past upright is drawn half a turn back with its anchor on the opposite
// corner, and a mirrored text (bottom side) runs the other way.
#pragma once

#include <string>
#include <string_view>

namespace velk::eagle {

struct TextStyle {
  std::string_view fill;   // colour, e.g. "#c8ccd2"
  std::string_view align;  // Eagle alignment ("bottom-left", "center", …)
  double size = 0;         // font size in mm (at least 0.4 is drawn)
  double angle = 0;        // degrees, counter-clockwise on screen
  bool mirrored = false;
};

// One "<text …>" element at (x, y) in board coordinates; empty for an empty
// text. The text content is XML-escaped.
std::string text_element(std::string_view text, const TextStyle& style,
                         double x, double y);

}  // namespace velk::eagle
