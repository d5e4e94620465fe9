/*
 * Reads one placed footprint block into the board. scan_footprint needs a position first;
 * FootprintScan::run then fixes the placement and side, reads the component's reference, value,
 * footprint name and part numbers, and scans each kind of drawing, text and pad as its own blocks.
 * Every point goes through place_point before it is appended to the board lists for that side. The
 * reference must be settled before texts and pads are scanned, since texts substitute it and each
 * pad records it. The component is pushed last, after scan_pads has filled in its box and pad
 * count.
 */
#include "pcb_render/kicad_footprint.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "pcb_render/kicad_blocks.h"
#include "pcb_render/kicad_geometry.h"
#include "pcb_render/kicad_patterns.h"
#include "pcb_render/kicad_scan_util.h"
#include "pcb_render/kicad_text.h"
#include "util/ascii.h"
#include "util/text_format.h"

namespace velk {
namespace {

// Vertical tab also counts as blank here.
bool is_blank(std::string_view text) {
  return text.find_first_not_of(" \t\n\r\f\v") == std::string_view::npos;
}

// Example: "${REFERENCE}*" with reference "R1" gives "R1*"; with an empty reference the token
// simply disappears.
std::string replace_reference(std::string_view text,
                              std::string_view reference) {
  static constexpr std::string_view kToken = "${REFERENCE}";
  std::string out;
  size_t from = 0;
  // Each search resumes after the previous token, so substituted text is never searched again and
  // a text without the token comes back unchanged.
  for (size_t at = text.find(kToken); at != std::string_view::npos;
       at = text.find(kToken, from)) {
    out.append(text.substr(from, at - from));
    out.append(reference);
    from = at + kToken.size();
  }
  out.append(text.substr(from));
  return out;
}

class FootprintScan {
 public:
  FootprintScan(std::string_view block, const KicadNets& nets, Board* board)
      : block_(block), nets_(nets), board_(board) {}

  void run(const PatternMatch& at) {
    // The groups are x, y and angle; parse_number gives 0 for an absent capture, so a footprint
    // without an angle is unrotated.
    place_ = Placement{parse_number(at.group[0]), parse_number(at.group[1]),
                       parse_number(at.group[2])};
    PatternMatch m;
    // Without a layer clause the footprint counts as front side.
    std::string_view layer = "F.Cu";
    if (find_pattern(KicadPattern::kLayer, block_, &m)) layer = *m.group[0];
    back_ = starts_with_back(layer);

    Component c;
    // The fp_text blocks are found once and kept, because both the reference fallback and
    // scan_texts read them.
    texts_ = find_blocks(block_, "fp_text");
    read_properties(&c);
    // KiCad 6 and 7 keep reference and value in fp_text blocks, not in
    // properties; without this every pad of such a board would lose its
    // component reference.
    if (c.reference.empty()) c.reference = text_of_kind("reference");
    if (c.value.empty()) c.value = text_of_kind("value");
    if (c.footprint.empty()) {
      // The first quoted string of the footprint block is the fallback footprint name.
      if (auto id = first_quoted(block_)) c.footprint = std::string(*id);
    }
    // Copied only after the fp_text fallback, so texts and pads see the final reference.
    reference_ = c.reference;

    scan_lines();
    scan_rects();
    scan_polys();
    scan_circles();
    scan_arcs();
    scan_texts();
    // Also writes c.bbox, which is why the component is pushed afterwards.
    uint64_t pads = scan_pads(&c.bbox);

    c.side = back_ ? "bottom" : "top";
    c.x = place_.x;
    c.y = place_.y;
    c.pad_count = pads;
    board_->components.push_back(std::move(c));
  }

 private:
  void read_properties(Component* c) {
    for_each_match(KicadPattern::kProperty, block_, [&](const PatternMatch& m) {
      std::string_view key = *m.group[0];
      std::string_view value = *m.group[1];
      if (key == "Reference") {
        c->reference = value;
      } else if (key == "Value") {
        c->value = value;
      } else if (key == "Footprint") {
        c->footprint = value;
      } else if (ascii_iequal(key, "MPN") ||
                 ascii_iequal(key, "Manufacturer Part Number")) {
        c->mpn = value;
      } else if (ascii_iequal(key, "LCSC") || ascii_iequal(key, "JLCPCB")) {
        c->lcsc = value;
      }
    });
  }

  // The list a footprint graphic on `layer` goes to; null when none.
  std::vector<GfxPath>* graphic_list(std::string_view layer) {
    // The list is picked by a substring of the layer name, in this order, and by the footprint's
    // side rather than the layer's prefix; copper, mask and other layers get no list, so their
    // graphics are dropped.
    if (layer.find("Fab") != std::string_view::npos) {
      return back_ ? &board_->fab_back : &board_->fab_front;
    }
    if (layer.find("SilkS") != std::string_view::npos) {
      return back_ ? &board_->silk_back : &board_->silk_front;
    }
    if (layer.find("CrtYd") != std::string_view::npos) {
      return back_ ? &board_->courtyard_back : &board_->courtyard_front;
    }
    return nullptr;
  }

