/*
 * Turns the text of a KiCad board file into a Board. scan_kicad_board first builds the net table
 * from the whole text. It then finds the footprint blocks, and BoardItemScan reads everything
 * outside them: tracks, track arcs, vias, zones, graphic lines, graphic arcs and silkscreen texts.
 * Finally each footprint goes to scan_footprint with the same net table. Every item is read by
 * pattern searches inside its own block, so a missing clause either gives a default constant or
 * causes the item to be skipped.
 */
#include "pcb_render/kicad_scan.h"

#include <optional>
#include <string>
#include <vector>

#include "pcb_render/kicad_blocks.h"
#include "pcb_render/kicad_footprint.h"
#include "pcb_render/kicad_geometry.h"
#include "pcb_render/kicad_nets.h"
#include "pcb_render/kicad_patterns.h"
#include "pcb_render/kicad_scan_util.h"
#include "pcb_render/kicad_text.h"

namespace velk {
namespace {

// Defaults for blocks that have no width, size or drill clause, in the units the file uses.
constexpr double kTrackWidth = 0.15;
constexpr double kViaDiameter = 0.6;
constexpr double kViaDrill = 0.3;
constexpr double kGraphicWidth = 0.1;

// The first (layer "…") clause of the block, or an empty view when there is none.
std::string_view layer_of(std::string_view block) {
  PatternMatch m;
  if (find_pattern(KicadPattern::kLayer, block, &m)) return *m.group[0];
  return {};
}

// Appends a board-level graphic to the list its layer stands for: the board
// outline, the silkscreen or the fabrication layer of either side. Graphics
// on every other layer (courtyards and user layers too) are dropped.
void route_board_graphic(std::string_view layer, GfxPath path, Board* board) {
  // Names are compared exactly and case-sensitively, so an empty layer matches no list and the
  // path is dropped.
  std::vector<GfxPath>* list = nullptr;
  if (layer == "Edge.Cuts") {
    list = &board->edge;
  } else if (layer == "F.SilkS") {
    list = &board->silk_front;
  } else if (layer == "B.SilkS") {
    list = &board->silk_back;
  } else if (layer == "F.Fab") {
    list = &board->fab_front;
  } else if (layer == "B.Fab") {
    list = &board->fab_back;
  }
  if (list != nullptr) list->push_back(std::move(path));
}

// The items outside footprints.
class BoardItemScan {
 public:
  BoardItemScan(const KicadNets& nets, Board* board)
      : nets_(nets), board_(board) {}

  // The items of `text` with the `footprints` blocks cut out.
  void run(std::string_view text,
           const std::vector<std::string_view>& footprints) {
    // One pass over the (large) board text finds the blocks of every kind.
    const std::vector<std::string_view> keywords = {
        "segment", "arc", "via", "zone", "gr_line", "gr_arc", "gr_text"};
    // Blocks are searched with the footprint spans skipped in place. When that gives nullopt, a
    // copy of the text without the footprints is searched instead. The views then point into
    // board_text, which outlives the scan call that reads them.
    std::optional<std::vector<std::vector<std::string_view>>> around =
        find_blocks_multi_around(text, keywords, footprints, &nested_);
    if (around) {
      scan(*around);
    } else {
      const std::string board_text = remove_blocks(text, footprints);
      scan(find_blocks_multi(board_text, keywords));
    }
  }

  using Blocks = std::vector<std::string_view>;

 private:
  // found follows the order of run's keyword list, so found[3] holds the zone blocks; this order
  // and that list must change together.
  void scan(const std::vector<Blocks>& found) {
    scan_segments(found[0]);
    scan_arcs(found[1]);
    scan_vias(found[2]);
    scan_zones(found[3]);
    scan_lines(found[4]);
    scan_graphic_arcs(found[5]);
    scan_texts(found[6]);
  }

