/*
 * Places an element's NAME or VALUE label as SVG text on the board's front or back text list.
 * place_label first looks for a matching attribute child and uses its absolute position, adding a
 * rough box to extent_points. Only when no such attribute exists does it fall back to the
 * package's placeholder text, moved by the element's placement. Key matching ignores ASCII case on
 * both paths.
 */
#include "eagle/eagle_labels.h"

#include <algorithm>
#include <string>

#include "eagle/eagle_layers.h"
#include "eagle/eagle_text.h"
#include "eagle/eagle_xml.h"

namespace velk::eagle {
namespace {

// In mm, like TextStyle.size; used when the size attribute is missing, zero or negative.
constexpr double kDefaultSize = 0.8;

double text_size(pugi::xml_node node) {
  double size = num_attr(node, "size");
  return size > 0 ? size : kDefaultSize;
}

// Characters, not bytes: UTF-8 continuation bytes are not counted.
size_t char_count(std::string_view text) {
  // Counts every byte not of the form 10xxxxxx, that is ASCII and lead bytes; "Ω1" is three bytes
  // and counts 2.
  return static_cast<size_t>(std::count_if(
      text.begin(), text.end(),
      [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

void add_text(Board& board, bool back, std::string markup) {
  (back ? board.texts_back : board.texts_front).push_back(std::move(markup));
}

// The package's first "text" whose content is ">NAME" (or ">VALUE").
pugi::xml_node find_placeholder(pugi::xml_node package, std::string_view key) {
  for (pugi::xml_node c : package.children()) {
    if (!is_element(c, "text")) continue;
    std::string_view content = first_child_text(c);
    // The content must begin with '>' exactly; the rest is compared ignoring ASCII case, so
    // ">name" matches "NAME".
    if (!content.empty() && content[0] == '>' &&
        equals_ignore_ascii_case(content.substr(1), key)) {
      return c;
    }
  }
  return {};
}

}  // namespace

void place_label(Board& board, pugi::xml_node element, pugi::xml_node package,
                 const Placement& placement, const Label& label) {
  for (pugi::xml_node attr : element.children()) {
    if (!is_element(attr, "attribute") ||
        !equals_ignore_ascii_case(text_attr(attr, "name"), label.key)) {
      continue;
    }
    // Smashed: the attribute holds absolute board values.
    double size = text_size(attr);
    double x = num_attr(attr, "x"), y = num_attr(attr, "y");
    TextStyle style{label.fill, text_attr(attr, "align"), size,
                    read_rotation(text_attr(attr, "rot")).angle, false};
    // Half-width guess for the extent box: 0.7 of the size per character, at least one size, plus
    // 0.5. Example: "R12" at size 1.27 gives 3 × 1.27 × 0.7 ≈ 2.667, plus 0.5 ≈ 3.167.
    double u =
        std::max(static_cast<double>(char_count(label.text)) * size * 0.7,
                 size) +
        0.5;
    // The box is a square centred on the anchor, with no regard to alignment or rotation; y is
    // negated for SVG.
    board.extent_points.emplace_back(x - u, -y - u);
    board.extent_points.emplace_back(x + u, -y + u);
    add_text(board, is_back_text_layer(layer_attr(attr)),
             text_element(label.text, style, x, -y));
    // Only the first matching attribute is used.
    return;
  }
  if (!package) return;
  pugi::xml_node text = find_placeholder(package, label.key);
  if (!text) return;
  Point at = place(placement, num_attr(text, "x"), num_attr(text, "y"));
  // The placeholder's own angle adds to the element's; only the element's mirror is applied.
  TextStyle style{label.fill, text_attr(text, "align"), text_size(text),
                  placement.angle + read_rotation(text_attr(text, "rot")).angle,
                  placement.mirrored};
  // A mirrored element puts its package's texts on the other side.
  bool back = is_back_text_layer(layer_attr(text)) != placement.mirrored;
  add_text(board, back, text_element(label.text, style, at.x, at.y));
}

}  // namespace velk::eagle
