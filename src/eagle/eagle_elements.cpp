/*
 * Imports every placed Eagle element. For each one, ElementImporter looks up its package and turns
 * the package's pads, SMDs and drawings into board pads and drawings, placed by the element's
 * position, rotation and mirroring. It then adds the NAME and VALUE labels and a Component. While
 * walking the package it grows a Bounds box from pad rectangles and drawing points, which becomes
 * the component's bbox, and it counts the pads it adds. Each importer is built and run once per
 * element and writes straight into the shared Board.
 */
#include "eagle/eagle_elements.h"

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "eagle/eagle_drawing.h"
#include "eagle/eagle_geometry.h"
#include "eagle/eagle_labels.h"
#include "eagle/eagle_layers.h"
#include "eagle/eagle_xml.h"

namespace velk::eagle {
namespace {

// The smallest box around the points an element draws.
class Bounds {
 public:
  void add(Point p) {
    if (p.x < min_x_) min_x_ = p.x;
    if (p.y < min_y_) min_y_ = p.y;
    if (p.x > max_x_) max_x_ = p.x;
    if (p.y > max_y_) max_y_ = p.y;
    any_ = true;
  }
  // The box, or a 1 mm square around (x, y) when nothing was added.
  std::array<double, 4> box_or(double x, double y) const {
    // With no points added this is a 1 mm square; for example, (10, -5) gives {9.5, -5.5, 10.5,
    // -4.5}.
    if (!any_) return {x - 0.5, y - 0.5, x + 0.5, y + 0.5};
    return {min_x_, min_y_, max_x_, max_y_};
  }

 private:
  static constexpr double kInf = std::numeric_limits<double>::infinity();
  double min_x_ = kInf, min_y_ = kInf, max_x_ = -kInf, max_y_ = -kInf;
  bool any_ = false;
};

// A pad's angle on the board. The pad's own rotation is applied inside the
// package, before the mirror, so mirroring turns it the other way.
double pad_angle(const Placement& placement, pugi::xml_node pad) {
  double own = read_rotation(text_attr(pad, "rot")).angle;
  // For example, a placement of 90 and a pad rotation of 30 give 120, or 60 when mirrored.
  return placement.mirrored ? placement.angle - own : placement.angle + own;
}

std::string_view through_hole_shape(std::string_view shape) {
  if (shape == "square") return "rect";
  if (shape == "octagon") return "roundrect";
  if (shape == "long") return "oval";
  // Any shape not listed falls through to "circle".
  return "circle";  // "round", "offset" and anything unknown
}

class ElementImporter {
 public:
  ElementImporter(const BoardIndex& index, Board& board, pugi::xml_node element)
      : index_(index), board_(board), element_(element) {
    name_ = text_attr(element, "name");
    Rotation rot = read_rotation(text_attr(element, "rot"));
    placement_ = Placement{rot.mirrored, num_attr(element, "x"),
                           num_attr(element, "y"), rot.angle};
  }

  void run() {
    pugi::xml_node package = index_.find_package(
        text_attr(element_, "library"), text_attr(element_, "package"));
    for (pugi::xml_node child : package.children()) {
      // Child nodes that are not elements, such as text or comments, are skipped.
      if (child.type() != pugi::node_element) continue;
      std::string_view tag = local_name(child);
      if (tag == "pad") {
        add_through_hole(child);
      } else if (tag == "smd") {
        add_smd(child);
      } else if (auto drawing = convert_drawing(child, placement_)) {
        // The points are added to the bounds before the drawing is moved into the board.
        for (Point p : drawing->points) bounds_.add(p);
        route_drawing(board_, std::move(*drawing), placement_.mirrored);
      }
    }
    std::string_view value = text_attr(element_, "value");
    place_label(board_, element_, package, placement_,
                Label{"NAME", name_, "#c8ccd2"});
    place_label(board_, element_, package, placement_,
                Label{"VALUE", value, "#9aa0a8"});
    Component c;
    c.reference = name_;
    c.value = value;
    c.footprint = text_attr(element_, "package");
    c.side = placement_.mirrored ? "bottom" : "top";
    c.x = placement_.x;
    // The component centre is negated. When there are no pads or drawings, the fallback box is
    // built around that negated point.
    c.y = -placement_.y;
    c.bbox = bounds_.box_or(c.x, c.y);
    c.pad_count = pad_count_;
    board_.components.push_back(std::move(c));
  }

 private:
  void add_through_hole(pugi::xml_node pad) {
    double drill = num_attr(pad, "drill");
    double diameter = num_attr(pad, "diameter");
    // Eagle leaves an unset diameter to the design rules' annular ring.
    double d = diameter > 0 ? diameter : drill * 1.8;
    std::string_view shape = through_hole_shape(text_attr(pad, "shape"));
    // "long" pads are twice as wide as they are tall; with d = 1.44 that makes 2.88 × 1.44.
    double width = shape == "oval" ? 2 * d : d;
    // Through-hole pads are always given side F, mirrored or not.
    add_pad(pad, shape, "thru_hole", width, d, drill, U'F');
  }

  void add_smd(pugi::xml_node smd) {
    bool on_bottom = layer_attr(smd) == 16;
    // The comparison acts as an exclusive or: a layer-16 SMD on a mirrored element ends up on the
    // front, and on an unmirrored one it ends up on the back.
    char32_t side = on_bottom != placement_.mirrored ? U'B' : U'F';
    std::string_view shape =
        num_attr(smd, "roundness") > 0 ? "roundrect" : "rect";
    add_pad(smd, shape, "smd", num_attr(smd, "dx"), num_attr(smd, "dy"), 0,
            side);
  }

  void add_pad(pugi::xml_node node, std::string_view shape,
               std::string_view kind, double width, double height, double drill,
               char32_t side) {
    Point at = place(placement_, num_attr(node, "x"), num_attr(node, "y"));
    std::string_view pad_name = text_attr(node, "name");
    Pad pad;
    pad.reference = name_;
    pad.name = pad_name;
    pad.shape = shape;
    pad.kind = kind;
    pad.x = at.x;
    pad.y = at.y;
    pad.rotation = pad_angle(placement_, node);
    pad.width = width;
    pad.height = height;
    pad.drill = drill;
    pad.side = side;
    // The net is looked up from the element name and the pad name together.
    pad.net = index_.pad_net(name_, pad_name);
    board_.pads.push_back(std::move(pad));
    // The box grows by the pad's unrotated width and height around its placed centre.
    bounds_.add(Point{at.x - width / 2, at.y - height / 2});
    bounds_.add(Point{at.x + width / 2, at.y + height / 2});
    // pad_count_ counts both through-hole pads and SMDs and becomes the component's pad_count.
    ++pad_count_;
  }

  const BoardIndex& index_;
  Board& board_;
  pugi::xml_node element_;
  std::string_view name_;
  Placement placement_;
  Bounds bounds_;
  uint64_t pad_count_ = 0;
};

}  // namespace

void import_elements(const BoardIndex& index, Board& board) {
  for (pugi::xml_node element : index.elements) {
    ElementImporter(index, board, element).run();
  }
}

}  // namespace velk::eagle