  void scan_segments(const Blocks& blocks) {
    board_->tracks.reserve(blocks.size());
    for (std::string_view b : blocks) {
      auto s = find_point(KicadPattern::kStart, b);
      auto e = find_point(KicadPattern::kEnd, b);
      // An item lacking either end is skipped rather than drawn from (0, 0).
      if (!s || !e) continue;
      Track t;
      t.layer = layer_of(b);
      t.x1 = s->x;
      t.y1 = s->y;
      t.x2 = e->x;
      t.y2 = e->y;
      // A width clause that is present but unparsable gives 0 rather than the default, because
      // find_number returns 0 for it.
      t.width = find_number(KicadPattern::kWidth, b).value_or(kTrackWidth);
      t.net = nets_.resolve_net(b);
      board_->tracks.push_back(std::move(t));
    }
  }

  void scan_arcs(const Blocks& blocks) {
    for (std::string_view b : blocks) {
      auto s = find_point(KicadPattern::kStart, b);
      auto m = find_point(KicadPattern::kMid, b);
      auto e = find_point(KicadPattern::kEnd, b);
      if (!s || !m || !e) continue;
      TrackArc a;
      a.d = arc_path(*s, *m, *e);
      a.layer = layer_of(b);
      a.width = find_number(KicadPattern::kWidth, b).value_or(kTrackWidth);
      a.net = nets_.resolve_net(b);
      board_->arcs.push_back(std::move(a));
    }
  }

  void scan_vias(const Blocks& blocks) {
    board_->vias.reserve(blocks.size());
    for (std::string_view b : blocks) {
      PatternMatch at;
      // A via without an (at) is skipped, and any angle in its at clause is ignored.
      if (!find_pattern(KicadPattern::kAt, b, &at)) continue;
      Via v;
      v.x = parse_number(at.group[0]);
      v.y = parse_number(at.group[1]);
      // kSize1 needs a one-number size. A block whose only size clause holds two numbers keeps the
      // default diameter.
      v.diameter = find_number(KicadPattern::kSize1, b).value_or(kViaDiameter);
      v.drill = find_number(KicadPattern::kDrill, b).value_or(kViaDrill);
      v.net = nets_.resolve_net(b);
      board_->vias.push_back(v);
    }
  }

  // Filled zones give their computed fill polygons; zones never filled give
  // their outline, marked as such.
  void scan_zones(const Blocks& blocks) {
    for (std::string_view zone : blocks) {
      // The zone's net is given to every polygon it yields.
      NetId net = nets_.resolve_net(zone);
      std::vector<std::string_view> fills =
          find_blocks(zone, "filled_polygon", &nested_);
      // Once a zone has any filled_polygon, its outline polygons are not drawn. Each fill takes
      // the layer from its own layer clause.
      if (!fills.empty()) {
        for (std::string_view fill : fills) {
          add_polygons(fill, layer_of(fill), net, false);
        }
        continue;
      }
      std::string_view layer = layer_of(zone);
      // Outlines take the first (layer "…") clause of the zone.
      for (std::string_view outline : find_blocks(zone, "polygon", &nested_)) {
        add_polygons(outline, layer, net, true);
      }
    }
  }

  void add_polygons(std::string_view polygon, std::string_view layer, NetId net,
                    bool outline_only) {
    // Each pts list becomes a Zone of its own, so one fill can give several.
    for (std::string_view pts : find_blocks(polygon, "pts", &nested_)) {
      // A written point takes 20-30 bytes and its path 15-20.
      std::string d;
      // By the ratio above, the pts size covers the path text, so appending rarely reallocates.
      d.reserve(pts.size());
      // Two points or fewer enclose no area; the path built for them is discarded.
      if (append_xy_polygon_path(d, pts) <= 2) continue;
      board_->zones.push_back(
          Zone{std::move(d), std::string(layer), net, outline_only});
    }
  }

