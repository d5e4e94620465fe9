// Board6: the board record, whose vertex list is the board's own outline.
//
// The record is one property text. Vertex i is VXi/VYi; when KINDi is not 0
// the outline runs along an arc around CXi/CYi of radius Ri from angle SAi
// to EAi (degrees, counter-clockwise with y up, like the arc stream) instead
// of straight to the vertex. The vertex then marks which end of the arc the
// outline reaches first: the arc is walked from the end nearer to it. The
// list stops at the first index without both VXi and VYi, and its last vertex
// usually repeats the first.
//
// This outline is preferred to the mechanical layers because no layer
// number is reserved for the board edge: on many boards the layer that best
// frames the copper holds part outlines or a connector drawing instead.
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "altium/import_state.h"
#include "altium/record_reader.h"
#include "altium/units.h"
#include "util/number_parse.h"
#include "util/text_format.h"

namespace velk::altium {
namespace {

// Stroke width (mm) of the outline: the record gives none.
constexpr double kOutlineWidth = 0.05;
// Sweeps this close to a whole turn are drawn as a full circle.
constexpr double kFullCircleSweep = 359.9;
// Vertices a closed outline of straight sides needs; an arc vertex can
// close a shape by itself (a round board).
constexpr size_t kMinStraightVertices = 3;

enum Field { kKind, kVx, kVy, kCx, kCy, kSa, kEa, kR, kFieldCount };
constexpr std::string_view kFieldNames[kFieldCount] = {"KIND", "VX", "VY", "CX",
                                                       "CY",   "SA", "EA", "R"};

using VertexFields = std::array<std::optional<std::string_view>, kFieldCount>;

char ascii_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The field and vertex index of a key such as "VX12"; nullopt for any key
// that is not a vertex field.
std::optional<std::pair<Field, uint32_t>> vertex_key(std::string_view key) {
  size_t letters = 0;
  while (letters < key.size() && !(key[letters] >= '0' && key[letters] <= '9'))
    ++letters;
  if (letters == 0 || letters == key.size()) return std::nullopt;
  std::optional<uint32_t> index = parse_u32(key.substr(letters));
  if (!index) return std::nullopt;
  for (int f = 0; f < kFieldCount; ++f) {
    std::string_view name = kFieldNames[f];
    if (name.size() != letters) continue;
    bool same = true;
    for (size_t i = 0; i < letters; ++i) same &= ascii_upper(key[i]) == name[i];
    if (same) return std::pair{static_cast<Field>(f), *index};
  }
  return std::nullopt;
}

// The vertex fields of the record by index, gathered in one pass (the record
// also holds thousands of layer-stack keys); later duplicates win.
std::vector<VertexFields> gather_vertices(const PropertyRecord& record) {
  std::vector<VertexFields> vertices;
  // An index can only be used when every lower one exists, so no index
  // beyond the number of pieces matters.
  size_t limit = record.pieces().size();
  for (const auto& [key, value] : record.pieces()) {
    std::optional<std::pair<Field, uint32_t>> field = vertex_key(key);
    if (!field || field->second >= limit) continue;
    if (field->second >= vertices.size()) vertices.resize(field->second + 1);
    vertices[field->second][field->first] = value;
  }
  size_t count = 0;
  while (count < vertices.size() && vertices[count][kVx] &&
         vertices[count][kVy]) {
    ++count;
  }
  vertices.resize(count);
  return vertices;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  return text;
}

std::optional<double> length_field(const VertexFields& v, Field f) {
  if (!v[f]) return std::nullopt;
  std::optional<double> mm = parse_length_mm(*v[f]);
  if (!mm || std::fabs(*mm) > kMaxLengthMm) return std::nullopt;
  return mm;
}

std::optional<double> angle_field(const VertexFields& v, Field f) {
  if (!v[f]) return std::nullopt;
  std::optional<double> degrees = parse_double(trim(*v[f]));
  if (!degrees || !std::isfinite(*degrees)) return std::nullopt;
  return std::fmod(*degrees, 360.0);
}

struct Point {
  double x, y;
};

class OutlineWriter {
 public:
  OutlineWriter() { d_.reserve(256); }

  void line_to(Point p) {
    d_ += d_.empty() ? "M " : " L ";
    append_point(p);
    extent(p);
  }

