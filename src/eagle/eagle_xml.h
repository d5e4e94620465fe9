// Reading the Eagle XML tree: tag names without namespace prefixes, numeric
// and text attributes with the importer's forgiving defaults, and a walk over
// an element's descendants that uses no recursion, so a hostile document
// nested a million levels deep costs time, not stack.
#pragma once

#include <cstdint>
#include <pugixml.hpp>
#include <string_view>

namespace velk::eagle {

// The element's tag name after the last ':' (namespaces are ignored).
std::string_view local_name(pugi::xml_node node);

// True when `node` is an element whose local name is `name`.
inline bool is_element(pugi::xml_node node, std::string_view name) {
  return node.type() == pugi::node_element && local_name(node) == name;
}

// The attribute's text; empty when the attribute is missing.
std::string_view text_attr(pugi::xml_node node, const char* name);

// The whole attribute text read as a decimal number; 0 when missing or when
// it does not parse. NaN and infinities pass through as written.
double num_attr(pugi::xml_node node, const char* name);

// A layer number: num_attr truncated toward zero and saturated to 32 bits;
// NaN reads 0.
int32_t layer_attr(pugi::xml_node node, const char* name = "layer");

// The text of the element's first child when that child is character data;
// empty otherwise.
std::string_view first_child_text(pugi::xml_node node);

// True when `a` equals `b` ignoring ASCII case.
bool equals_ignore_ascii_case(std::string_view a, std::string_view b);

// The first element named `name` in document order among `root` and its
// descendants; a null node when there is none. Iterative.
pugi::xml_node find_first_element(pugi::xml_node root, std::string_view name);

// Calls `enter(element)` for every element below `root` in document order
// (`root` itself excluded) and `leave(element)` once its subtree is done.
// Iterative: the depth of the document does not touch the call stack.
template <typename Enter, typename Leave>
void walk_descendants(pugi::xml_node root, Enter&& enter, Leave&& leave) {
  pugi::xml_node node = root.first_child();
  while (node && node != root) {
    if (node.type() == pugi::node_element) {
      enter(node);
      if (pugi::xml_node child = node.first_child()) {
        node = child;
        continue;
      }
      leave(node);
    }
    // Climb until a next sibling exists, closing every finished element.
    while (!node.next_sibling()) {
      node = node.parent();
      if (!node || node == root) return;
      leave(node);
    }
    node = node.next_sibling();
  }
}

}  // namespace velk::eagle
