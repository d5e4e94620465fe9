// Geometry of the KiCad board scan: numbers read out of pattern captures,
// footprint placement, and the SVG path data the scan writes (absolute
// commands, three decimals).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pcb_render/kicad_patterns.h"

namespace velk {

struct Point {
  double x = 0;
  double y = 0;
};

// A footprint's placement: its position and its angle in degrees.
struct Placement {
  double x = 0;
  double y = 0;
  double angle = 0;
};

// A captured number; 0 when the capture is absent or is not a decimal
// floating-point number ("1.2.3", "-", ".").
double parse_number(const std::optional<std::string_view>& capture);

// The board point of footprint-local point `p`: rotated by the placement
// angle (counter-clockwise on screen; angles under 1e-6 degrees are taken as
// none) and moved to the placement position.
Point place_point(Point p, const Placement& placement);

// "M{x} {y} L{x} {y} … " (each point followed by a space), then "Z" when
// `closed`.
std::string polygon_path(const std::vector<Point>& points, bool closed);

// The circular arc through start, mid and end: "M {a} {b} A {r} {r} 0 0
// {sweep} {e} {f}", or "M {a} {b} L {e} {f}" when the points are collinear.
// The large-arc flag is always 0.
std::string arc_path(Point start, Point mid, Point end);

// The two numbers of the first match of a point pattern (start, mid, end,
// center, xy, size2) in `block`; nullopt when it does not match.
std::optional<Point> find_point(KicadPattern pattern, std::string_view block);

// The number of the first match of a one-number pattern (width, size1,
// drill) in `block`; nullopt when it does not match, 0 when it matches but
// does not parse.
std::optional<double> find_number(KicadPattern pattern, std::string_view block);

// Every point of the xy clauses of `text`, in order.
std::vector<Point> all_xy_points(std::string_view text);

// Appends polygon_path(all_xy_points(text), true) to `out`, formatted
// straight from the number texts where that gives the same digits, and
// returns the number of points (with none, nothing is appended). Zone fills
// take this way: they are most of the numbers of a large board.
size_t append_xy_polygon_path(std::string& out, std::string_view text);

// "M {x1} {y1} L {x2} {y2}".
std::string line_path(Point a, Point b);

}  // namespace velk
