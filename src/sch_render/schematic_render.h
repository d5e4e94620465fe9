// The KiCad schematic renderer: draws a .kicad_sch sheet as an identity-tagged
// SVG (symbols tagged with their reference, wires with their net) plus its
// metadata, for the same viewer that shows boards.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velk {

struct SchematicRender {
  std::string svg;
  std::string meta_indented;  // the metadata in the indented JSON layout
  std::string meta_compact;   // the same, compact
  uint64_t component_count = 0;
  uint64_t wire_count = 0;
  uint64_t net_count = 0;
  double width_mm = 0;
  double height_mm = 0;
};

// Renders the schematic text. Never fails: any text gives a document.
SchematicRender render_schematic(std::string_view text);

}  // namespace velk
