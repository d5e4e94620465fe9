// Eagle geometry in board terms: rotation codes ("R90", "MR180", "SR45",
// "R12.5"), the placement of package-local points, and the SVG path texts of
// arcs, polygons and circles. Eagle is y-up; everything returned here is
// already in SVG orientation (y down). Path numbers carry four decimals.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velk::eagle {

struct Rotation {
  bool mirrored = false;
  double angle = 0;  // degrees, counter-clockwise
};

// Reads an Eagle rotation code: mirrored when it contains 'M'; the angle is
// what follows the leading 'M'/'S'/'R' letters, or failing that the digits,
// '-' and '.' of the whole text, or 0. The spin letter 'S' has no effect.
Rotation read_rotation(std::string_view code);

struct Point {
  double x = 0, y = 0;
};

// Where a package is placed: document (y-up) position, angle and mirror.
struct Placement {
  bool mirrored = false;
  double x = 0, y = 0;
  double angle = 0;
};

// The board point (y down) of package-local point (lx, ly): mirrored in x
// first, then rotated counter-clockwise by the angle, moved to the placement
// and flipped. The identity placement maps (x, y) to (x, -y).
Point place(const Placement& p, double lx, double ly);

// Appends a path coordinate with four decimals ("-0.0000" keeps its sign).
void append_path_number(std::string& out, double v);

// "M x1 y1 A r r 0 large sweep x2 y2" for a signed sweep `k` in degrees
// (positive sweeps clockwise on screen, i.e. SVG sweep flag 1); a straight
// "M x1 y1 L x2 y2" when the chord or the sweep is (nearly) zero.
std::string arc_path(Point a, Point b, double k);

// "M x y L x y … Z" (every piece followed by one blank before "Z").
std::string polygon_path(const std::vector<Point>& points);

// Two half-circle arcs around (cx, cy) closed with "Z".
std::string circle_path(Point centre, double r);

}  // namespace velk::eagle
