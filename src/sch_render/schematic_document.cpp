// Composition of a rendered schematic into its SVG document, its metadata
// record and JSON texts, and the bundle the render-sch command writes.

#include <cmath>

#include "sch_render/schematic_render.h"
#include "util/json_writer.h"
#include "util/text_format.h"

namespace velk {
namespace {

// The view box: every wire end and symbol box corner plus a 5 mm margin;
// (0,0)-(100,100) when the sheet has neither. NaN never becomes a bound.
SchematicViewBox schematic_view_box(const Schematic& sch) {
  double min_x = INFINITY, min_y = INFINITY;
  double max_x = -INFINITY, max_y = -INFINITY;
  // fmin and fmax return the other argument when one is NaN, so a NaN coordinate leaves the bounds
  // unchanged; if every coordinate is NaN, the bounds stay infinite.
  auto add = [&](double x, double y) {
    min_x = std::fmin(min_x, x);
    min_y = std::fmin(min_y, y);
    max_x = std::fmax(max_x, x);
    max_y = std::fmax(max_y, y);
  };
  for (const SchematicWire& w : sch.wires) {
    add(w.x1, w.y1);
    add(w.x2, w.y2);
  }
  for (const SchematicSymbol& s : sch.symbols) {
    add(s.bbox[0], s.bbox[1]);
    add(s.bbox[2], s.bbox[3]);
  }
  if (sch.wires.empty() && sch.symbols.empty()) {
    add(0, 0);
    add(100, 100);
  }
  // Example: one wire (10,20)-(30,20) and no symbols gives x 5, y 15, width 30, height 10; an
  // empty sheet gives -5, -5, 110, 110.
  SchematicViewBox vb;
  vb.x = min_x - 5;
  vb.y = min_y - 5;
  vb.width = (max_x + 5) - vb.x;
  vb.height = (max_y + 5) - vb.y;
  return vb;
}

// Writes ` name="value"` with its own leading space, so calls can follow one another or a tag name
// directly.
void append_attr(std::string& out, const char* name, double value) {
  out += ' ';
  out += name;
  out += "=\"";
  append_fixed3(out, value);
  out += '"';
}

// Shared by both JSON layouts, so the compact and indented texts always carry the same keys in the
// same order.
void write_meta(JsonWriter& w, const SchematicMeta& meta) {
  w.begin_object();
  w.key("width_mm").number(meta.width_mm);
  w.key("height_mm").number(meta.height_mm);
  w.key("view_box")
      .number_array({meta.view_box.x, meta.view_box.y, meta.view_box.width,
                     meta.view_box.height});
  w.key("net_names").numbered_names(meta.net_names);
  w.key("components").begin_array();
  for (const SchematicSymbol& c : meta.components) {
    w.begin_object();
    w.key("reference").string(c.reference);
    w.key("value").string(c.value);
    w.key("footprint").string(c.footprint);
    w.key("mpn").string(c.mpn);
    w.key("lcsc").string(c.lcsc);
    w.key("x").number(c.x);
    w.key("y").number(c.y);
    w.key("bbox").begin_array();
    for (double v : c.bbox) w.number(v);
    w.end_array();
    w.key("pin_count").integer(c.pin_count);
    w.end_object();
  }
  w.end_array();
  w.key("track_count").integer(meta.track_count);
  w.key("via_count").integer(meta.via_count);
  w.key("pad_count").integer(meta.pad_count);
  w.end_object();
}

// A capacity guess for the writer: 256 bytes plus 32 per net name and 320 per component; for
// example, 10 nets and 5 components give 2176.
size_t estimate_meta_size(const SchematicMeta& meta) {
  return 256 + meta.net_names.size() * 32 + meta.components.size() * 320;
}

}  // namespace

SchematicSvg schematic_svg(const Schematic& sch) {
  SchematicSvg result;
  const SchematicViewBox vb = schematic_view_box(sch);
  result.view_box = vb;

  // Fixed per-element guesses for wires, junctions and symbols, plus the exact size of the
  // prebuilt symbol groups that are copied in whole.
  size_t estimate = 512 + sch.wires.size() * 140 + sch.junctions.size() * 64 +
                    sch.symbols.size() * 140;
  for (const std::string& group : sch.symbol_groups) estimate += group.size();
  std::string& out = result.svg;
  out.reserve(estimate);

  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"";
  append_fixed3_spaced(out, {vb.x, vb.y, vb.width, vb.height});
  out +=
      "\" preserveAspectRatio=\"xMidYMid meet\" "
      "font-family=\"ui-sans-serif,system-ui,sans-serif\">";
  // Later elements paint over earlier ones, so the order is substrate, wires, junction dots,
  // symbols, and the transparent hotspots last, on top of everything.
  out += "<rect class=\"velk-board-sub\"";
  append_attr(out, "x", vb.x);
  append_attr(out, "y", vb.y);
  append_attr(out, "width", vb.width);
  append_attr(out, "height", vb.height);
  out += " fill=\"#0c130f\"/>";

  out += "<g class=\"velk-layer-copper\">";
  for (const SchematicWire& w : sch.wires) {
    out += "<line";
    append_attr(out, "x1", w.x1);
    append_attr(out, "y1", w.y1);
    append_attr(out, "x2", w.x2);
    append_attr(out, "y2", w.y2);
    // The wire's number from connect_nets, so every wire of one net carries the same value.
    out += " data-net=\"";
    append_uint(out, w.net);
    out +=
        "\" stroke=\"#4f8f6f\" stroke-width=\"0.18\" "
        "stroke-linecap=\"round\"/>";
  }
  out += "</g>";

  out += "<g class=\"velk-layer-via\">";
  for (const SchematicPoint& j : sch.junctions) {
    out += "<circle";
    append_attr(out, "cx", j.x);
    append_attr(out, "cy", j.y);
    out += " r=\"0.4\" fill=\"#7fd9b0\"/>";
  }
  out += "</g>";

  out += "<g class=\"velk-layer-pad\">";
  for (const std::string& group : sch.symbol_groups) out += group;
  out += "</g>";

  out += "<g class=\"velk-layer-hotspot\">";
  for (const SchematicSymbol& s : sch.symbols) {
    out += "<rect class=\"velk-hotspot\"";
    // The hotspot pads the symbol box by 0.6 on every side: bbox (0,0,4,2) gives x -0.6, y -0.6,
    // width 5.2, height 3.2.
    append_attr(out, "x", s.bbox[0] - 0.6);
    append_attr(out, "y", s.bbox[1] - 0.6);
    append_attr(out, "width", s.bbox[2] - s.bbox[0] + 1.2);
    append_attr(out, "height", s.bbox[3] - s.bbox[1] + 1.2);
    out += " data-ref=\"";
    // Escaped the same way as the symbol group's data-ref, so the hotspot and the drawn group
    // carry equal attribute values.
    append_xml_escaped(out, s.reference);
    out += "\" fill=\"transparent\"/>";
  }
  out += "</g>";
  out += "</svg>";
  return result;
}

// The view box should be the one schematic_svg returned for the same sheet, so that the width,
// height and view box in the metadata match the drawing.
SchematicMeta build_schematic_meta(const Schematic& sch,
                                   const SchematicViewBox& view_box) {
  SchematicMeta meta;
  meta.width_mm = view_box.width;
  meta.height_mm = view_box.height;
  meta.view_box = view_box;
  meta.net_names = sch.net_names;
  meta.components = sch.symbols;
  meta.track_count = sch.wires.size();
  meta.via_count = sch.junctions.size();
  // A schematic has no pads.
  meta.pad_count = 0;
  return meta;
}

std::string write_schematic_meta_compact(const SchematicMeta& meta,
                                         bool escape_lt) {
  JsonWriter w(JsonWriter::kCompact, escape_lt);
  w.reserve(estimate_meta_size(meta));
  write_meta(w, meta);
  return w.take();
}

std::string write_schematic_meta_indented(const SchematicMeta& meta) {
  JsonWriter w(JsonWriter::kIndented);
  // Doubled to leave room for the indentation and line breaks.
  w.reserve(estimate_meta_size(meta) * 2);
  write_meta(w, meta);
  return w.take();
}

// The metadata is built from the drawn view box, so the SVG and both JSON texts describe the same
// extent; net_count counts named nets only, not every net number.
SchematicRender render_schematic_document(std::string_view text) {
  Schematic sch = render_schematic(text);
  SchematicSvg drawn = schematic_svg(sch);
  SchematicMeta meta = build_schematic_meta(sch, drawn.view_box);

  SchematicRender r;
  r.svg = std::move(drawn.svg);
  r.meta_indented = write_schematic_meta_indented(meta);
  r.meta_compact = write_schematic_meta_compact(meta);
  r.component_count = sch.symbols.size();
  r.wire_count = sch.wires.size();
  r.net_count = sch.net_names.size();
  r.width_mm = drawn.view_box.width;
  r.height_mm = drawn.view_box.height;
  return r;
}

}  // namespace velk
