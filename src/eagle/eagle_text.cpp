/*
 * Writes one SVG text element for a label, turning Eagle's alignment string, angle and mirror into
 * text-anchor, dominant-baseline and a rotate transform about the anchor point. The angle is first
 * normalised to [0, 360) and reflected when mirrored. Angles in (90, 270] are then folded back by
 * half a turn with the anchor swapped on both axes, so the text never reads upside down.
 */
#include "eagle/eagle_text.h"

#include <cmath>

#include "util/text_format.h"

namespace velk::eagle {
namespace {

enum class Horizontal { kLeft, kCenter, kRight };
enum class Vertical { kTop, kCenter, kBottom };

struct Alignment {
  Horizontal h = Horizontal::kLeft;
  Vertical v = Vertical::kBottom;
};

// "center" alone centres both ways; otherwise every "-"-separated part sets
// the axis it names, later parts winning. Missing means bottom-left.
Alignment read_alignment(std::string_view align) {
  Alignment a;
  if (align == "center")
    return Alignment{Horizontal::kCenter, Vertical::kCenter};
  while (true) {
    size_t dash = align.find('-');
    std::string_view part = align.substr(0, dash);
    // Unknown words leave both axes unchanged, and "center" inside a compound sets only the
    // vertical axis: "center-right" gives vertical centre and right, "top-center" ends vertically
    // centred and left.
    if (part == "top") a.v = Vertical::kTop;
    if (part == "center") a.v = Vertical::kCenter;
    if (part == "bottom") a.v = Vertical::kBottom;
    if (part == "left") a.h = Horizontal::kLeft;
    if (part == "right") a.h = Horizontal::kRight;
    if (dash == std::string_view::npos) break;
    align.remove_prefix(dash + 1);
  }
  return a;
}

// A centred axis stays centred in both swap helpers.
void swap_horizontal(Alignment& a) {
  if (a.h == Horizontal::kLeft) {
    a.h = Horizontal::kRight;
  } else if (a.h == Horizontal::kRight) {
    a.h = Horizontal::kLeft;
  }
}

void swap_vertical(Alignment& a) {
  if (a.v == Vertical::kTop) {
    a.v = Vertical::kBottom;
  } else if (a.v == Vertical::kBottom) {
    a.v = Vertical::kTop;
  }
}

}  // namespace

std::string text_element(std::string_view text, const TextStyle& style,
                         double x, double y) {
  if (text.empty()) return {};
  Alignment a = read_alignment(style.align);
  // The double fmod maps negative angles into [0, 360): −90 gives −90, then 270, then 270.
  double f = std::fmod(std::fmod(style.angle, 360.0) + 360.0, 360.0);
  if (style.mirrored) {
    swap_horizontal(a);
    // Mirroring reverses the turning direction: 30 becomes 330, and the outer fmod keeps 0 at 0
    // rather than 360.
    f = std::fmod(360.0 - f, 360.0);
  }
  // Example: f = 180 becomes 0 with bottom-left turned into top-right; f = 270 becomes 90, while
  // 300 stays 300.
  if (f > 90 && f <= 270) {
    f -= 180;
    swap_horizontal(a);
    swap_vertical(a);
  }
  std::string out;
  out.reserve(160 + text.size());
  out += "<text x=\"";
  append_fixed3(out, x);
  out += "\" y=\"";
  append_fixed3(out, y);
  out += "\" font-size=\"";
  // Sizes at or below 0.4, including 0 from a missing size, are drawn at 0.4.
  append_fixed3(out, style.size > 0.4 ? style.size : 0.4);
  out += "\" fill=\"";
  out += style.fill;
  out += "\" text-anchor=\"";
  out += a.h == Horizontal::kCenter  ? "middle"
         : a.h == Horizontal::kRight ? "end"
                                     : "start";
  out += "\" dominant-baseline=\"";
  out += a.v == Vertical::kCenter ? "central"
         : a.v == Vertical::kTop  ? "hanging"
                                  : "auto";
  out += '"';
  // Angles within 0.01 degrees of zero get no transform attribute.
  if (std::abs(f) > 0.01) {
    // f turns counter-clockwise on screen; SVG's rotate() turns clockwise.
    out += " transform=\"rotate(";
    append_fixed(out, -f, 2);
    out += ' ';
    append_fixed3(out, x);
    out += ' ';
    append_fixed3(out, y);
    out += ")\"";
  }
  out += '>';
  append_xml_escaped(out, text);
  out += "</text>";
  return out;
}

}  // namespace velk::eagle
