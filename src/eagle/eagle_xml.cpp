/*
 * Small readers over pugixml nodes shared by every import step: tag names without prefixes,
 * attribute text and numbers with fallback values, clamped layer numbers, case-blind comparison
 * and an iterative search in document order. The string_views they return point into the parsed
 * document.
 */
#include "eagle/eagle_xml.h"

#include <cmath>
#include <limits>

#include "util/number_parse.h"

namespace velk::eagle {

std::string_view local_name(pugi::xml_node node) {
  std::string_view name = node.name();
  // With several colons only the part after the last one counts: "a:b:wire" gives "wire".
  size_t colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::string_view text_attr(pugi::xml_node node, const char* name) {
  // pugixml returns an empty string for a missing attribute's value, so no null check is needed.
  return node.attribute(name).value();
}

double num_attr(pugi::xml_node node, const char* name) {
  return parse_double_or_zero(text_attr(node, name));
}

int32_t layer_attr(pugi::xml_node node, const char* name) {
  double v = num_attr(node, name);
  // NaN needs its own check because every comparison with it is false and casting it to an integer
  // is undefined.
  if (std::isnan(v)) return 0;
  constexpr double kMax = std::numeric_limits<int32_t>::max();
  constexpr double kMin = std::numeric_limits<int32_t>::min();
  // Clamping before the cast keeps huge values defined: 1e12 reads as the int32 maximum, which
  // layer_key maps to no layer.
  if (v >= kMax) return std::numeric_limits<int32_t>::max();
  if (v <= kMin) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

std::string_view first_child_text(pugi::xml_node node) {
  pugi::xml_node child = node.first_child();
  // When the first child is an element or comment the result is empty, even if character data
  // follows.
  if (child.type() != pugi::node_pcdata && child.type() != pugi::node_cdata) {
    return {};
  }
  return child.value();
}

pugi::xml_node find_first_element(pugi::xml_node root, std::string_view name) {
  // The root itself is tested first, so searching for the root's own name returns the root.
  if (is_element(root, name)) return root;
  pugi::xml_node node = root.first_child();
  while (node && node != root) {
    if (is_element(node, name)) return node;
    if (pugi::xml_node child = node.first_child()) {
      node = child;
      continue;
    }
    // Climbs until an ancestor has a next sibling; reaching root or the top of the tree ends the
    // search without leaving root's subtree.
    while (!node.next_sibling()) {
      node = node.parent();
      if (!node || node == root) return {};
    }
    node = node.next_sibling();
  }
  return {};
}

bool equals_ignore_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x += 'a' - 'A';
    if (y >= 'A' && y <= 'Z') y += 'a' - 'A';
    if (x != y) return false;
  }
  return true;
}

}  // namespace velk::eagle
