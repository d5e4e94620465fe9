/*
 * Builds the SVG for one silkscreen text drawn as a knocked-out plate. The text is split at
 * literal "\n" pairs, and a rounded plate is sized from the font size, the line count and the
 * longest line's character count. That plate is written twice: first filled white inside a mask
 * that also holds the black letters, then painted with that mask applied, so the letters show as
 * holes. silk_text_element takes its mask id from the shared atomic counter, while
 * silk_text_element_with_id takes one from the caller.
 */
#include "pcb_render/kicad_text.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "util/text_format.h"

namespace velk {
namespace {

// Relaxed ordering is enough because each value only has to be distinct; nothing else is
// synchronised through this counter.
std::atomic<uint64_t> next_mask_id{0};

// Unicode scalar values in `text` (bytes that do not continue a sequence).
size_t char_count(std::string_view text) {
  size_t n = 0;
  for (char c : text) {
    // Bytes of the form 10xxxxxx continue a sequence and every other byte starts one, so "é" (two
    // bytes) counts once.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  }
  return n;
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t from = 0;
  while (true) {
    // Looks for the two characters backslash and 'n', not a newline byte. Text without them gives
    // one line, and a trailing "\n" gives an empty last line.
    size_t at = text.find("\\n", from);
    if (at == std::string_view::npos) break;
    lines.push_back(text.substr(from, at - from));
    from = at + 2;
  }
  lines.push_back(text.substr(from));
  return lines;
}

// Leaves the fill attribute open; the caller appends the colour and closes the element.
void append_plate(std::string& out, double px, double py, double w, double h,
                  double rx) {
  out += "<rect x=\"";
  append_fixed3(out, px);
  out += "\" y=\"";
  append_fixed3(out, py);
  out += "\" width=\"";
  append_fixed3(out, w);
  out += "\" height=\"";
  append_fixed3(out, h);
  out += "\" rx=\"";
  append_fixed3(out, rx);
  out += "\" fill=\"";
}

}  // namespace

std::string silk_text_element_with_id(const SilkText& t, uint64_t mask_id) {
  const std::vector<std::string_view> lines = split_lines(t.text);
  const double n = static_cast<double>(lines.size());
  const double fs = std::max(t.size * 1.05, 0.4);
  const double lh = 1.12 * fs;

  // Starting at 1 gives an empty text a plate one character wide.
  size_t chars = 1;
  for (std::string_view line : lines) chars = std::max(chars, char_count(line));
  // Example: size 1 gives fs 1.05; with a longest line of 4 characters, w = 0.357 + 0.609 * 4 =
  // 2.793.
  const double w = 0.34 * fs + 0.58 * fs * static_cast<double>(chars);
  const double p = 0.16 * fs;
  const double h = lh * n + p;
  double px = t.x - w / 2;
  const char* anchor = "middle";
  // For "start" the plate's left edge sits p to the left of the anchor; for "end" its right edge
  // sits p to the right of it.
  if (t.anchor == TextAnchor::kStart) {
    px = t.x - p;
    anchor = "start";
  } else if (t.anchor == TextAnchor::kEnd) {
    px = t.x - w + p;
    anchor = "end";
  }
  const double py = t.y - h / 2;
  const double rx = std::min(0.22 * fs, h / 2);

  std::string out;
  out.reserve(640 + t.text.size() * 2);
  out += "<g transform=\"";
  // translate(2x) scale(-1 1) maps each x to 2·t.x − x, which mirrors the back-side text about the
  // vertical line through its anchor.
  if (t.back) {
    out += "translate(";
    append_fixed3(out, 2 * t.x);
    out += " 0) scale(-1 1) ";
  }
  out += "rotate(";
  append_fixed(out, -t.angle, 2);
  out += ' ';
  append_fixed3(out, t.x);
  out += ' ';
  append_fixed3(out, t.y);
  out += ")\" style=\"pointer-events:none\"><mask id=\"ko";
  append_uint(out, mask_id);
  out += "\" maskContentUnits=\"userSpaceOnUse\">";
  append_plate(out, px, py, w, h, rx);
  out += "#fff\"/><text x=\"";
  append_fixed3(out, t.x);
  out += "\" y=\"";
  append_fixed3(out, t.y);
  out += "\" text-anchor=\"";
  out += anchor;
  out += "\" dominant-baseline=\"central\" font-size=\"";
  append_fixed3(out, fs);
  out += "\" font-weight=\"";
  out += t.bold ? "700" : "600";
  out += "\" fill=\"#000\" font-family=\"ui-sans-serif,system-ui,sans-serif\">";
  for (size_t i = 0; i < lines.size(); ++i) {
    // The first tspan moves up by half the block's extra height so the lines centre on t.y. For 3
    // lines the first dy is −lh and each later one is +lh.
    const double dy = i == 0 ? (n - 1) * (-0.5) * lh : lh;
    out += "<tspan x=\"";
    append_fixed3(out, t.x);
    out += "\" dy=\"";
    append_fixed3(out, dy);
    out += "\">";
    append_xml_escaped(out, lines[i]);
    out += "</tspan>";
  }
  out += "</text></mask>";
  // This second plate carries the visible colour and the mask, so only its area outside the
  // letters is painted.
  append_plate(out, px, py, w, h, rx);
  out += t.back ? "#c8ccd2" : "#ffffff";
  out += "\" mask=\"url(#ko";
  append_uint(out, mask_id);
  out += ")\"/></g>";
  return out;
}

std::string silk_text_element(const SilkText& text) {
  return silk_text_element_with_id(
      text, next_mask_id.fetch_add(1, std::memory_order_relaxed));
}

}  // namespace velk