  // An arc around c (y already negated) of radius r, counter-clockwise
  // (y up) from `start` degrees through `sweep` degrees, walked backwards
  // when `reverse`.
  void arc(Point c, double r, double start, double sweep, bool reverse) {
    has_arc_ = true;
    auto at = [&](double degrees) {
      constexpr double kRad = std::numbers::pi / 180.0;
      return Point{c.x + r * std::cos(degrees * kRad),
                   c.y - r * std::sin(degrees * kRad)};
    };
    bool full = sweep >= kFullCircleSweep;
    Point from = at(reverse && !full ? start + sweep : start);
    line_to(from);
    if (full) {
      arc_to(r, true, false, at(start + 180));
      arc_to(r, true, false, from);
    } else {
      arc_to(r, sweep > 180, reverse, at(reverse ? start : start + sweep));
    }
    // Its end points are in the extent already; its bulge is in the axis
    // crossings within the sweep.
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
      double offset = std::fmod(quadrant * 90.0 - start + 720.0, 360.0);
      if (offset < sweep) extent(at(quadrant * 90.0));
    }
  }

  std::string finish() && {
    d_ += " Z";
    return std::move(d_);
  }
  bool has_arc() const { return has_arc_; }
  bool has_area() const { return max_.x > min_.x && max_.y > min_.y; }
  Point min() const { return min_; }
  Point max() const { return max_; }

 private:
  void append_point(Point p) {
    append_fixed(d_, p.x, 4);
    d_ += ' ';
    append_fixed(d_, p.y, 4);
  }
  void arc_to(double r, bool large, bool sweep_flag, Point to) {
    d_ += " A ";
    append_fixed(d_, r, 4);
    d_ += ' ';
    append_fixed(d_, r, 4);
    d_ += large ? " 0 1 " : " 0 0 ";
    d_ += sweep_flag ? "1 " : "0 ";
    append_point(to);
    extent(to);
  }
  void extent(Point p) {
    min_ = {std::fmin(min_.x, p.x), std::fmin(min_.y, p.y)};
    max_ = {std::fmax(max_.x, p.x), std::fmax(max_.y, p.y)};
  }

  std::string d_;
  bool has_arc_ = false;
  Point min_{INFINITY, INFINITY}, max_{-INFINITY, -INFINITY};
};

// Appends vertex v to the outline; false when its fields do not describe a
// point or an arc.
bool add_vertex(const VertexFields& v, OutlineWriter& out) {
  std::optional<double> x = length_field(v, kVx), y = length_field(v, kVy);
  if (!x || !y) return false;
  Point at{*x, -*y};
  std::optional<uint32_t> kind = parse_u32(trim(v[kKind].value_or("0")));
  if (!kind) return false;
  if (*kind == 0) {
    out.line_to(at);
    return true;
  }
  std::optional<double> cx = length_field(v, kCx), cy = length_field(v, kCy);
  std::optional<double> r = length_field(v, kR);
  std::optional<double> start = angle_field(v, kSa), end = angle_field(v, kEa);
  if (!cx || !cy || !r || !start || !end || !(*r > 0)) return false;
  double sweep = *end - *start;
  while (sweep <= 0) sweep += 360.0;
  Point c{*cx, -*cy};
  constexpr double kRad = std::numbers::pi / 180.0;
  auto distance_to = [&](double degrees) {
    return std::hypot(c.x + *r * std::cos(degrees * kRad) - at.x,
                      c.y - *r * std::sin(degrees * kRad) - at.y);
  };
  bool reverse = !(distance_to(*start) < distance_to(*end));
  out.arc(c, *r, *start, sweep, reverse);
  return true;
}

}  // namespace

void decode_board(std::string_view stream, ImportState& state) {
  std::vector<std::string_view> texts = split_property_texts(stream);
  if (texts.empty()) return;
  PropertyRecord record(texts.front());
  std::vector<VertexFields> vertices = gather_vertices(record);
  OutlineWriter out;
  for (const VertexFields& v : vertices) {
    if (!add_vertex(v, out)) return;
  }
  if (!out.has_area() ||
      (vertices.size() < kMinStraightVertices && !out.has_arc())) {
    return;
  }
  Point min = out.min(), max = out.max();
  state.board.edge.push_back(
      GfxPath{std::move(out).finish(), kOutlineWidth, false});
  // The view box reads only the M and L points of an outline; the corners of
  // the outline's extent carry its arcs' bulges.
  state.board.extent_points.emplace_back(min.x, min.y);
  state.board.extent_points.emplace_back(max.x, max.y);
  state.has_board_outline = true;
}

}  // namespace velk::altium