  static std::string_view layer_of(std::string_view block) {
    PatternMatch m;
    if (find_pattern(KicadPattern::kLayer, block, &m)) return *m.group[0];
    return {};
  }

  static double width_of(std::string_view block) {
    // A graphic without a width clause gets 0.12.
    return find_number(KicadPattern::kWidth, block).value_or(0.12);
  }

  Point place(Point p) const { return place_point(p, place_); }

  void scan_lines() {
    for (std::string_view b : find_blocks(block_, "fp_line")) {
      std::vector<GfxPath>* list = graphic_list(layer_of(b));
      if (list == nullptr) continue;
      auto s = find_point(KicadPattern::kStart, b);
      auto e = find_point(KicadPattern::kEnd, b);
      if (!s || !e) continue;
      list->push_back(
          GfxPath{line_path(place(*s), place(*e)), width_of(b), false});
    }
  }

  void scan_rects() {
    for (std::string_view b : find_blocks(block_, "fp_rect")) {
      std::vector<GfxPath>* list = graphic_list(layer_of(b));
      if (list == nullptr) continue;
      auto s = find_point(KicadPattern::kStart, b);
      auto e = find_point(KicadPattern::kEnd, b);
      if (!s || !e) continue;
      // The corners are built in footprint coordinates and placed afterwards, so a rotated
      // footprint gives a rotated rectangle; the fifth point repeats the first, so the open path
      // still closes.
      std::vector<Point> corners = {place(*s), place({e->x, s->y}), place(*e),
                                    place({s->x, e->y}), place(*s)};
      list->push_back(
          GfxPath{polygon_path(corners, false), width_of(b), false});
    }
  }

  void scan_polys() {
    for (std::string_view b : find_blocks(block_, "fp_poly")) {
      std::string_view layer = layer_of(b);
      std::vector<GfxPath>* list = graphic_list(layer);
      if (list == nullptr) continue;
      std::vector<Point> points = all_xy_points(b);
      // A polygon needs at least two points to be drawn.
      if (points.size() < 2) continue;
      for (Point& p : points) p = place(p);
      // Silkscreen polygons are filled; fab and courtyard polygons are outlined only.
      bool filled = layer.find("SilkS") != std::string_view::npos;
      list->push_back(GfxPath{polygon_path(points, true), width_of(b), filled});
    }
  }

  void scan_circles() {
    for (std::string_view b : find_blocks(block_, "fp_circle")) {
      std::vector<GfxPath>* list = graphic_list(layer_of(b));
      if (list == nullptr) continue;
      auto center = find_point(KicadPattern::kCenter, b);
      auto end = find_point(KicadPattern::kEnd, b);
      if (!center || !end) continue;
      // Example: center (0,0) and end (3,4) give r = 5; placement moves and turns only the center,
      // so the radius is unchanged.
      double r = std::hypot(end->x - center->x, end->y - center->y);
      Point c = place(*center);
      std::string d;
      d.reserve(96);
      d += "M ";
      append_circle_point(d, c.x - r, c.y);
      // One SVG arc cannot start and end at the same point, so the circle is two half arcs: from
      // (c.x - r, c.y) to (c.x + r, c.y) and back.
      for (double x : {c.x + r, c.x - r}) {
        d += " A ";
        append_fixed3(d, r);
        d += ' ';
        append_fixed3(d, r);
        d += " 0 1 0 ";
        append_circle_point(d, x, c.y);
      }
      list->push_back(GfxPath{std::move(d), width_of(b), false});
    }
  }

  static void append_circle_point(std::string& d, double x, double y) {
    append_fixed3(d, x);
    d += ' ';
    append_fixed3(d, y);
  }

  void scan_arcs() {
    for (std::string_view b : find_blocks(block_, "fp_arc")) {
      std::vector<GfxPath>* list = graphic_list(layer_of(b));
      if (list == nullptr) continue;
      auto s = find_point(KicadPattern::kStart, b);
      auto m = find_point(KicadPattern::kMid, b);
      auto e = find_point(KicadPattern::kEnd, b);
      if (!s || !m || !e) continue;
      // All three points are placed before arc_path finds the center, so the arc turns with the
      // footprint.
      list->push_back(GfxPath{arc_path(place(*s), place(*m), place(*e)),
                              width_of(b), false});
    }
  }

