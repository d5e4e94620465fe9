/*
 * Converts non-copper Eagle drawing elements into placed path strings and files each under the
 * Board list for its layer and side. convert_drawing reads the layer first and drops copper and
 * unknown layers. It then builds the path along with the points that bound it, which the element
 * importer feeds into a component's box. route_drawing then moves the path into a list chosen by
 * layer key and the back flag.
 */
#include "eagle/eagle_drawing.h"

#include <cmath>
#include <utility>

#include "eagle/eagle_layers.h"
#include "eagle/eagle_xml.h"

namespace velk::eagle {
namespace {

// Eagle writes zero-width wires and circles; they are drawn hairline thin.
double stroke_width(pugi::xml_node node) {
  double w = num_attr(node, "width");
  // Any width of 0.05 or less becomes 0.05; for example, width 0 gives 0.05.
  return w > 0.05 ? w : 0.05;
}

GfxPath to_path(Drawing&& d) {
  return GfxPath{std::move(d.d), d.width, d.filled};
}

}  // namespace

std::optional<Drawing> convert_drawing(pugi::xml_node node,
                                       const Placement& placement) {
  std::string_view key = layer_key(layer_attr(node));
  if (key.empty() || is_copper_key(key)) return std::nullopt;
  std::string_view tag = local_name(node);
  Drawing out;
  out.layer = key;
  if (tag == "wire") {
    Point a = place(placement, num_attr(node, "x1"), num_attr(node, "y1"));
    Point b = place(placement, num_attr(node, "x2"), num_attr(node, "y2"));
    double curve = num_attr(node, "curve");
    // A curve within 1e-9 of zero is passed as exactly 0; otherwise its sign is reversed before
    // arc_path.
    out.d = arc_path(a, b, std::abs(curve) > 1e-9 ? -curve : 0.0);
    out.width = stroke_width(node);
    out.points = {a, b};
  } else if (tag == "circle") {
    Point c = place(placement, num_attr(node, "x"), num_attr(node, "y"));
    double r = num_attr(node, "radius");
    out.d = circle_path(c, r);
    out.width = stroke_width(node);
    // The bounding points are the corners of the circle's box, without the stroke width.
    out.points = {Point{c.x - r, c.y - r}, Point{c.x + r, c.y + r}};
  } else if (tag == "rectangle") {
    double x1 = num_attr(node, "x1"), y1 = num_attr(node, "y1");
    double x2 = num_attr(node, "x2"), y2 = num_attr(node, "y2");
    // Each corner is placed separately, so a rotated placement turns the rectangle. It is drawn
    // filled, with width 0.
    out.points = {place(placement, x1, y1), place(placement, x2, y1),
                  place(placement, x2, y2), place(placement, x1, y2)};
    out.d = polygon_path(out.points);
    out.filled = true;
  } else if (tag == "polygon") {
    for (pugi::xml_node v : node.children()) {
      if (!is_element(v, "vertex")) continue;
      out.points.push_back(
          place(placement, num_attr(v, "x"), num_attr(v, "y")));
    }
    // Polygons with fewer than three vertices give no drawing.
    if (out.points.size() < 3) return std::nullopt;
    out.d = polygon_path(out.points);
    out.width = num_attr(node, "width");
    out.filled = true;
  } else {
    return std::nullopt;
  }
  return out;
}

void route_drawing(Board& board, Drawing&& drawing, bool back) {
  std::string_view key = drawing.layer;
  // Edge drawings go to board.edge whatever the side.
  if (key == "Edge") {
    board.edge.push_back(to_path(std::move(drawing)));
    return;
  }
  // Which list a front-side drawing goes to; back-side ones use the twin.
  struct Route {
    std::string_view key;
    std::vector<GfxPath>* front;
    std::vector<GfxPath>* back;
  };
  const Route routes[] = {
      {"F.SilkS", &board.silk_front, &board.silk_back},
      {"B.SilkS", &board.silk_back, &board.silk_front},
      {"F.Fab", &board.fab_front, &board.fab_back},
      {"B.Fab", &board.fab_back, &board.fab_front},
      {"F.CrtYd", &board.courtyard_front, &board.courtyard_back},
      {"B.CrtYd", &board.courtyard_back, &board.courtyard_front},
  };
  for (const Route& r : routes) {
    if (r.key == key) {
      (back ? r.back : r.front)->push_back(to_path(std::move(drawing)));
      return;
    }
  }
  if (key == "F.Keepout" || key == "B.Keepout") {
    // Comparing with != flips the side when back is set, so F.Keepout on a mirrored package
    // becomes a B.Keepout zone. Layers matched by nothing here are dropped.
    bool front_keepout = (key == "F.Keepout") != back;
    board.zones.push_back(Zone{std::move(drawing.d),
                               front_keepout ? "F.Keepout" : "B.Keepout", 0,
                               false});
  }
}

}  // namespace velk::eagle
