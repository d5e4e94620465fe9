// The lookups one import builds over the board element before converting
// anything: packages by "{library}:{package}", the signals and placed
// elements in document order, and the net of every (element, pad) pair named
// by a signal's contact references. Everything points into the parsed
// document, which must outlive the index.
#pragma once

#include <cstddef>
#include <functional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pcb_render/board.h"

namespace velk::eagle {

struct PadRef {
  std::string_view element;
  std::string_view pad;
  bool operator==(const PadRef&) const = default;
};

struct PadRefHash {
  size_t operator()(const PadRef& r) const {
    size_t h = std::hash<std::string_view>{}(r.element);
    return h ^ (std::hash<std::string_view>{}(r.pad) + 0x9e3779b97f4a7c15ULL +
                (h << 6) + (h >> 2));
  }
};

struct BoardIndex {
  // "{library}:{package}" to the package element; a later package with the
  // same key replaces an earlier one.
  std::unordered_map<std::string, pugi::xml_node> packages;
  // Every "signal" below the board; net number = position + 1.
  std::vector<pugi::xml_node> signals;
  // Every "element" below the board.
  std::vector<pugi::xml_node> elements;
  // (element, pad) to net number, from the signals' "contactref" children;
  // a later signal wins.
  std::unordered_map<PadRef, NetId, PadRefHash> pad_nets;

  // The package placed by `element`, or a null node when it is not indexed.
  pugi::xml_node find_package(std::string_view library,
                              std::string_view package) const;
  // The net of `pad` of `element`; 0 when no signal names it.
  NetId pad_net(std::string_view element, std::string_view pad) const;
};

// One pass over the board's descendants. A package is indexed under its
// nearest enclosing library.
BoardIndex build_index(pugi::xml_node board);

// The package key "{library}:{package}".
std::string package_key(std::string_view library, std::string_view package);

}  // namespace velk::eagle
