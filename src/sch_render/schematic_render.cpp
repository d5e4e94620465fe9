/*
 * Reads a schematic sheet text in two passes over keyword blocks. render_schematic first cuts out
 * the lib_symbols block and turns each library symbol into shapes in library coordinates. It then
 * reads wires, junctions and labels from the rest and hands each placed symbol block to
 * SheetReader. SheetReader transforms the library shapes onto the sheet, writes the finished SVG
 * group, records non-power symbols and turns power symbols into labels. connect_nets runs last,
 * once every label is gathered.
 */
#include "sch_render/schematic_render.h"

#include <re2/re2.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <unordered_map>

#include "sch_render/net_connectivity.h"
#include "sexpr/sexpr.h"
#include "util/number_parse.h"
#include "util/text_format.h"

namespace velk {
namespace {

// The field patterns. Latin-1 mode makes every byte one character: the
// patterns are ASCII, so on UTF-8 text the matches are the same as in UTF-8
// mode, and bytes that are not UTF-8 cannot stop a match early.
struct Patterns {
  static RE2::Options options() {
    RE2::Options o;
    o.set_encoding(RE2::Options::EncodingLatin1);
    return o;
  }

  // The angle group is optional; when it is missing, its capture stays empty and reads as 0
  // through number().
  RE2 at{R"(\(at\s+(-?[\d.]+)\s+(-?[\d.]+)(?:\s+(-?[\d.]+))?\))", options()};
  RE2 start_end{
      R"(\(start\s+(-?[\d.]+)\s+(-?[\d.]+)\)\s*\(end\s+(-?[\d.]+)\s+(-?[\d.]+)\))",
      options()};
  RE2 xy{R"(\(xy\s+(-?[\d.]+)\s+(-?[\d.]+)\))", options()};
  RE2 center{R"(\(center\s+(-?[\d.]+)\s+(-?[\d.]+)\))", options()};
  RE2 radius{R"(\(radius\s+(-?[\d.]+)\))", options()};
  RE2 length{R"(\(length\s+(-?[\d.]+)\))", options()};
  RE2 property{R"re(\(property\s+"([^"]+)"\s+"([^"]*)")re", options()};
  RE2 mirror{R"(\(mirror\s+(x|y)\))", options()};
  RE2 lib_id{R"re(\(lib_id\s+"([^"]+)"\))re", options()};
};

const Patterns& patterns() {
  static const Patterns p;
  return p;
}

std::string_view view(const re2::StringPiece& piece) {
  return std::string_view(piece.data(), piece.size());
}

// A captured number; absent or unparsable captures read as 0.
double number(const re2::StringPiece& piece) {
  return parse_double_or_zero(view(piece));
}

struct Point {
  double x = 0, y = 0;
};

// Only the first match in the block counts; later points of the same kind are ignored.
std::optional<Point> first_point(std::string_view block, const RE2& re) {
  re2::StringPiece x, y;
  if (!RE2::PartialMatch(block, re, &x, &y)) return std::nullopt;
  return Point{number(x), number(y)};
}

std::vector<Point> all_xy(std::string_view block) {
  std::vector<Point> points;
  re2::StringPiece input(block);
  re2::StringPiece x, y;
  while (RE2::FindAndConsume(&input, patterns().xy, &x, &y)) {
    points.push_back({number(x), number(y)});
  }
  return points;
}

struct Placement {
  double x = 0, y = 0, angle = 0;
};

std::optional<Placement> first_at(std::string_view block) {
  re2::StringPiece x, y, angle;
  if (!RE2::PartialMatch(block, patterns().at, &x, &y, &angle)) {
    return std::nullopt;
  }
  return Placement{number(x), number(y), number(angle)};
}

// ---------------------------------------------------------------------------
// Library symbols.

struct Shape {
  enum Kind { kPolyline, kCircle, kPin };
  Kind kind = kPolyline;
  std::vector<Point> points;  // circle: its centre; pin: anchor, far end
  double radius = 0;
};

using Library = std::unordered_map<std::string_view, std::vector<Shape>>;

// Shapes are grouped by kind (rectangles, polylines, circles, then pins) rather than kept in file
// order, and this is also their drawing order. Polylines with fewer than two points, circles
// without centre or radius, and pins without placement are dropped.
std::vector<Shape> library_shapes(std::string_view symbol) {
  const Patterns& re = patterns();
  std::vector<Shape> shapes;
  for (std::string_view block : sexpr::keyword_blocks(symbol, "rectangle")) {
    re2::StringPiece x1, y1, x2, y2;
    if (!RE2::PartialMatch(block, re.start_end, &x1, &y1, &x2, &y2)) continue;
    double ax = number(x1), ay = number(y1), bx = number(x2), by = number(y2);
    // A rectangle becomes a closed five-point polyline running around its two corners.
    shapes.push_back(
        {Shape::kPolyline, {{ax, ay}, {bx, ay}, {bx, by}, {ax, by}, {ax, ay}}});
  }
  for (std::string_view block : sexpr::keyword_blocks(symbol, "polyline")) {
    std::vector<Point> points = all_xy(block);
    if (points.size() >= 2) shapes.push_back({Shape::kPolyline, points});
  }
  for (std::string_view block : sexpr::keyword_blocks(symbol, "circle")) {
    std::optional<Point> centre = first_point(block, re.center);
    re2::StringPiece r;
    if (!centre || !RE2::PartialMatch(block, re.radius, &r)) continue;
    shapes.push_back({Shape::kCircle, {*centre}, number(r)});
  }
  for (std::string_view block : sexpr::keyword_blocks(symbol, "pin")) {
    std::optional<Placement> at = first_at(block);
    if (!at) continue;
    re2::StringPiece len;
    double length =
        RE2::PartialMatch(block, re.length, &len) ? number(len) : 2.54;
    // The far end lies along the pin angle in library coordinates: a pin at (0,0) with angle 0 and
    // length 2.54 ends at (2.54,0); a pin without a length is 2.54 long.
    double a = at->angle * std::numbers::pi / 180.0;
    shapes.push_back(
        {Shape::kPin,
         {{at->x, at->y},
          {at->x + std::cos(a) * length, at->y + std::sin(a) * length}}});
  }
  return shapes;
}

// Symbols are keyed by their first quoted string, a view into lib_symbols. A later symbol of the
// same name replaces the earlier one, and unnamed symbols are skipped.
Library read_library(std::string_view lib_symbols) {
  Library library;
  for (std::string_view block : sexpr::symbol_blocks(lib_symbols)) {
    std::optional<std::string_view> name = sexpr::first_quoted_string(block);
    if (!name || name->empty()) continue;
    library[*name] = library_shapes(block);
  }
  return library;
}

// ---------------------------------------------------------------------------
// Placed symbols.

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char ca = a[i], cb = b[i];
    if (ca >= 'A' && ca <= 'Z') ca = static_cast<char>(ca - 'A' + 'a');
    if (cb >= 'A' && cb <= 'Z') cb = static_cast<char>(cb - 'A' + 'a');
    if (ca != cb) return false;
  }
  return true;
}

struct Properties {
  std::string_view reference, value, footprint, mpn, lcsc;
};

// Reference, Value and Footprint match case-sensitively, and the other three names match in any
// ASCII case. When a name repeats, its last value wins. The views point into the block's text.
Properties read_properties(std::string_view block) {
  Properties p;
  re2::StringPiece input(block);
  re2::StringPiece name_piece, value_piece;
  while (RE2::FindAndConsume(&input, patterns().property, &name_piece,
                             &value_piece)) {
    std::string_view name = view(name_piece), value = view(value_piece);
    if (name == "Reference") {
      p.reference = value;
    } else if (name == "Value") {
      p.value = value;
    } else if (name == "Footprint") {
      p.footprint = value;
    } else if (equals_ignoring_ascii_case(name, "MPN")) {
      p.mpn = value;
    } else if (equals_ignoring_ascii_case(name, "LCSC") ||
               equals_ignoring_ascii_case(name, "JLCPCB")) {
      p.lcsc = value;
    }
  }
  return p;
}

// Maps library coordinates (y up) onto the sheet for one placement.
class Transform {
 public:
  // Mirroring comes first, then the rotation by the negated angle, then the shift to the placement
  // point. Library y grows up and sheet y down, so y is negated unless the mirror is about x,
  // which cancels that flip. Example: at (sx,sy) with angle 90 and no mirror, the library point
  // (1,0) lands at about (sx, sy-1).
  Transform(const Placement& at, char mirror)
      : sx_(at.x), sy_(at.y), mirror_(mirror) {
    double theta = -at.angle * std::numbers::pi / 180.0;
    c_ = std::cos(theta);
    s_ = std::sin(theta);
  }

