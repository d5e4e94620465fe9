#include "pcb_render/kicad_geometry.h"

#include <cmath>

#include "util/number_parse.h"
#include "util/text_format.h"

namespace velk {

double parse_number(const std::optional<std::string_view>& capture) {
  if (!capture) return 0;
  return parse_double_or_zero(*capture);
}

std::optional<Point> find_point(KicadPattern pattern, std::string_view block) {
  PatternMatch m;
  if (!find_pattern(pattern, block, &m)) return std::nullopt;
  return Point{parse_number(m.group[0]), parse_number(m.group[1])};
}

std::optional<double> find_number(KicadPattern pattern,
                                  std::string_view block) {
  PatternMatch m;
  if (!find_pattern(pattern, block, &m)) return std::nullopt;
  return parse_number(m.group[0]);
}

std::vector<Point> all_xy_points(std::string_view text) {
  std::vector<Point> points;
  for_each_match(KicadPattern::kXy, text, [&](const PatternMatch& m) {
    points.push_back(Point{parse_number(m.group[0]), parse_number(m.group[1])});
  });
  return points;
}

Point place_point(Point p, const Placement& placement) {
  double x = p.x;
  double y = p.y;
  if (!(std::fabs(placement.angle) < 1e-6)) {
    double theta = placement.angle * (-M_PI / 180.0);
    double c = std::cos(theta);
    double s = std::sin(theta);
    x = p.x * c - p.y * s;
    y = p.y * c + p.x * s;
  }
  return Point{x + placement.x, y + placement.y};
}

std::string polygon_path(const std::vector<Point>& points, bool closed) {
  std::string d;
  d.reserve(points.size() * 20 + 2);
  bool first = true;
  for (const Point& p : points) {
    d += first ? 'M' : 'L';
    first = false;
    append_fixed3(d, p.x);
    d += ' ';
    append_fixed3(d, p.y);
    d += ' ';
  }
  if (closed) d += 'Z';
  return d;
}

std::string line_path(Point a, Point b) {
  std::string d;
  d.reserve(48);
  d += "M ";
  append_fixed3(d, a.x);
  d += ' ';
  append_fixed3(d, a.y);
  d += " L ";
  append_fixed3(d, b.x);
  d += ' ';
  append_fixed3(d, b.y);
  return d;
}

std::string arc_path(Point start, Point mid, Point end) {
  const double a = start.x, b = start.y;
  const double c = mid.x, d = mid.y;
  const double e = end.x, f = end.y;
  const double g = 2 * (e * (b - d) + c * (f - b) + a * (d - f));
  if (std::fabs(g) < 1e-9) return line_path(start, end);
  const double m = a * a + b * b;
  const double l = c * c + d * d;
  const double h = e * e + f * f;
  const double cx = (m * (d - f) + l * (f - b) + h * (b - d)) / g;
  const double cy = (m * (e - c) + l * (a - e) + h * (c - a)) / g;
  const double r = std::hypot(a - cx, b - cy);
  // Also 1 when the comparison involves NaN.
  const bool sweep = !((d - b) * (e - c) > (f - d) * (c - a));
  std::string out;
  out.reserve(80);
  out += "M ";
  append_fixed3(out, a);
  out += ' ';
  append_fixed3(out, b);
  out += " A ";
  append_fixed3(out, r);
  out += ' ';
  append_fixed3(out, r);
  out += sweep ? " 0 0 1 " : " 0 0 0 ";
  append_fixed3(out, e);
  out += ' ';
  append_fixed3(out, f);
  return out;
}

}  // namespace velk
