/*
 * Converts each signal's routed items into board geometry tagged with the signal's net number, its
 * position in index.signals plus one. Wires become straight tracks or SVG arcs, vias become round
 * pads with drill and diameter, and polygons become zone outlines. Every y value is negated on the
 * way in. Wires and polygons on layers that do not map to copper are dropped.
 */
#include "eagle/eagle_signals.h"

#include <cmath>
#include <string>
#include <vector>

#include "eagle/eagle_geometry.h"
#include "eagle/eagle_layers.h"
#include "eagle/eagle_xml.h"

namespace velk::eagle {
namespace {

void add_wire(pugi::xml_node wire, NetId net, Board& board) {
  std::string_view key = layer_key(layer_attr(wire));
  // An unknown layer gives the empty key, which also fails this check.
  if (!is_copper_key(key)) return;
  double x1 = num_attr(wire, "x1"), y1 = num_attr(wire, "y1");
  double x2 = num_attr(wire, "x2"), y2 = num_attr(wire, "y2");
  double width = num_attr(wire, "width");
  double curve = num_attr(wire, "curve");
  // A curve within 1e-9 of zero counts as straight, the same cut-off arc_path uses for the sweep.
  if (std::abs(curve) > 1e-9) {
    // y is flipped, so Eagle's counter-clockwise curve sweeps clockwise.
    board.arcs.push_back(
        TrackArc{arc_path(Point{x1, -y1}, Point{x2, -y2}, -curve),
                 std::string(key), width, net});
  } else {
    board.tracks.push_back(
        Track{std::string(key), x1, -y1, x2, -y2, width, net});
  }
}

void add_via(pugi::xml_node via, NetId net, Board& board) {
  double drill = num_attr(via, "drill");
  double diameter = num_attr(via, "diameter");
  // Eagle leaves the diameter to the design rules; assume a 0.25 mm ring.
  if (diameter <= 0) diameter = drill + 0.5;
  board.vias.push_back(
      Via{num_attr(via, "x"), -num_attr(via, "y"), diameter, drill, net});
}

void add_polygon(pugi::xml_node polygon, NetId net, Board& board) {
  std::string_view key = layer_key(layer_attr(polygon));
  if (!is_copper_key(key)) return;
  std::vector<Point> points;
  for (pugi::xml_node v : polygon.children()) {
    if (!is_element(v, "vertex")) continue;
    points.push_back(Point{num_attr(v, "x"), -num_attr(v, "y")});
  }
  // Only x and y of each vertex are read, so edges are straight; fewer than three vertices enclose
  // no area and are skipped.
  if (points.size() < 3) return;
  board.zones.push_back(
      Zone{polygon_path(points), std::string(key), net, false});
}

}  // namespace

void import_signals(const BoardIndex& index, Board& board) {
  for (size_t i = 0; i < index.signals.size(); ++i) {
    pugi::xml_node signal = index.signals[i];
    NetId net = static_cast<NetId>(i + 1);
    // A signal without a name is stored with an empty name but keeps its number.
    board.nets.insert_or_assign(net, std::string(text_attr(signal, "name")));
    // Each kind of child fills its own list, so one pass keeps every list
    // in document order.
    for (pugi::xml_node c : signal.children()) {
      if (c.type() != pugi::node_element) continue;
      std::string_view tag = local_name(c);
      if (tag == "wire") {
        add_wire(c, net, board);
      } else if (tag == "via") {
        add_via(c, net, board);
      } else if (tag == "polygon") {
        add_polygon(c, net, board);
      }
    }
  }
}

}  // namespace velk::eagle