  Point apply(const Point& p) const {
    double px = mirror_ == 'y' ? -p.x : p.x;
    double py = mirror_ == 'x' ? p.y : -p.y;
    return {sx_ + c_ * px - s_ * py, sy_ + s_ * px + c_ * py};
  }

 private:
  double sx_, sy_;
  char mirror_;
  double c_ = 1, s_ = 0;
};

// Min/max over points; NaN never becomes a bound.
struct Box {
  double min_x = INFINITY, min_y = INFINITY;
  double max_x = -INFINITY, max_y = -INFINITY;
  // Only transformed shape points enter the box: a circle adds its centre, not its radius.
  void add(const Point& p) {
    min_x = std::fmin(min_x, p.x);
    min_y = std::fmin(min_y, p.y);
    max_x = std::fmax(max_x, p.x);
    max_y = std::fmax(max_y, p.y);
  }
};

void append_point_attrs(std::string& out, const char* x_name, double x,
                        const char* y_name, double y) {
  out += x_name;
  out += "=\"";
  append_fixed3(out, x);
  out += "\" ";
  out += y_name;
  out += "=\"";
  append_fixed3(out, y);
  out += '"';
}

// placed must hold the shape's transformed points: two for a pin, the centre for a circle, and all
// of them for a polyline. Pins get their own colour; bodies share another.
void append_shape(std::string& out, const Shape& shape,
                  const std::vector<Point>& placed) {
  switch (shape.kind) {
    case Shape::kPin:
      out += "<line ";
      append_point_attrs(out, "x1", placed[0].x, "y1", placed[0].y);
      out += ' ';
      append_point_attrs(out, "x2", placed[1].x, "y2", placed[1].y);
      out += " stroke=\"#7fd9b0\" stroke-width=\"0.15\"/>";
      break;
    case Shape::kCircle:
      out += "<circle ";
      append_point_attrs(out, "cx", placed[0].x, "cy", placed[0].y);
      out += " r=\"";
      append_fixed3(out, shape.radius);
      out += "\" fill=\"none\" stroke=\"#d7c690\" stroke-width=\"0.15\"/>";
      break;
    case Shape::kPolyline:
      out += "<path d=\"";
      for (size_t i = 0; i < placed.size(); ++i) {
        out += i == 0 ? 'M' : 'L';
        append_fixed3(out, placed[i].x);
        out += ' ';
        append_fixed3(out, placed[i].y);
        out += ' ';
      }
      out += "\" fill=\"none\" stroke=\"#d7c690\" stroke-width=\"0.15\"/>";
      break;
  }
}

// Holds references to the library, the schematic being filled and the power-label list, all owned
// by render_schematic and outliving the reader.
struct SheetReader {
  const Library& library;
  Schematic& sch;
  std::vector<NetLabel>& power_labels;

