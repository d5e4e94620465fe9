// The KiCad schematic renderer: draws a .kicad_sch sheet as an identity-tagged
// SVG (symbols tagged with their reference, wires with their net) plus its
// metadata, for the same viewer that shows boards.
//
// The renderer is shallow on purpose. It does not parse the schematic into a
// tree: it cuts the text into keyword blocks (sexpr/sexpr.h) and reads the
// few numbers and strings it needs out of each block with regular
// expressions. It draws symbol bodies (rectangles, polylines, circles), pins,
// wires, junction dots and reference/value texts; nets come from wire end
// points and labels alone. Nothing here can fail: missing fields read as 0,
// missing blocks are skipped and unknown library symbols get a default box.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velk {

// One placed symbol that is not a power symbol.
struct SchematicSymbol {
  std::string reference;
  std::string value;
  std::string footprint;
  std::string mpn;   // "MPN" property, empty when absent
  std::string lcsc;  // "LCSC" or "JLCPCB" property, empty when absent
  double x = 0;      // placement point
  double y = 0;
  std::array<double, 4> bbox{};  // min x, min y, max x, max y as drawn
  uint64_t pin_count = 0;        // pins drawn
};

struct SchematicWire {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  uint64_t net = 0;  // 1 and up
};

struct SchematicPoint {
  double x = 0, y = 0;
};

// Everything rendered out of one schematic text.
struct Schematic {
  std::vector<SchematicSymbol> symbols;
  // The finished <g data-ref="..."> text of every placed symbol, power
  // symbols included, in file order.
  std::vector<std::string> symbol_groups;
  std::vector<SchematicWire> wires;
  std::vector<SchematicPoint> junctions;
  // Named nets only, by ascending net number.
  std::vector<std::pair<uint64_t, std::string>> net_names;
};

struct SchematicViewBox {
  double x = 0, y = 0, width = 0, height = 0;
};

struct SchematicSvg {
  std::string svg;
  SchematicViewBox view_box;
};

// The schematic's summary in the shape of the board metadata, so the
// viewer's component and net lists work unchanged. It has no inner layers,
// its components no side, and a component's pin total is "pin_count".
struct SchematicMeta {
  double width_mm = 0;
  double height_mm = 0;
  SchematicViewBox view_box;
  std::vector<std::pair<uint64_t, std::string>> net_names;
  std::vector<SchematicSymbol> components;
  uint64_t track_count = 0;  // wires
  uint64_t via_count = 0;    // junctions
  uint64_t pad_count = 0;    // always 0
};

// Reads the schematic text into symbols, wires, junctions and nets. Any text
// gives a result.
Schematic render_schematic(std::string_view text);

// Composes the SVG document of `sch` and returns it with its view box.
SchematicSvg schematic_svg(const Schematic& sch);

SchematicMeta build_schematic_meta(const Schematic& sch,
                                   const SchematicViewBox& view_box);

// The metadata JSON in the board metadata's two layouts. With `escape_lt`,
// '<' inside strings is written as \u003c (for JSON placed inside an HTML
// script element).
std::string write_schematic_meta_compact(const SchematicMeta& meta,
                                         bool escape_lt = false);
std::string write_schematic_meta_indented(const SchematicMeta& meta);

// What the render-sch command writes and reports for one schematic.
struct SchematicRender {
  std::string svg;
  std::string meta_indented;  // the metadata in the indented JSON layout
  std::string meta_compact;   // the same, compact (for the embed page)
  uint64_t component_count = 0;
  uint64_t wire_count = 0;
  uint64_t net_count = 0;  // named nets
  double width_mm = 0;
  double height_mm = 0;
};

// render_schematic, schematic_svg and the metadata texts in one call.
SchematicRender render_schematic_document(std::string_view text);

}  // namespace velk
