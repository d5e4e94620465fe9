/*
 * Builds the BoardIndex in two passes: one iterative walk over the board's descendants that
 * collects packages, signals and elements, then a loop over the collected signals that maps each
 * contact reference to its net. The PadRef keys and stored nodes point into the parsed document,
 * so the document must stay alive as long as the index.
 */
#include "eagle/eagle_index.h"

#include <utility>

#include "eagle/eagle_xml.h"

namespace velk::eagle {

std::string package_key(std::string_view library, std::string_view package) {
  std::string key;
  key.reserve(library.size() + 1 + package.size());
  key += library;
  key += ':';
  key += package;
  return key;
}

pugi::xml_node BoardIndex::find_package(std::string_view library,
                                        std::string_view package) const {
  auto it = packages.find(package_key(library, package));
  return it == packages.end() ? pugi::xml_node() : it->second;
}

NetId BoardIndex::pad_net(std::string_view element,
                          std::string_view pad) const {
  // PadRef holds views, so a lookup builds no strings; an unknown pair gives 0, which no signal
  // gets because numbering starts at 1.
  auto it = pad_nets.find(PadRef{element, pad});
  return it == pad_nets.end() ? 0 : it->second;
}

BoardIndex build_index(pugi::xml_node board) {
  BoardIndex index;
  // The libraries enclosing the walk's current position, innermost last.
  std::vector<pugi::xml_node> libraries;
  walk_descendants(
      board,
      [&](pugi::xml_node node) {
        std::string_view tag = local_name(node);
        if (tag == "library") {
          libraries.push_back(node);
        } else if (tag == "package") {
          // A package outside every library is not indexed.
          if (!libraries.empty()) {
            index.packages.insert_or_assign(
                package_key(text_attr(libraries.back(), "name"),
                            text_attr(node, "name")),
                node);
          }
        } else if (tag == "signal") {
          index.signals.push_back(node);
        } else if (tag == "element") {
          index.elements.push_back(node);
        }
      },
      [&](pugi::xml_node node) {
        if (!libraries.empty() && libraries.back() == node)
          libraries.pop_back();
      });
  for (size_t i = 0; i < index.signals.size(); ++i) {
    // Net numbers start at 1 so 0 can mean no net; import_signals uses the same i + 1, which keeps
    // both numberings in step.
    NetId net = static_cast<NetId>(i + 1);
    for (pugi::xml_node c : index.signals[i].children()) {
      if (!is_element(c, "contactref")) continue;
      index.pad_nets.insert_or_assign(
          PadRef{text_attr(c, "element"), text_attr(c, "pad")}, net);
    }
  }
  return index;
}

}  // namespace velk::eagle
