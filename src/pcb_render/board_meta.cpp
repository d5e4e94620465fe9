/*
 * Builds the metadata record of a board from the board and its view box, and writes it as JSON.
 * build_board_meta copies the net map into (number, name) pairs, copies the components and counts
 * the tracks, vias and pads. write_meta emits the members in one fixed order for both writers. The
 * compact and indented writers differ only in layout, the '<' escaping option and the starting
 * buffer size.
 */
#include "pcb_render/board_meta.h"

#include "util/json_writer.h"

namespace velk {

BoardMeta build_board_meta(const Board& board, const ViewBox& view_box,
                           std::vector<std::string> inner_layers) {
  BoardMeta meta;
  // Width and height are taken from the view box, so they include its margin rather than the bare
  // board extent.
  meta.width_mm = view_box.width;
  meta.height_mm = view_box.height;
  meta.view_box = view_box;
  meta.net_names.reserve(board.nets.size());
  // Pairs follow the unordered_map iteration order, so their order can differ between runs or
  // builds.
  for (const auto& [number, name] : board.nets) {
    meta.net_names.emplace_back(number, name);
  }
  meta.components = board.components;
  meta.track_count = board.tracks.size();
  meta.via_count = board.vias.size();
  meta.pad_count = board.pads.size();
  meta.inner_layers = std::move(inner_layers);
  return meta;
}

namespace {

void write_component(JsonWriter& w, const Component& c) {
  w.begin_object();
  w.key("reference").string(c.reference);
  w.key("value").string(c.value);
  w.key("footprint").string(c.footprint);
  w.key("side").string(c.side);
  w.key("mpn").string(c.mpn);
  w.key("lcsc").string(c.lcsc);
  w.key("x").number(c.x);
  w.key("y").number(c.y);
  w.key("bbox").begin_array();
  for (double v : c.bbox) w.number(v);
  w.end_array();
  // The pad count is written as an integer, while the coordinates and bbox are written as numbers.
  w.key("pad_count").integer(c.pad_count);
  w.end_object();
}

void write_meta(JsonWriter& w, const BoardMeta& meta) {
  w.begin_object();
  w.key("width_mm").number(meta.width_mm);
  w.key("height_mm").number(meta.height_mm);
  w.key("view_box")
      .number_array({meta.view_box.x, meta.view_box.y, meta.view_box.width,
                     meta.view_box.height});
  w.key("net_names").numbered_names(meta.net_names);
  w.key("components").begin_array();
  for (const Component& c : meta.components) write_component(w, c);
  w.end_array();
  w.key("track_count").integer(meta.track_count);
  w.key("via_count").integer(meta.via_count);
  w.key("pad_count").integer(meta.pad_count);
  w.key("inner_layers").begin_array();
  for (const std::string& layer : meta.inner_layers) w.string(layer);
  w.end_array();
  w.end_object();
}

// A rough starting capacity: 10 nets and 5 components give 256 + 320 + 1600 = 2176 bytes, and the
// indented writer doubles this to 4352.
size_t estimate_size(const BoardMeta& meta) {
  return 256 + meta.net_names.size() * 32 + meta.components.size() * 320;
}

}  // namespace

std::string write_meta_compact(const BoardMeta& meta, bool escape_lt) {
  JsonWriter w(JsonWriter::kCompact, escape_lt);
  w.reserve(estimate_size(meta));
  write_meta(w, meta);
  return w.take();
}

std::string write_meta_indented(const BoardMeta& meta) {
  JsonWriter w(JsonWriter::kIndented);
  // Indentation and line breaks roughly double the text, hence twice the compact estimate.
  w.reserve(estimate_size(meta) * 2);
  write_meta(w, meta);
  return w.take();
}

}  // namespace velk
