/*
 * Turns Eagle rotation codes and package-local coordinates into board points, and writes SVG path
 * strings for arcs, polygons and circles with every coordinate at four decimals through
 * append_path_number. place() does the mirror, rotation, move and y flip in one step, so callers
 * pass Eagle y-up values and get y-down points. The path builders expect points already in that
 * orientation and do no flipping of their own.
 */
#include "eagle/eagle_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "util/number_parse.h"
#include "util/text_format.h"

namespace velk::eagle {
namespace {

constexpr double kDegToRad = std::numbers::pi / 180.0;

void append_move(std::string& out, char command, Point p) {
  out += command;
  out += ' ';
  append_path_number(out, p.x);
  out += ' ';
  append_path_number(out, p.y);
}

}  // namespace

Rotation read_rotation(std::string_view code) {
  Rotation r;
  r.mirrored = code.find('M') != std::string_view::npos;
  size_t start = code.find_first_not_of("MSR");
  std::string_view rest =
      start == std::string_view::npos ? std::string_view{} : code.substr(start);
  if (std::optional<double> v = parse_double(rest)) {
    r.angle = *v;
    return r;
  }
  // Fallback when the text after the leading letters does not parse: keep only the digits, '-' and
  // '.' of the whole code, so letters anywhere drop out; if even that fails the angle is 0.
  std::string kept;
  for (char c : code) {
    if ((c >= '0' && c <= '9') || c == '-' || c == '.') kept += c;
  }
  r.angle = parse_double(kept).value_or(0.0);
  return r;
}

Point place(const Placement& p, double lx, double ly) {
  double x = p.mirrored ? -lx : lx;
  double c = std::cos(p.angle * kDegToRad);
  double s = std::sin(p.angle * kDegToRad);
  // Counter-clockwise rotation of the mirrored x, then the y sum is negated for SVG. Example:
  // angle 90 at the origin maps local (1, 0) to about (0, -1), one unit up on screen.
  return Point{p.x + (x * c - ly * s), -(p.y + (ly * c + x * s))};
}

void append_path_number(std::string& out, double v) { append_fixed(out, v, 4); }

std::string arc_path(Point a, Point b, double k) {
  std::string out;
  out.reserve(96);
  append_move(out, 'M', a);
  double chord = std::hypot(b.x - a.x, b.y - a.y);
  if (chord < 1e-9 || std::abs(k) < 1e-9) {
    out += ' ';
    append_move(out, 'L', b);
    return out;
  }
  // Radius from chord and sweep: r = (chord / 2) / sin(|k| / 2). Example: a 90 degree sweep over
  // chord 2 gives half ≈ 0.7071 and r ≈ 1.4142. The max keeps the divisor away from zero.
  double half = std::sin(std::abs(k) * kDegToRad * 0.5);
  double r = std::abs((chord * 0.5) / std::max(half, 1e-9));
  out += " A ";
  append_path_number(out, r);
  out += ' ';
  append_path_number(out, r);
  // The large-arc flag is set only past 180 degrees; the sign of k alone picks the sweep flag.
  out += std::abs(k) > 180 ? " 0 1 " : " 0 0 ";
  out += k > 0 ? "1 " : "0 ";
  append_path_number(out, b.x);
  out += ' ';
  append_path_number(out, b.y);
  return out;
}

std::string polygon_path(const std::vector<Point>& points) {
  std::string out;
  out.reserve(points.size() * 24 + 2);
  for (size_t i = 0; i < points.size(); ++i) {
    append_move(out, i == 0 ? 'M' : 'L', points[i]);
    out += ' ';
  }
  // An empty point list yields just "Z".
  out += 'Z';
  return out;
}

std::string circle_path(Point c, double r) {
  std::string out;
  out.reserve(128);
  auto arc_to = [&](double x) {
    out += " A ";
    append_path_number(out, r);
    out += ' ';
    append_path_number(out, r);
    out += " 0 1 0 ";
    append_path_number(out, x);
    out += ' ';
    append_path_number(out, c.y);
  };
  // Starts at the leftmost point, arcs to the rightmost and back; an SVG arc whose end equals its
  // start draws nothing, so one full turn needs two halves.
  append_move(out, 'M', Point{c.x - r, c.y});
  arc_to(c.x + r);
  arc_to(c.x - r);
  out += " Z";
  return out;
}

}  // namespace velk::eagle