  // The text of the first fp_text block of `kind` ("reference", "value"):
  // "(fp_text {kind} \"{text}\" ..."; empty when there is none.
  std::string text_of_kind(std::string_view kind) const {
    for (std::string_view b : texts_) {
      // Skips the 8 characters of "(fp_text"; a shorter block such as an unclosed "(" leaves rest
      // empty and is skipped.
      std::string_view rest = b.substr(std::min<size_t>(b.size(), 8));
      size_t word = rest.find_first_not_of(" \t\n\r\f");
      if (word == std::string_view::npos) continue;
      rest.remove_prefix(word);
      if (rest.substr(0, kind.size()) != kind) continue;
      rest.remove_prefix(kind.size());
      // The kind must be followed by white space, so "referenced" does not match "reference".
      if (rest.empty() || (rest[0] != ' ' && rest[0] != '\t' &&
                           rest[0] != '\n' && rest[0] != '\r')) {
        continue;
      }
      // The first quoted string of the block is the text that follows the kind.
      if (auto text = first_quoted(b)) return std::string(*text);
    }
    return {};
  }

  void scan_texts() {
    for (std::string_view b : texts_) {
      // Hidden texts are not drawn, and only texts on a silkscreen layer are.
      if (contains_text(b, "(hide yes)")) continue;
      PatternMatch m;
      if (!find_pattern(KicadPattern::kTextLayer, b, &m)) continue;
      std::string_view layer = *m.group[0];
      if (layer.find("SilkS") == std::string_view::npos) continue;
      std::optional<std::string_view> raw = first_quoted(b);
      if (!raw) continue;
      std::string text = replace_reference(*raw, reference_);
      // Substitution comes before the blank check, so "${REFERENCE}" with an empty reference is
      // skipped.
      if (is_blank(text)) continue;
      PatternMatch at;
      if (!find_pattern(KicadPattern::kAt, b, &at)) continue;
      SilkText t;
      t.text = text;
      // The position is placed like the graphics, but the angle is the text's own as written, not
      // added to the footprint angle.
      Point p = place({parse_number(at.group[0]), parse_number(at.group[1])});
      t.x = p.x;
      t.y = p.y;
      t.angle = parse_number(at.group[2]);
      // The height of the size clause is the text size; 1.0 when there is no size clause.
      t.size = find_point(KicadPattern::kSize2, b).value_or(Point{0, 1.0}).y;
      t.back = starts_with_back(layer);
      t.bold = contains_text(b, "(bold yes)");
      t.anchor = TextAnchor::kMiddle;
      (t.back ? board_->texts_back : board_->texts_front)
          .push_back(silk_text_element(t));
    }
  }

  // Appends the pads; returns how many, and writes the component box.
  uint64_t scan_pads(std::array<double, 4>* bbox) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // Infinite bounds let the first pad set the box and let the isfinite test below detect that no
    // usable pad was seen.
    double min_x = kInf, min_y = kInf, max_x = -kInf, max_y = -kInf;
    uint64_t count = 0;
    // Pads lacking a head, position or size are skipped and not counted.
    for (std::string_view b : find_blocks(block_, "pad")) {
      PatternMatch head, at;
      if (!find_pattern(KicadPattern::kPad, b, &head)) continue;
      if (!find_pattern(KicadPattern::kAt, b, &at)) continue;
      std::optional<Point> size = find_point(KicadPattern::kSize2, b);
      if (!size) continue;
      Pad pad;
      pad.reference = reference_;
      pad.name = *head.group[0];
      pad.kind = *head.group[1];
      pad.shape = *head.group[2];
      Point p = place({parse_number(at.group[0]), parse_number(at.group[1])});
      pad.x = p.x;
      pad.y = p.y;
      pad.rotation = parse_number(at.group[2]);
      pad.width = size->x;
      pad.height = size->y;
      pad.drill = find_number(KicadPattern::kDrill, b).value_or(0);
      pad.side = back_ ? U'B' : U'F';
      pad.net = nets_.resolve_net(b);
      // Comparisons skip NaN.
      if (pad.x - pad.width < min_x) min_x = pad.x - pad.width;
      if (pad.y - pad.height < min_y) min_y = pad.y - pad.height;
      if (pad.x + pad.width > max_x) max_x = pad.x + pad.width;
      if (pad.y + pad.height > max_y) max_y = pad.y + pad.height;
      board_->pads.push_back(std::move(pad));
      ++count;
    }
    // With no pad, or only NaN coordinates, the component gets a box of side 1 centered on its
    // placement.
    if (std::isfinite(min_x)) {
      *bbox = {min_x, min_y, max_x, max_y};
    } else {
      *bbox = {place_.x - 0.5, place_.y - 0.5, place_.x + 0.5, place_.y + 0.5};
    }
    return count;
  }

  std::string_view block_;
  const KicadNets& nets_;
  Board* board_;
  Placement place_;
  bool back_ = false;
  std::string reference_;
  std::vector<std::string_view> texts_;  // the fp_text blocks
};

}  // namespace

void scan_footprint(std::string_view block, const KicadNets& nets,
                    Board* board) {
  PatternMatch at;
  // A footprint without a position adds nothing to the board, not even its component.
  if (!find_pattern(KicadPattern::kAt, block, &at)) return;
  FootprintScan(block, nets, board).run(at);
}

}  // namespace velk
