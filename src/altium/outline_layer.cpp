// The board outline of a .PcbDoc when the board record holds none (see
// board_outline.cpp): a mechanical layer that draws it, but which one varies
// between boards. The outline is taken to be
// the smallest mechanical layer that frames all copper; the other mechanical
// drawings (dimensions, title blocks, panel frames, part outlines) become
// fabrication art.
//
// A layer "frames" the copper in two grades. Layers whose box holds every
// copper item are preferred; only when there is none does a layer that falls
// short of the copper by up to 2 mm on a side count (an outline drawn through
// edge connectors or mounting pads). Without that order a smaller layer of
// part outlines within the tolerance beats the real outline around it.
#include <cmath>
#include <map>
#include <optional>

#include "altium/import_state.h"

namespace velk::altium {
namespace {

// Drawings a layer needs to count as an outline candidate.
constexpr size_t kMinOutlineDrawings = 4;
// How far (mm) copper may stick out of an outline that still frames it.
constexpr double kEncloseTolerance = 2.0;

struct Box {
  double min_x = INFINITY, min_y = INFINITY;
  double max_x = -INFINITY, max_y = -INFINITY;
  size_t count = 0;

  void add(double x0, double y0, double x1, double y1) {
    ++count;
    min_x = std::fmin(min_x, x0);
    min_y = std::fmin(min_y, y0);
    max_x = std::fmax(max_x, x1);
    max_y = std::fmax(max_y, y1);
  }
  double area() const { return (max_x - min_x) * (max_y - min_y); }
};

Box copper_extent(const Board& board) {
  Box box;
  for (const Pad& p : board.pads) {
    box.add(p.x - p.width / 2, p.y - p.height / 2, p.x + p.width / 2,
            p.y + p.height / 2);
  }
  for (const Track& t : board.tracks) {
    box.add(t.x1, t.y1, t.x1, t.y1);
    box.add(t.x2, t.y2, t.x2, t.y2);
  }
  for (const Via& v : board.vias) {
    box.add(v.x - v.diameter / 2, v.y - v.diameter / 2, v.x + v.diameter / 2,
            v.y + v.diameter / 2);
  }
  return box;
}

bool encloses(const Box& outline, const Box& copper, double tolerance) {
  return outline.min_x <= copper.min_x + tolerance &&
         outline.min_y <= copper.min_y + tolerance &&
         outline.max_x >= copper.max_x - tolerance &&
         outline.max_y >= copper.max_y - tolerance;
}

// Keeps the candidate of smallest (or largest) area; on equal areas the
// first one seen, so ties go to the lowest layer byte.
struct Pick {
  std::optional<uint8_t> layer;
  double area = 0;

  void offer(uint8_t candidate, double candidate_area, bool smallest) {
    if (!layer || (smallest ? candidate_area < area : candidate_area > area)) {
      layer = candidate;
      area = candidate_area;
    }
  }
};

std::optional<uint8_t> outline_layer(const ImportState& state) {
  std::map<uint8_t, Box> layers;
  for (const MechanicalDrawing& m : state.mechanical) {
    layers[m.layer].add(m.box[0], m.box[1], m.box[2], m.box[3]);
  }
  Box copper = copper_extent(state.board);
  Pick holds_all, within_tolerance, largest;
  for (const auto& [layer, box] : layers) {
    if (box.count < kMinOutlineDrawings || !(box.max_x > box.min_x) ||
        !(box.max_y > box.min_y)) {
      continue;
    }
    double area = box.area();
    if (copper.count == 0 || encloses(box, copper, 0.0)) {
      holds_all.offer(layer, area, true);
    }
    if (copper.count == 0 || encloses(box, copper, kEncloseTolerance)) {
      within_tolerance.offer(layer, area, true);
    }
    largest.offer(layer, area, false);
  }
  if (holds_all.layer) return holds_all.layer;
  if (within_tolerance.layer) return within_tolerance.layer;
  return largest.layer;
}

}  // namespace

void place_mechanical_drawings(ImportState& state) {
  std::optional<uint8_t> outline;
  if (!state.has_board_outline) outline = outline_layer(state);
  for (MechanicalDrawing& m : state.mechanical) {
    if (outline && m.layer == *outline) {
      state.board.edge.push_back(std::move(m.path));
    } else {
      state.board.fab_front.push_back(std::move(m.path));
    }
  }
  state.mechanical.clear();
}

}  // namespace velk::altium