  void place_symbol(std::string_view block) {
    const Patterns& re = patterns();
    re2::StringPiece lib_id_piece;
    // A block without lib_id or placement is dropped entirely: no group, no component, no label.
    if (!RE2::PartialMatch(block, re.lib_id, &lib_id_piece)) return;
    std::optional<Placement> at = first_at(block);
    if (!at) return;
    re2::StringPiece mirror_piece;
    // Only the first character of the mirror capture is kept, x or y; a zero character means no
    // mirror.
    char mirror = RE2::PartialMatch(block, re.mirror, &mirror_piece)
                      ? mirror_piece[0]
                      : '\0';
    std::string_view lib_id = view(lib_id_piece);
    Properties props = read_properties(block);
    bool power = lib_id.starts_with("power:");
    // A power symbol with a value becomes a label at its placement point. When that point is a
    // wire end, it names the net and joins nets sharing the same value.
    if (power && !props.value.empty()) {
      power_labels.push_back({props.value, at->x, at->y});
    }

    std::string content;
    Box box;
    uint64_t pins = 0;
    auto entry = library.find(lib_id);
    // An unknown lib_id, or a library symbol with no shapes, gets a 2.54 square around the
    // placement point and zero pins.
    if (entry != library.end() && !entry->second.empty()) {
      Transform transform(*at, mirror);
      std::vector<Point> placed;
      for (const Shape& shape : entry->second) {
        placed.clear();
        for (const Point& p : shape.points) {
          placed.push_back(transform.apply(p));
          box.add(placed.back());
        }
        append_shape(content, shape, placed);
        if (shape.kind == Shape::kPin) ++pins;
      }
    } else {
      box.add({at->x - 1.27, at->y - 1.27});
      box.add({at->x + 1.27, at->y + 1.27});
    }

    if (!power && !props.reference.empty()) {
      content += "<text x=\"";
      // Texts sit to the right of the box: for a box (10,20)-(15,25) the reference is at (15.4,
      // 21.2) and the value 1.5 lower, at (15.4, 22.7).
      append_fixed3(content, box.max_x + 0.4);
      content += "\" y=\"";
      append_fixed3(content, box.min_y + 1.2);
      content += "\" font-size=\"1.3\" fill=\"#f2d060\">";
      append_xml_escaped(content, props.reference);
      content += "</text>";
      if (!props.value.empty()) {
        content += "<text x=\"";
        append_fixed3(content, box.max_x + 0.4);
        content += "\" y=\"";
        append_fixed3(content, box.min_y + 2.7);
        content += "\" font-size=\"1.1\" fill=\"#9fb0a8\">";
        append_xml_escaped(content, props.value);
        content += "</text>";
      }
    }

    // Every placed symbol gets a group, power symbols included, even when its reference is empty.
    std::string group;
    group.reserve(content.size() + props.reference.size() + 24);
    group += "<g data-ref=\"";
    append_xml_escaped(group, props.reference);
    group += "\">";
    group += content;
    group += "</g>";
    sch.symbol_groups.push_back(std::move(group));

    // Power symbols stop here: they are drawn but listed neither as components nor in the
    // component count.
    if (power) return;
    SchematicSymbol& s = sch.symbols.emplace_back();
    s.reference = props.reference;
    s.value = props.value;
    s.footprint = props.footprint;
    s.mpn = props.mpn;
    s.lcsc = props.lcsc;
    s.x = at->x;
    s.y = at->y;
    s.bbox = {box.min_x, box.min_y, box.max_x, box.max_y};
    s.pin_count = pins;
  }
};

}  // namespace