  void scan_lines(const Blocks& blocks) {
    for (std::string_view b : blocks) {
      auto s = find_point(KicadPattern::kStart, b);
      auto e = find_point(KicadPattern::kEnd, b);
      if (!s || !e) continue;
      route_board_graphic(layer_of(b),
                          GfxPath{line_path(*s, *e), graphic_width(b), false},
                          board_);
    }
  }

  void scan_graphic_arcs(const Blocks& blocks) {
    for (std::string_view b : blocks) {
      auto s = find_point(KicadPattern::kStart, b);
      auto m = find_point(KicadPattern::kMid, b);
      auto e = find_point(KicadPattern::kEnd, b);
      if (!s || !m || !e) continue;
      route_board_graphic(
          layer_of(b), GfxPath{arc_path(*s, *m, *e), graphic_width(b), false},
          board_);
    }
  }

  // Shared by graphic lines and arcs, which default to kGraphicWidth.
  static double graphic_width(std::string_view block) {
    return find_number(KicadPattern::kWidth, block).value_or(kGraphicWidth);
  }

  void scan_texts(const Blocks& blocks) {
    for (std::string_view b : blocks) {
      // A plain substring test over the whole block, nested clauses included.
      if (contains_text(b, "(hide yes)")) continue;
      PatternMatch m;
      std::string_view layer;
      if (find_pattern(KicadPattern::kTextLayer, b, &m)) layer = *m.group[0];
      // Keeps texts on any layer whose name contains SilkS, on either side. A block with no layer
      // clause gives an empty name and is skipped.
      if (layer.find("SilkS") == std::string_view::npos) continue;
      // The first quoted string of the block is taken as the text, and an empty one is skipped.
      std::optional<std::string_view> text = first_quoted(b);
      if (!text || text->empty()) continue;
      PatternMatch at;
      if (!find_pattern(KicadPattern::kAt, b, &at)) continue;
      SilkText t;
      t.text = *text;
      t.x = parse_number(at.group[0]);
      t.y = parse_number(at.group[1]);
      // A missing angle group parses as 0.
      t.angle = parse_number(at.group[2]);
      // The height is the second number of the first two-number size, or 1.0 without one. Example:
      // (size 1.5 1.2) gives 1.2.
      t.size = find_point(KicadPattern::kSize2, b).value_or(Point{0, 1.0}).y;
      t.back = starts_with_back(layer);
      t.bold = contains_text(b, "(bold yes)");
      t.anchor = TextAnchor::kMiddle;
      // Once "(justify" appears, "left" and "right" are looked for anywhere in the block, and left
      // is tested first.
      if (contains_text(b, "(justify")) {
        if (contains_text(b, "left")) {
          t.anchor = TextAnchor::kStart;
        } else if (contains_text(b, "right")) {
          t.anchor = TextAnchor::kEnd;
        }
      }
      (t.back ? board_->texts_back : board_->texts_front)
          .push_back(silk_text_element(t));
    }
  }

  const KicadNets& nets_;
  Board* board_;
  // The closes inside large blocks (zones), recorded as they are found.
  NestedCloses nested_;
};

}  // namespace

Board scan_kicad_board(std::string_view text) {
  Board board;
  // Built from the whole text before any item is read, so that name-only nets inside footprints
  // also have numbers when blocks resolve them.
  KicadNets nets(text, &board.nets);
  // Footprints are read from the whole text; everything else from the text
  // without them, so that footprint drawings are not taken for board ones.
  std::vector<std::string_view> footprints = find_blocks(text, "footprint");
  // A temporary, so its record of nested closes lasts only for this call.
  BoardItemScan(nets, &board).run(text, footprints);
  // Room for about four pads per footprint; only a reservation, not a limit.
  board.pads.reserve(footprints.size() * 4);
  board.components.reserve(footprints.size());
  for (std::string_view footprint : footprints) {
    scan_footprint(footprint, nets, &board);
  }
  return board;
}

}  // namespace velk