Schematic render_schematic(std::string_view text) {
  Schematic sch;

  // The library, and the sheet: the text without the library block.
  Library library;
  std::string sheet_storage;
  std::string_view sheet = text;
  // Only the first lib_symbols block is read. It is cut out of the sheet so that its symbol blocks
  // are not read again as placed symbols; start relies on the block being a view into text.
  std::vector<std::string_view> lib_blocks =
      sexpr::keyword_blocks(text, "lib_symbols");
  if (!lib_blocks.empty()) {
    std::string_view lib = lib_blocks.front();
    library = read_library(lib);
    size_t start = static_cast<size_t>(lib.data() - text.data());
    sheet_storage.reserve(text.size() - lib.size());
    sheet_storage.append(text.substr(0, start));
    sheet_storage.append(text.substr(start + lib.size()));
    // Labels keep views into sheet, so sheet_storage must live until connect_nets has run.
    sheet = sheet_storage;
  }

  for (std::string_view block : sexpr::keyword_blocks(sheet, "wire")) {
    std::vector<Point> points = all_xy(block);
    // Only the first two points are used, and a wire needs both.
    if (points.size() < 2) continue;
    sch.wires.push_back(
        {points[0].x, points[0].y, points[1].x, points[1].y, 0});
  }

  for (std::string_view block : sexpr::keyword_blocks(sheet, "junction")) {
    if (std::optional<Placement> at = first_at(block)) {
      sch.junctions.push_back({at->x, at->y});
    }
  }

  std::vector<NetLabel> labels;
  for (std::string_view keyword :
       {"label", "global_label", "hierarchical_label"}) {
    for (std::string_view block : sexpr::keyword_blocks(sheet, keyword)) {
      std::optional<std::string_view> name = sexpr::first_quoted_string(block);
      if (!name || name->empty()) continue;
      std::optional<Placement> at = first_at(block);
      if (!at) continue;
      labels.push_back({*name, at->x, at->y});
    }
  }

  std::vector<NetLabel> power_labels;
  SheetReader reader{library, sch, power_labels};
  for (std::string_view block : sexpr::symbol_blocks(sheet)) {
    reader.place_symbol(block);
  }
  // Power labels go after every sheet label, so on a net carrying both, the sheet label's text
  // names the net.
  labels.insert(labels.end(), power_labels.begin(), power_labels.end());

  // Must run after all wires are read; it writes each wire's net number in place.
  sch.net_names = connect_nets(sch.wires, labels);
  return sch;
}

}  // namespace velk
